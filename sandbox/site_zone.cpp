#include "site_zone.h"

#include <array>
#include <cstdio>

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// The n-th (1-based) Sunday of a month, or its last Sunday for n = 5.
sys_days NthSunday(year y, month m, unsigned n) {
  if (n >= 5) return sys_days{y / m / Sunday[last]};
  return sys_days{y / m / Sunday[n]};
}

// US Pacific daylight time by the fixed rule: from 2007 on, second Sunday of March 10:00 UTC
// up to the first Sunday of November 09:00 UTC; before 2007, first Sunday of April 10:00 UTC
// up to the last Sunday of October 09:00 UTC. The new offset applies at the boundary instant.
bool DaylightAtUtc(sys_seconds utc) {
  const year y = year_month_day{floor<days>(utc)}.year();
  const bool modern = y >= year{2007};
  const sys_seconds start = (modern ? NthSunday(y, March, 2) : NthSunday(y, April, 1)) + hours{10};
  const sys_seconds end =
      (modern ? NthSunday(y, November, 1) : NthSunday(y, October, 5)) + hours{9};
  return utc >= start && utc < end;
}

SiteInstant FromUtcSeconds(sys_seconds utc) {
  const bool daylight = DaylightAtUtc(utc);
  return SiteInstant{DateTime(utc - hours{daylight ? 7 : 8}), daylight};
}

}  // namespace

SiteInstant SiteTimeFromUtc(system_clock::time_point utc) {
  return FromUtcSeconds(floor<seconds>(utc));
}

bool IsDaylightSiteTime(const DateTime& siteTime) {
  const sys_seconds asDaylight = siteTime.Civil() + hours{7};
  const SiteInstant back = FromUtcSeconds(asDaylight);
  return back.daylight && back.time == siteTime;
}

std::string EndTimeText(const DateTime& siteTime) {
  static constexpr std::array<const char*, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  char text[40];
  std::snprintf(text, sizeof text, "%s-%02d-%02d %02d:%02d:%02d %s",
                kMonths[static_cast<std::size_t>(siteTime.Month() - 1)], siteTime.Day(),
                siteTime.Year() % 100, siteTime.Hour(), siteTime.Minute(), siteTime.Second(),
                IsDaylightSiteTime(siteTime) ? "PDT" : "PST");
  return text;
}

}  // namespace kestrim::sandbox
