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
