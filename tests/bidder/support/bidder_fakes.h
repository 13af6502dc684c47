#pragma once
// A site clock for the bidder's tests: reads a ManualPcClock and counts its calls.

#include <chrono>

#include "common/site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim::testing {

// Site time = the simulated PC clock's UTC shifted by a fixed offset (no SNTP, no zone rule:
// tests choose the offset). Fails while `failing` is set.
class FakeSiteClock final : public SiteTimeSource {
 public:
  explicit FakeSiteClock(PcClock& pc, std::chrono::seconds siteOffset = std::chrono::hours{-8})
      : m_pc(pc), m_offset(siteOffset) {}
  int Now(int& year, int& month, int& day, int& hour, int& minute, int& second) override {
    ++calls;
    if (failing) return kSiteClockNoConnection;
    const DateTime now(std::chrono::floor<std::chrono::seconds>(m_pc.UtcNow() + m_offset));
    year = now.Year();
    month = now.Month();
    day = now.Day();
    hour = now.Hour();
    minute = now.Minute();
    second = now.Second();
    return kSiteClockOk;
  }
  DateTime SiteNow() {
    return DateTime(std::chrono::floor<std::chrono::seconds>(m_pc.UtcNow() + m_offset));
  }

  bool failing = false;
  int calls = 0;

 private:
  PcClock& m_pc;
  std::chrono::seconds m_offset;
};

}  // namespace kestrim::testing
