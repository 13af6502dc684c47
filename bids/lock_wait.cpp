#include "bids/lock_wait.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>

namespace kestrim::bids {

ListLockWait WaitForListLock(PcClock& clock, const std::filesystem::path& file, int operation,
                             bool keep, const std::function<void()>& tell,
                             std::chrono::milliseconds tellAfter,
                             std::chrono::milliseconds giveUpAfter) {
  ListLockWait wait;
  // Not following a link and not blocking on a FIFO: the engine refuses such a file itself.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened {};
  if (!fd || ::fstat(fd.Get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return wait;
  const BootInstant start = clock.BootNow();
  bool told = false;
  for (;;) {
    if (::flock(fd.Get(), operation | LOCK_NB) == 0) break;
    if (errno != EWOULDBLOCK && errno != EINTR) return wait;  // the engine tells what is wrong
    const auto waited = clock.BootNow() - start;
    if (waited >= giveUpAfter) {
      wait.gaveUp = true;
      return wait;
    }
    if (!told && waited >= tellAfter) {
      told = true;
      tell();
    }
    clock.Sleep(std::chrono::milliseconds(20));
  }
  if (keep) wait.held = std::move(fd);
  return wait;
}

}  // namespace kestrim::bids
