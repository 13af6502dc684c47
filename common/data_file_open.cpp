#include "common/data_file_open.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace kestrim {
namespace {

bool Writes(int flags) {
  return (flags & O_ACCMODE) != O_RDONLY || (flags & (O_CREAT | O_TRUNC | O_APPEND)) != 0;
}

// After a failed open: whether the name is there as something else than a regular file. A FIFO
// opened for writing with no reader fails with ENXIO, a folder opened for writing with EISDIR,
// a link under O_NOFOLLOW with ELOOP; each of these is reported as not regular.
bool NamesNonRegular(const std::filesystem::path& file, bool followLink) {
  struct stat info {};
  const int result = followLink ? ::stat(file.c_str(), &info) : ::lstat(file.c_str(), &info);
  return result == 0 && !S_ISREG(info.st_mode);
}

}  // namespace

OpenedDataFile OpenDataFile(const std::filesystem::path& file, int flags, mode_t mode) {
  const bool writes = Writes(flags);
  int openFlags = flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (writes) openFlags |= O_NOFOLLOW;
  OpenedDataFile opened;
  int fd = -1;
  do {
    fd = ::open(file.c_str(), openFlags, mode);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    const int error = errno;
    opened.notRegular = error != ENOENT && NamesNonRegular(file, !writes);
    errno = error;
    return opened;
  }
  UniqueFd held(fd);
  struct stat info {};
  if (::fstat(held.Get(), &info) != 0) return opened;
  if (!S_ISREG(info.st_mode)) {
    opened.notRegular = true;
    errno = EINVAL;
    return opened;
  }
  const int status = ::fcntl(held.Get(), F_GETFL);
  if (status < 0 || ::fcntl(held.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) return opened;
  opened.fd = std::move(held);
  return opened;
}

DataFileText ReadDataFile(const std::filesystem::path& file, std::size_t limit) {
  DataFileText result;
  const OpenedDataFile opened = OpenDataFile(file, O_RDONLY);
  if (!opened) {
    result.absent = errno == ENOENT;
    result.notRegular = opened.notRegular;
    return result;
  }
  std::string text;
  std::array<char, 4096> buffer{};
  while (text.size() <= limit) {
    const std::size_t wanted = std::min(buffer.size(), limit + 1 - text.size());
    const ssize_t got = ::read(opened.fd.Get(), buffer.data(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return result;
    if (got == 0) break;
    text.append(buffer.data(), static_cast<std::size_t>(got));
  }
  result.text = std::move(text);
  return result;
}

std::string NotRegularFileMessage(std::string_view fileName) {
  return std::string(fileName) + " IS NOT A REGULAR FILE";
}

}  // namespace kestrim
