#pragma once
// The scratch copy of the version file ("ver.data"): each piece appended as read. Unlike the
// other page copies its failures count: the version check reports them and gives up. A piece
// that would take the copy past its cap (common/copy_file_cap.h) is left out silently.

#include <stdexcept>
#include <string>

#include "common/copy_file_cap.h"
#include "common/data_folder.h"

namespace kestrim::launcher {

class VersionCopyError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;  // the message names the full path and the cause
};

class VersionCopyFile {
 public:
  // Creates `name` in the data folder, replacing any earlier file. Throws VersionCopyError.
  VersionCopyFile(const DataFolder& folder, const char* name);
  ~VersionCopyFile();
  VersionCopyFile(const VersionCopyFile&) = delete;
  VersionCopyFile& operator=(const VersionCopyFile&) = delete;

  // Writes the piece at once (unbuffered), unless the copy is full. Throws VersionCopyError.
  void Append(const std::string& piece);

 private:
  std::string m_path;
  int m_fd = -1;
  CopyFileCap m_cap;
};

}  // namespace kestrim::launcher
