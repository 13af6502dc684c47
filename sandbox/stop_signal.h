#pragma once
// Lets server threads wait (fault delays, held connections) and still end promptly when the
// site stops. Thread-safe.

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kestrim::sandbox {

class StopSignal {
 public:
  // Waits `duration` of real time; false when the site stopped meanwhile (or had stopped).
  bool WaitFor(std::chrono::nanoseconds duration);
  void WaitUntilStopped();
  void Trigger();
  void Reset();
  bool Stopped() const;

 private:
  mutable std::mutex m_mutex;
  std::condition_variable m_changed;
  bool m_stopped = false;
};

}  // namespace kestrim::sandbox
