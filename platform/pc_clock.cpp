/*
 * Reads and waits on the Linux clocks, or on a simulated set of them. The system clock asks the
 * kernel at each call; the manual one keeps its instants under one mutex, and its waits end in
 * Advance, which moves all three together. Advance takes that mutex itself, so the manual Sleep
 * and WaitUntil must let go of it before calling. WaitWholeSeconds uses the interface alone and
 * works with either.
 */
#include "pc_clock.h"

#include <time.h>

#include <thread>

namespace kestrim {

using namespace std::chrono;

namespace {
nanoseconds ReadClock(clockid_t id) {
  timespec now{};
  clock_gettime(id, &now);
  return seconds{now.tv_sec} + nanoseconds{now.tv_nsec};
}
}  // namespace

void WaitWholeSeconds(PcClock& clock, int count) {
  // The end is fixed once, so slices that wake late do not add up.
  const BootInstant end = clock.BootNow() + seconds{count};
  while (clock.BootNow() < end) {
    // Rounded up, so a remainder of 0.4 ms sleeps 1 ms; rounded down it would become Sleep(0) and
    // a busy loop. This second reading may already be past the end, and the system clock then
    // merely yields.
    const auto left = ceil<milliseconds>(end - clock.BootNow());
    clock.Sleep(std::min(left, milliseconds{50}));
  }
}

DateTime LocalCivilTime(PcClock::TimePoint utc) {
  // Floored first, because to_time_t may round a fraction up to the next second.
  const std::time_t now = system_clock::to_time_t(floor<seconds>(utc));
  std::tm local{};
  localtime_r(&now, &local);
  // tm counts years from 1900 and months from 0. A leap second, 60, is shown as 59.
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
}

PcClock::TimePoint SystemPcClock::UtcNow() { return system_clock::now(); }

// From the precise clock: time() reads the coarse one, whose second turns up to a tick late.
DateTime SystemPcClock::LocalNow() { return LocalCivilTime(system_clock::now()); }

BootInstant SystemPcClock::BootNow() { return BootInstant{ReadClock(CLOCK_BOOTTIME)}; }

MonotonicInstant SystemPcClock::MonotonicNow() {
  return MonotonicInstant{ReadClock(CLOCK_MONOTONIC)};
}

void SystemPcClock::Sleep(milliseconds duration) {
  if (duration.count() <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(duration);
  }
}

void SystemPcClock::WaitUntil(BootInstant instant) {
  // Sleeps on the boot clock itself to within the last 200 us, then spins on it: a sleep
  // alone wakes up to the timer slack (50 us by default, more under load) late.
  constexpr nanoseconds kSpin = microseconds{200};
  const BootInstant sleepEnd = instant - kSpin;
  if (BootNow() < sleepEnd) {
    const nanoseconds since = sleepEnd.time_since_epoch();
    timespec until{};
    until.tv_sec = static_cast<time_t>(floor<seconds>(since).count());
    until.tv_nsec = static_cast<long>((since - floor<seconds>(since)).count());
    // The deadline is absolute, so a sleep cut short by a signal resumes with the same arguments
    // and does not grow longer.
    while (clock_nanosleep(CLOCK_BOOTTIME, TIMER_ABSTIME, &until, nullptr) != 0) {
    }
  }
  while (BootNow() < instant) {
  }
}

ManualPcClock::ManualPcClock(TimePoint utcStart, seconds localOffset)
    : m_utc(utcStart),
      m_boot(BootInstant{hours{1}}),
      m_monotonic(MonotonicInstant{hours{1}}),
      m_localOffset(localOffset) {}

PcClock::TimePoint ManualPcClock::UtcNow() {
  std::lock_guard lock(m_mutex);
  return m_utc;
}

DateTime ManualPcClock::LocalNow() {
  std::lock_guard lock(m_mutex);
  if (!m_localOffset) return LocalCivilTime(m_utc);
  return DateTime(floor<seconds>(m_utc + *m_localOffset));
}

BootInstant ManualPcClock::BootNow() {
  std::lock_guard lock(m_mutex);
  return m_boot;
}

MonotonicInstant ManualPcClock::MonotonicNow() {
  std::lock_guard lock(m_mutex);
  return m_monotonic;
}

void ManualPcClock::Sleep(milliseconds duration) {
  std::function<bool(milliseconds)> hook;
  {
    std::lock_guard lock(m_mutex);
    ++m_sleepCalls;
    // Copied so that the hook runs without the lock: it may read or move this clock, or set
    // another hook, without deadlock.
    hook = m_sleepHook;
  }
  if (hook && !hook(duration)) return;
  if (duration.count() > 0) Advance(duration);
}

void ManualPcClock::SetSleepHook(std::function<bool(milliseconds)> hook) {
  std::lock_guard lock(m_mutex);
  m_sleepHook = std::move(hook);
}

void ManualPcClock::WaitUntil(BootInstant instant) {
  nanoseconds left{};
  {
    std::lock_guard lock(m_mutex);
    left = instant - m_boot;
  }
  // An instant already passed moves nothing, rather than turning the clocks back.
  if (left.count() > 0) Advance(left);
}

void ManualPcClock::Advance(nanoseconds duration) {
  std::lock_guard lock(m_mutex);
  m_utc += duration_cast<system_clock::duration>(duration);
  m_boot += duration;
  m_monotonic += duration;
}

void ManualPcClock::Set(TimePoint utc) {
  std::lock_guard lock(m_mutex);
  m_utc = utc;
}

void ManualPcClock::StepUtc(nanoseconds step) {
  std::lock_guard lock(m_mutex);
  m_utc += duration_cast<system_clock::duration>(step);
}

void ManualPcClock::Suspend(nanoseconds duration) {
  std::lock_guard lock(m_mutex);
  m_utc += duration_cast<system_clock::duration>(duration);
  m_boot += duration;
}

void ManualPcClock::SetLocalOffset(seconds offset) {
  std::lock_guard lock(m_mutex);
  m_localOffset = offset;
}

void ManualPcClock::FollowProcessZone() {
  std::lock_guard lock(m_mutex);
  m_localOffset.reset();
}

int ManualPcClock::SleepCalls() const {
  std::lock_guard lock(m_mutex);
  return m_sleepCalls;
}

}  // namespace kestrim
