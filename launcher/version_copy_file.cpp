/*
 * Keeps one file descriptor open from construction to destruction and writes each piece straight
 * to it, with CopyFileCap deciding whether a piece still fits.
 */
#include "version_copy_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace kestrim::launcher {

namespace {
// Serves the error messages; the file itself is opened by its bare name. When the current
// directory cannot be determined, the bare name stands in for the path.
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

// A constructor that throws never gets here, so the descriptor is always one that was opened.
VersionCopyFile::~VersionCopyFile() { ::close(m_fd); }

void VersionCopyFile::Append(const std::string& piece) {
  if (m_cap.Append(m_fd, piece) == CopyAppend::kFailed) {
    throw VersionCopyError("Cannot write " + m_path + ": " + std::strerror(errno));
  }
}

}  // namespace kestrim::launcher
