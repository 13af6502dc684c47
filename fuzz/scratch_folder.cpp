#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"

namespace kestrim::fuzz {
namespace {

DataFolder MakeScratchFolder() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "kestrim-fuzz-XXXXXX").string();
  KESTRIM_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  return DataFolder(pattern);
}

void RemoveScratchFolder() {
  std::error_code error;
  std::filesystem::remove_all(ScratchFolder().Path(), error);
}

}  // namespace

const DataFolder& ScratchFolder() {
  static const DataFolder folder = MakeScratchFolder();
  // Registered once the folder is made, so that it runs while the folder object still exists.
  [[maybe_unused]] static const bool removedAtExit = std::atexit(RemoveScratchFolder) == 0;
  return folder;
}

}  // namespace kestrim::fuzz
