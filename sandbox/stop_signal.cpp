/*
 * Guards one flag with a mutex; it stays set from Trigger until Reset, so later waits return at
 * once.
 */
#include "stop_signal.h"

namespace kestrim::sandbox {

bool StopSignal::WaitFor(std::chrono::nanoseconds duration) {
  std::unique_lock lock(m_mutex);
  // wait_for returns the flag, so a full, undisturbed wait gives true.
  return !m_changed.wait_for(lock, duration, [this] { return m_stopped; });
}

void StopSignal::WaitUntilStopped() {
  std::unique_lock lock(m_mutex);
  m_changed.wait(lock, [this] { return m_stopped; });
}

void StopSignal::Trigger() {
  {
    std::lock_guard lock(m_mutex);
    m_stopped = true;
  }
  m_changed.notify_all();
}

void StopSignal::Reset() {
  std::lock_guard lock(m_mutex);
  m_stopped = false;
}

bool StopSignal::Stopped() const {
  std::lock_guard lock(m_mutex);
  return m_stopped;
}

}  // namespace kestrim::sandbox
