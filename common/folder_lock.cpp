/*
 * Claims a file with flock and keeps the claim while the returned object's descriptor stays open.
 * Acquire polls without blocking, then records the holder's line. IsHeld and Holder each open the
 * file anew: one tests the lock, the other reads the line without testing it.
 */
#include "common/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "common/data_file_open.h"

namespace kestrim {

FolderLock FolderLock::Acquire(const std::filesystem::path& file, std::chrono::milliseconds wait,
                               PcClock& clock, const std::string& holder) {
  UniqueFd fd = OpenDataFile(file, O_RDWR | O_CREAT, 0600).fd;
  if (!fd) return {State::Unavailable, UniqueFd()};
  const auto deadline = clock.UtcNow() + wait;
  for (;;) {
    // Truncating only once the lock is taken keeps a waiting process from erasing the holder's
    // line.
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) {
      // Best effort: a holder line that cannot be written takes nothing from the lock.
      if (::ftruncate(fd.Get(), 0) == 0 && !holder.empty()) {
        const std::string line = holder + "\n";
        [[maybe_unused]] const ssize_t written = ::pwrite(fd.Get(), line.data(), line.size(), 0);
      }
      return {State::Held, std::move(fd)};
    }
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return {State::Unavailable, UniqueFd()};
    // Checked after the attempt, so a wait of 0 still tries once.
    if (clock.UtcNow() >= deadline) return {State::HeldByAnother, UniqueFd()};
    clock.Sleep(std::chrono::milliseconds{100});
  }
}

bool FolderLock::IsHeld(const std::filesystem::path& file) {
  const UniqueFd fd = OpenDataFile(file, O_RDONLY | O_NOFOLLOW).fd;
  if (!fd) return false;
  int result = 0;
  do {
    // Shared requests conflict only with an exclusive lock, so simultaneous probes do not report
    // each other.
    result = ::flock(fd.Get(), LOCK_SH | LOCK_NB);
  } while (result != 0 && errno == EINTR);
  return result != 0 && errno == EWOULDBLOCK;
}

std::string FolderLock::Holder(const std::filesystem::path& file) {
  const UniqueFd fd = OpenDataFile(file, O_RDONLY | O_NOFOLLOW).fd;
  if (!fd) return {};
  std::array<char, 512> buffer{};
  const ssize_t length = ::pread(fd.Get(), buffer.data(), buffer.size(), 0);
  if (length <= 0) return {};
  std::string text(buffer.data(), static_cast<std::size_t>(length));
  // Without a line break find gives npos; min makes that the size, so erase removes nothing
  // instead of throwing.
  text.erase(std::min(text.find('\n'), text.size()));
  // Shown to the user: nothing that could act on a terminal.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

}  // namespace kestrim
