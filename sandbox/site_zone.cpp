#include "site_zone.h"

#include <array>
#include <cstdio>

#include "common/site_zone_rule.h"

namespace kestrim::sandbox {

using namespace std::chrono;

SiteInstant SiteTimeFromUtc(system_clock::time_point utc) {
  const DateTime utcTime(floor<seconds>(utc));
  return SiteInstant{SiteZoneRule::ToSiteTime(utcTime), SiteZoneRule::IsDaylightTime(utcTime)};
}

bool IsDaylightSiteTime(const DateTime& siteTime) {
  // Read as daylight time, the wall-clock time is UTC + 7 hours; it is a daylight time when
  // that instant lies in daylight time and maps back to the same wall-clock time.
  const DateTime asDaylight = siteTime + DateTimeSpan::FromParts(0, 7, 0, 0);
  return SiteZoneRule::IsDaylightTime(asDaylight) &&
         SiteZoneRule::ToSiteTime(asDaylight) == siteTime;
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
