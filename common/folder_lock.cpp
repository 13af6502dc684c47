#include "common/folder_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace kestrim {

FolderLock FolderLock::Acquire(const char* fileName, std::chrono::milliseconds wait,
                               PcClock& clock) {
  UniqueFd fd(::open(fileName, O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!fd) return {State::Unavailable, UniqueFd()};
  const auto deadline = clock.UtcNow() + wait;
  for (;;) {
    if (::flock(fd.Get(), LOCK_EX | LOCK_NB) == 0) return {State::Held, std::move(fd)};
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return {State::Unavailable, UniqueFd()};
    if (clock.UtcNow() >= deadline) return {State::HeldByAnother, UniqueFd()};
    clock.Sleep(std::chrono::milliseconds{100});
  }
}

}  // namespace kestrim
