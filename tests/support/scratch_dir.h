#pragma once
// A fresh folder for a test's data files, handed to the code under test as its data folder
// (Folder()); removed afterwards. The test's current directory stays as it is.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "common/data_folder.h"

namespace kestrim::testing {

class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return m_path; }
  // The folder, classic unless a test says otherwise (SetProtocol) before handing it on.
  const DataFolder& Folder() const { return m_folder; }
  // The folder's protocol as its programs would open it (an account file a test writes does
  // not change it by itself); references to Folder() see the change.
  void SetProtocol(SiteProtocolKind protocol) { m_folder = DataFolder(m_path, protocol); }
  // A file of the folder: File("bid.txt").
  std::filesystem::path File(std::string_view name) const { return m_path / name; }
  // Whole file contents, or std::nullopt-like empty with `exists` false.
  static std::string ReadFile(const std::filesystem::path& path);
  static void WriteFile(const std::filesystem::path& path, const std::string& contents);
  // The size of a file, 0 when there is none (a copy file is made only once a piece of the
  // answer has arrived, and a request cut off early may have had none).
  static std::uintmax_t SizeOrZero(const std::filesystem::path& path) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    return error ? 0 : size;
  }

 private:
  std::filesystem::path m_path;
  DataFolder m_folder;
};

// A test fixture that runs each test in its own ScratchDir.
class InScratchDir : public ::testing::Test {
 protected:
  ScratchDir m_scratch;
};

}  // namespace kestrim::testing
