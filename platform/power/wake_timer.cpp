#include "platform/power/wake_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

namespace kestrim {
namespace {

// An all-zero it_value would disarm the timer, and the kernel refuses a negative one; a due
// time at or before the epoch is long past and becomes its first nanosecond.
timespec AbsoluteTime(std::chrono::system_clock::time_point dueUtc) {
  using namespace std::chrono;
  const nanoseconds sinceEpoch = duration_cast<nanoseconds>(dueUtc.time_since_epoch());
  if (sinceEpoch <= nanoseconds::zero()) return {.tv_sec = 0, .tv_nsec = 1};
  const seconds whole = duration_cast<seconds>(sinceEpoch);
  return {.tv_sec = static_cast<time_t>(whole.count()),
          .tv_nsec = static_cast<long>((sinceEpoch - whole).count())};
}

}  // namespace

WakeTimer::WakeTimer(clockid_t clock) : m_clock(clock) {}

WakeTimer::~WakeTimer() { Close(); }

void WakeTimer::Close() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

bool WakeTimer::Set(std::chrono::system_clock::time_point dueUtc) {
  Close();
  // EPERM without CAP_WAKE_ALARM, EINVAL where the kernel has no such clock.
  const int fd = timerfd_create(m_clock, TFD_CLOEXEC | TFD_NONBLOCK);
  if (fd < 0) return false;
  const itimerspec due{.it_interval = {}, .it_value = AbsoluteTime(dueUtc)};
  if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &due, nullptr) != 0) {
    close(fd);
    return false;
  }
  m_fd = fd;
  return true;
}

}  // namespace kestrim
