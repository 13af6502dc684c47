#include "version_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kestrim::launcher {

namespace {
std::string FullPath(const char* name) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::current_path(error);
  return error ? std::string(name) : (folder / name).string();
}
}  // namespace

VersionCopyFile::VersionCopyFile(const char* name) : m_path(FullPath(name)) {
  m_fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    throw VersionCopyError("Cannot create " + m_path + ": " + std::strerror(errno));
  }
}

VersionCopyFile::~VersionCopyFile() { ::close(m_fd); }

void VersionCopyFile::Append(const std::string& piece) {
  std::size_t written = 0;
  while (written < piece.size()) {
    const ssize_t result = ::write(m_fd, piece.data() + written, piece.size() - written);
    if (result < 0 && errno == EINTR) continue;
    if (result <= 0) {
      const int cause = result < 0 ? errno : ENOSPC;
      throw VersionCopyError("Cannot write " + m_path + ": " + std::strerror(cause));
    }
    written += static_cast<std::size_t>(result);
  }
}

}  // namespace kestrim::launcher
