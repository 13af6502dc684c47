#include "common/unreadable_copy.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <string>

#include "common/atomic_replace.h"

namespace kestrim {
namespace {

// Enough for every copy a user keeps by hand; past it the folder is not sensible anyway.
constexpr int kMaxCopies = 1000;

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Copies from offset 0 on, without moving the offset of `from` (it may be read again).
bool CopyContents(int from, int to) {
  std::array<char, 65536> buffer;
  off_t offset = 0;
  for (;;) {
    const ssize_t got = ::pread(from, buffer.data(), buffer.size(), offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (got == 0) return ::fsync(to) == 0;
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(got))) return false;
    offset += got;
  }
}

}  // namespace

std::optional<std::filesystem::path> KeepUnreadableCopy(const std::filesystem::path& file, int fd) {
  for (int number = 1; number <= kMaxCopies; ++number) {
    std::filesystem::path copy = file;
    copy += ".unreadable-" + std::to_string(number);
    UniqueFd out(::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!out) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // The mode asked for at creation is cut by the umask; 0600 is narrower than any of its
    // results, so it stands as asked.
    if (!CopyContents(fd, out.Get()) || out.Close() != 0) {
      const int error = errno;
      ::unlink(copy.c_str());
      errno = error;
      return std::nullopt;
    }
    return copy;
  }
  errno = EEXIST;
  return std::nullopt;
}

}  // namespace kestrim
