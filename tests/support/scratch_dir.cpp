/*
 * Creates a uniquely named folder under the system's temporary directory, deletes it with its
 * contents on destruction, and reads or writes whole files.
 */
#include "scratch_dir.h"

#include <stdlib.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kestrim::testing {
namespace fs = std::filesystem;

namespace {

fs::path MakeTemporaryFolder() {
  std::string pattern = (fs::temp_directory_path() / "kestrim-test-XXXXXX").string();
  // mkdtemp overwrites the X's in place, so `pattern` then holds the real name.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

}  // namespace

ScratchDir::ScratchDir() : m_path(MakeTemporaryFolder()), m_folder(m_path) {}

ScratchDir::~ScratchDir() {
  // With an error code, remove_all reports a failed removal without throwing from the destructor.
  std::error_code error;
  fs::remove_all(m_path, error);
}

std::string ScratchDir::ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void ScratchDir::WriteFile(const fs::path& path, const std::string& contents) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << contents;
}

}  // namespace kestrim::testing
