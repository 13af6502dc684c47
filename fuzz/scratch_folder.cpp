/*
 * Moves the process into a new, uniquely named temporary folder and registers an exit handler that
 * deletes it.
 */
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz_check.h"

namespace kestrim::fuzz {
namespace {

std::string g_scratchFolder;  // set once, before the first input

void RemoveScratchFolder() {
  std::error_code error;
  // Step out first, so the folder being deleted is no longer the current directory.
  std::filesystem::current_path(std::filesystem::temp_directory_path(error), error);
  std::filesystem::remove_all(g_scratchFolder, error);
}

}  // namespace

void EnterScratchFolder() {
  std::error_code error;
  std::string pattern =
      (std::filesystem::temp_directory_path(error) / "kestrim-fuzz-XXXXXX").string();
  // mkdtemp replaces the six X's in place, so pattern then holds the real folder name.
  KESTRIM_FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
  g_scratchFolder = pattern;
  KESTRIM_FUZZ_CHECK(::chdir(g_scratchFolder.c_str()) == 0);
  std::atexit(RemoveScratchFolder);
}

}  // namespace kestrim::fuzz
