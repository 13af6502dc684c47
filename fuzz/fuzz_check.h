#pragma once
// Shared by every fuzz target: the libFuzzer entry points and a property check that holds in
// every build. A failed check prints the target's file, line and condition and aborts, which
// libFuzzer reports as a crash (saving the input) and CTest as a failed test.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "common/data_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
// Optional; called once before the first input, with the program's arguments.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

#define KESTRIM_FUZZ_CHECK(condition)                                                              \
  do {                                                                                             \
    if (!(condition)) {                                                                            \
      std::fprintf(stderr, "%s:%d: property does not hold: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                                \
    }                                                                                              \
  } while (false)

namespace kestrim::fuzz {

inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A fresh scratch folder, made on the first call, that the targets which read and write data
// files hand to the code under test as its data folder, as the programs hand theirs. It is
// removed when the process ends normally.
const DataFolder& ScratchFolder();

}  // namespace kestrim::fuzz
