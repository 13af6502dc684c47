#include "copy_file_cap.h"

#include <unistd.h>

#include <cerrno>

namespace kestrim {

CopyAppend CopyFileCap::Append(int fd, std::string_view bytes) {
  // Once a piece was left out, later pieces stay out too, even small ones: the copy ends with
  // the last whole piece before the cap.
  m_full = m_full || bytes.size() > m_cap - m_size;
  if (m_full) return CopyAppend::kFull;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = ENOSPC;
      return CopyAppend::kFailed;
    }
    m_size += static_cast<std::size_t>(written);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return CopyAppend::kWritten;
}

}  // namespace kestrim
