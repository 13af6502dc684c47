#pragma once
// The process's one wake-up timer: a timerfd armed at an absolute UTC time. On the alarm
// clock (CLOCK_REALTIME_ALARM) an armed timer brings the machine back from suspend; nothing
// needs to wait on it. That clock needs CAP_WAKE_ALARM and kernel support.
// Runs on the bidder's one thread.

#include <time.h>

#include <chrono>

namespace kestrim {

class WakeTimer {
 public:
  // Any clock timerfd_create takes; CLOCK_REALTIME lets tests arm one without privileges.
  explicit WakeTimer(clockid_t clock = CLOCK_REALTIME_ALARM);
  ~WakeTimer();
  WakeTimer(const WakeTimer&) = delete;
  WakeTimer& operator=(const WakeTimer&) = delete;

  // Closes the timer set before and arms a new one, without period, at `dueUtc` (a due time
  // already past fires at once). Returns whether the new timer is armed; on false there is
  // no timer at all.
  bool Set(std::chrono::system_clock::time_point dueUtc);
  // The armed timer's descriptor, -1 when there is none.
  int Descriptor() const { return m_fd; }

 private:
  void Close();

  clockid_t m_clock;
  int m_fd = -1;
};

}  // namespace kestrim
