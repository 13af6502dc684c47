#pragma once
// The PC's own clocks, the one seam through which every program reads the time or waits.
// Tests hand in a ManualPcClock and run whole countdowns without sleeping.
//
// Three clocks, each for its own use:
//  - UTC (the wall clock): may be stepped by the system's time service or the user; read only
//    to correct it by the time server's offset and to set wake alarms;
//  - the boot clock (Linux CLOCK_BOOTTIME): counts from boot, keeps counting through suspend,
//    is never stepped and knows no time zone; every elapsed time and planned instant is
//    measured on it;
//  - the monotonic clock (CLOCK_MONOTONIC): like the boot clock but stands still during
//    suspend; window-system timers run on it, so a suspend shows as boot minus monotonic.
// Local civil time is for display only.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "date_time.h"

namespace kestrim {

struct BootClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<BootClock>;
  static constexpr bool is_steady = true;
};
using BootInstant = BootClock::time_point;

struct MonotonicClock {
  using duration = std::chrono::nanoseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<MonotonicClock>;
  static constexpr bool is_steady = true;
};
using MonotonicInstant = MonotonicClock::time_point;

class PcClock {
 public:
  using TimePoint = std::chrono::system_clock::time_point;
  virtual ~PcClock() = default;

  // UTC with at least millisecond resolution.
  virtual TimePoint UtcNow() = 0;
  // The PC's local time of day in whole seconds (the PC's own time-zone setting applies).
  // For display only: it jumps with daylight-saving changes and steps of the PC clock.
  virtual DateTime LocalNow() = 0;
  virtual BootInstant BootNow() = 0;
  virtual MonotonicInstant MonotonicNow() = 0;
  // Blocks the calling thread; 0 gives up the rest of the time slice.
  virtual void Sleep(std::chrono::milliseconds duration) = 0;
  // Blocks until the boot clock reads `instant` (returns at once when it has passed), to a
  // small fraction of a millisecond: meant for the last few milliseconds before an instant
  // that a timer woke the caller a little ahead of.
  virtual void WaitUntil(BootInstant instant) = 0;
};

// Waits until `count` whole seconds have passed on the boot clock since the call, as the
// network retry does after a failure; a step of the PC clock does not shorten or stretch it.
void WaitWholeSeconds(PcClock& clock, int count);

class SystemPcClock final : public PcClock {
 public:
  TimePoint UtcNow() override;
  DateTime LocalNow() override;
  BootInstant BootNow() override;
  MonotonicInstant MonotonicNow() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void WaitUntil(BootInstant instant) override;
};

// Simulated time: stands still until moved, and Sleep and WaitUntil move it instead of
// waiting. What a real PC does to its clocks can be played independently:
//   Advance    time passes: UTC, boot and monotonic clocks move together;
//   StepUtc    the PC clock is set (time service, user): only UTC moves;
//   Suspend    the machine sleeps: UTC and the boot clock move, the monotonic clock does not;
//   SetLocalOffset / FollowProcessZone   what the local civil time is (display only).
// Safe to read from a server thread of a test while the test thread moves it.
class ManualPcClock final : public PcClock {
 public:
  // `utcStart` is the simulated UTC; local time is UTC shifted by `localOffset`. Boot and
  // monotonic clocks start at one hour after boot.
  explicit ManualPcClock(TimePoint utcStart,
                         std::chrono::seconds localOffset = std::chrono::seconds{0});

  TimePoint UtcNow() override;
  DateTime LocalNow() override;
  BootInstant BootNow() override;
  MonotonicInstant MonotonicNow() override;
  void Sleep(std::chrono::milliseconds duration) override;
  void WaitUntil(BootInstant instant) override;

  void Advance(std::chrono::nanoseconds duration);
  // Sets UTC, as a step of the PC clock does; the boot and monotonic clocks stay.
  void Set(TimePoint utc);
  void StepUtc(std::chrono::nanoseconds step);
  void Suspend(std::chrono::nanoseconds duration);
  // Local time = UTC + `offset` from now on (a zone change or a daylight-saving switch).
  void SetLocalOffset(std::chrono::seconds offset);
  // Local time follows the process's own zone rule (the TZ variable), as the real clock does.
  void FollowProcessZone();
  // Every Sleep call, also one of 0 ms, counts here.
  int SleepCalls() const;
  // Told of every Sleep first, on the sleeping thread; the time moves by the duration only when
  // it returns true. For a test that acts on a wait (a lock let go after a few) or keeps short
  // yields from moving the time.
  void SetSleepHook(std::function<bool(std::chrono::milliseconds)> hook);

 private:
  mutable std::mutex m_mutex;
  TimePoint m_utc;
  BootInstant m_boot;
  MonotonicInstant m_monotonic;
  std::optional<std::chrono::seconds> m_localOffset;  // none: the process's zone
  int m_sleepCalls = 0;
  std::function<bool(std::chrono::milliseconds)> m_sleepHook;
};

// The local civil time of `utc` under the process's zone rule (TZ), whole seconds.
DateTime LocalCivilTime(PcClock::TimePoint utc);

}  // namespace kestrim
