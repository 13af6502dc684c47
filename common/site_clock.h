#pragma once
// Site time: the auction site's own time (US Pacific by the fixed rule in site_zone_rule.h),
// from the PC clock corrected by an SNTP time server. Now() is also the suite's test for a
// working connection: it first opens the root of the item host, and a failure there is
// result 1 with the six values untouched.

namespace kestrim {

inline constexpr int kSiteClockOk = 0;
inline constexpr int kSiteClockNoConnection = 1;

// The seam through which programs ask for site time; SiteClock is the real one.
class SiteTimeSource {
 public:
  virtual ~SiteTimeSource() = default;
  // 0: the six values are set; 1: no connection, the six values are left as they were.
  virtual int Now(int& year, int& month, int& day, int& hour, int& minute, int& second) = 0;
};

}  // namespace kestrim

#include "common/settings.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim {

// The real site clock: probe the root of the item host over HTTP, ask the time server once
// over SNTP (5000 ms reply time-out, port 123 unless the setting names one), correct the PC
// clock by the offset and convert UTC to site time with SiteZoneRule. When the time server
// gives no usable answer, the uncorrected PC clock is used (offset 0).
class SiteClock final : public SiteTimeSource {
 public:
  SiteClock(WebClient& web, PcClock& pc, const Settings& settings);
  int Now(int& year, int& month, int& day, int& hour, int& minute, int& second) override;

 private:
  WebClient& m_web;
  PcClock& m_pc;
  const Settings& m_settings;
};

}  // namespace kestrim
