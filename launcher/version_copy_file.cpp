#include "version_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/data_file_open.h"

namespace kestrim::launcher {

VersionCopyFile::VersionCopyFile(const DataFolder& folder, const char* name)
    : m_path(folder.File(name).string()) {
  OpenedDataFile opened = OpenDataFile(m_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!opened) {
    throw VersionCopyError("Cannot create " + m_path + ": " +
                           (opened.notRegular ? "not a regular file" : std::strerror(errno)));
  }
  m_fd = opened.fd.Release();
}

// A constructor that throws never gets here, so the descriptor is always one that was opened.
VersionCopyFile::~VersionCopyFile() { ::close(m_fd); }

void VersionCopyFile::Append(const std::string& piece) {
  if (m_cap.Append(m_fd, piece) == CopyAppend::kFailed) {
    throw VersionCopyError("Cannot write " + m_path + ": " + std::strerror(errno));
  }
}

}  // namespace kestrim::launcher
