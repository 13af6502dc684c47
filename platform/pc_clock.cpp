#include "pc_clock.h"

#include <ctime>
#include <thread>

namespace kestrim {

using namespace std::chrono;

void WaitWholeSeconds(PcClock& clock, int count) {
  const DateTime start = clock.LocalNow();
  while ((clock.LocalNow() - start).TotalSeconds() < count) clock.Sleep(milliseconds{50});
}

PcClock::TimePoint SystemPcClock::UtcNow() { return system_clock::now(); }

DateTime SystemPcClock::LocalNow() {
  // From the precise clock: time() reads the coarse one, whose second turns up to a tick
  // (several milliseconds) late, and every bid would fire that much later.
  const std::time_t now = system_clock::to_time_t(floor<seconds>(system_clock::now()));
  std::tm local{};
  localtime_r(&now, &local);
  return DateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec > 59 ? 59 : local.tm_sec);
}

void SystemPcClock::Sleep(milliseconds duration) {
  if (duration.count() <= 0) {
    std::this_thread::yield();
  } else {
    std::this_thread::sleep_for(duration);
  }
}

ManualPcClock::ManualPcClock(TimePoint utcStart, seconds localOffset)
    : m_utc(utcStart), m_localOffset(localOffset) {}

PcClock::TimePoint ManualPcClock::UtcNow() {
  std::lock_guard lock(m_mutex);
  return m_utc;
}

DateTime ManualPcClock::LocalNow() {
  std::lock_guard lock(m_mutex);
  return DateTime(floor<seconds>(m_utc + m_localOffset));
}

void ManualPcClock::Sleep(milliseconds duration) {
  std::lock_guard lock(m_mutex);
  ++m_sleepCalls;
  m_utc += duration;
}

void ManualPcClock::Advance(milliseconds duration) {
  std::lock_guard lock(m_mutex);
  m_utc += duration;
}

void ManualPcClock::Set(TimePoint utc) {
  std::lock_guard lock(m_mutex);
  m_utc = utc;
}

int ManualPcClock::SleepCalls() const {
  std::lock_guard lock(m_mutex);
  return m_sleepCalls;
}

}  // namespace kestrim
