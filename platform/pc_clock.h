#pragma once
// The PC's own clock, the one seam through which every program reads the time of day or
// waits. Tests hand in a ManualPcClock and run whole countdowns without sleeping.

#include <chrono>
#include <mutex>

#include "date_time.h"

namespace kestrim {

class PcClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~PcClock() = default;

  // UTC with at least millisecond resolution.
  virtual TimePoint UtcNow() = 0;
  // The PC's local time of day in whole seconds (the PC's own time-zone setting applies).
  virtual DateTime LocalNow() = 0;
  // Blocks the calling thread; 0 gives up the rest of the time slice.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
};

// Waits until `count` whole seconds of the local clock have passed since the call, as the
// network retry does after a failure.
void WaitWholeSeconds(PcClock& clock, int count);

class SystemPcClock final : public PcClock {
 public:
  TimePoint UtcNow() override;
  DateTime LocalNow() override;
  void Sleep(std::chrono::milliseconds duration) override;
};

// Simulated time: stands still until advanced, and Sleep advances it instead of waiting.
// Safe to read from a server thread of a test while the test thread advances it.
class ManualPcClock final : public PcClock {
 public:
  // `utcStart` is the simulated UTC; local time is UTC shifted by `localOffset`.
  explicit ManualPcClock(TimePoint utcStart,
                         std::chrono::seconds localOffset = std::chrono::seconds{0});

  TimePoint UtcNow() override;
  DateTime LocalNow() override;
  void Sleep(std::chrono::milliseconds duration) override;

  void Advance(std::chrono::milliseconds duration);
  void Set(TimePoint utc);
  // Every Sleep call, also one of 0 ms, counts here.
  int SleepCalls() const;

 private:
  mutable std::mutex m_mutex;
  TimePoint m_utc;
  std::chrono::seconds m_localOffset;
  int m_sleepCalls = 0;
};

}  // namespace kestrim
