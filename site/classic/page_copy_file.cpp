#include "page_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "common/data_file_open.h"

namespace kestrim::site {

PageCopyFile::PageCopyFile(const DataFolder& folder, const char* name) {
  // Unlinking first gives a fresh file with our mode even when an earlier copy had another.
  ::unlink(name);
  m_fd = OpenDataFile(folder.File(name), O_WRONLY | O_CREAT | O_TRUNC, 0600).fd.Release();
}

PageCopyFile::~PageCopyFile() {
  if (m_fd >= 0) ::close(m_fd);
}

void PageCopyFile::Append(const std::string& piece) {
  if (m_fd < 0) return;
  std::string text;
  text.reserve(piece.size() + 1);
  for (const char c : piece) {
    if (c == '\n') text.push_back('\r');
    text.push_back(c);
  }
  // Best effort: a full disk or the cap costs the copy, not the check.
  m_cap.Append(m_fd, text);
}

}  // namespace kestrim::site
