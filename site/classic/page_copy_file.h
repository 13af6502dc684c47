#pragma once
// The scratch copy of an answer page that the credentials program keeps ("pwB"): each piece as
// read, its line feed written as CR LF. Nothing reads the copy; it only lets a user see what the
// site answered. The copy is best effort: when the file cannot be created or written, pieces
// are dropped and the check goes on. The file is the user's only (mode 0600), since the page
// answers a request that carried the password. The copy is capped (common/copy_file_cap.h),
// line feeds written as CR LF counted in.

#include <string>

#include "common/copy_file_cap.h"
#include "common/data_folder.h"

namespace kestrim::site {

class PageCopyFile {
 public:
  // Creates `name` in the data folder, replacing any earlier file.
  PageCopyFile(const DataFolder& folder, const char* name);
  ~PageCopyFile();
  PageCopyFile(const PageCopyFile&) = delete;
  PageCopyFile& operator=(const PageCopyFile&) = delete;

  // Appends one piece at once (unbuffered, so the copy is complete even if the program ends
  // right after).
  void Append(const std::string& piece);
  bool IsOpen() const { return m_fd >= 0; }

 private:
  int m_fd = -1;
  CopyFileCap m_cap;
};

}  // namespace kestrim::site
