#include "version_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrim::launcher {

VersionCopyFile::VersionCopyFile(const DataFolder& folder, const char* name)
    : m_path(folder.File(name).string()) {
  m_fd = ::open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (m_fd < 0) {
    throw VersionCopyError("Cannot create " + m_path + ": " + std::strerror(errno));
  }
}

VersionCopyFile::~VersionCopyFile() { ::close(m_fd); }

void VersionCopyFile::Append(const std::string& piece) {
  if (m_cap.Append(m_fd, piece) == CopyAppend::kFailed) {
    throw VersionCopyError("Cannot write " + m_path + ": " + std::strerror(errno));
  }
}

}  // namespace kestrim::launcher
