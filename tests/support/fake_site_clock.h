#pragma once
// The one site clock for tests: no HTTP probe, no SNTP, no zone rule; it counts calls and
// fails while `failing` is set. It tells one of two times:
//  - by default the site clock of a time server: the PC's UTC when the fake was made (or
//    last Resync), carried on by the PC's boot clock, so it goes on through suspends and is
//    not moved by steps of the PC clock or changes of its zone, shifted by `siteOffset` (the
//    site's zone, plus the fraction by which the site leads the PC clock);
//  - `fixed`, when set: that time, whatever the PC clock does.
// Now's readings carry the round-trip delay `nowDelay` and stand `nowError` off the true time;
// each Exchange takes the next entry of `exchanges` (none, or an empty list: no answer).
// `notice` is what the clock has to tell the user, handed out once.
// Runs on one thread: refinements under test take their exchanges on the caller's thread.

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "common/site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim::testing {

class FakeSiteClock final : public SiteTimeSource {
 public:
  explicit FakeSiteClock(PcClock& pc, std::chrono::nanoseconds siteOffset = std::chrono::hours{-8})
      : m_pc(pc), m_offset(siteOffset) {
    Resync();
  }

  // One answer of the time server: how far its reading stands off the true time, and the
  // exchange's round-trip delay.
  struct ScriptedExchange {
    std::chrono::nanoseconds error{};
    std::chrono::nanoseconds delay{};
  };

  std::optional<SiteTime> Now() override {
    ++calls;
    if (failing) return std::nullopt;
    return Reading(nowError, nowDelay);
  }

  std::optional<SiteTime> Exchange(std::chrono::milliseconds timeout,
                                   std::stop_token /*stop*/) override {
    ++exchangeCalls;
    lastExchangeTimeout = timeout;
    if (duringExchange) duringExchange();
    if (exchanges.empty()) return std::nullopt;
    const std::optional<ScriptedExchange> next = exchanges.front();
    exchanges.pop_front();
    if (!next) return std::nullopt;
    return Reading(next->error, next->delay);
  }

  // Hands out `notice` once.
  std::string TakeNotice() override { return std::exchange(notice, {}); }

  // A reading `error` ahead of the true time, from an exchange with `delay` (none: the PC
  // clock, no answer).
  SiteTime Reading(std::chrono::nanoseconds error, std::optional<std::chrono::nanoseconds> delay) {
    SiteTime reading = Exact(error);
    reading.offset = error;
    reading.roundTripDelay = delay;
    return reading;
  }

  // The site time now, whole seconds; not counted as a call.
  DateTime SiteNow() { return Exact().civil; }
  // The site time now, to the nanosecond, tied to the boot clock.
  SiteTime Exact(std::chrono::nanoseconds error = {}) {
    const BootInstant boot = m_pc.BootNow();
    if (fixed) return SiteTime{.civil = *fixed, .fraction = {}, .boot = boot};
    const auto site = m_trueUtcAtBootZero + (boot.time_since_epoch() + m_offset + error);
    const auto second = std::chrono::floor<std::chrono::seconds>(site);
    return SiteTime{.civil = DateTime(std::chrono::sys_seconds{second.time_since_epoch()}),
                    .fraction = site - second,
                    .boot = boot};
  }
  // Takes the PC's UTC as the true time again, as after a test has set the PC clock's start.
  void Resync() {
    m_trueUtcAtBootZero = std::chrono::sys_time<std::chrono::nanoseconds>(
        m_pc.UtcNow().time_since_epoch() - m_pc.BootNow().time_since_epoch());
  }
  void SetOffset(std::chrono::nanoseconds siteOffset) { m_offset = siteOffset; }

  std::optional<DateTime> fixed;
  bool failing = false;
  std::string notice;  // handed out once by TakeNotice
  int calls = 0;
  std::chrono::nanoseconds nowError{};
  std::optional<std::chrono::nanoseconds> nowDelay = std::chrono::milliseconds{20};
  std::deque<std::optional<ScriptedExchange>> exchanges;
  std::function<void()> duringExchange;  // e.g. moves the simulated clock on
  int exchangeCalls = 0;
  std::chrono::milliseconds lastExchangeTimeout{};

 private:
  PcClock& m_pc;
  std::chrono::nanoseconds m_offset;
  std::chrono::sys_time<std::chrono::nanoseconds> m_trueUtcAtBootZero;
};

}  // namespace kestrim::testing
