#pragma once
// The auction site's time zone (US Pacific) as a small fixed table: standard time is UTC - 8
// hours, daylight time UTC - 7 hours. It never consults the PC's time-zone setting or any
// system time-zone database, so every program on every PC gives the same site time.
//
// Daylight time, by the year of the UTC date-time:
//   before 2007: first Sunday of April 10:00 UTC  to last Sunday of October 09:00 UTC
//   from 2007:   second Sunday of March 10:00 UTC to first Sunday of November 09:00 UTC
// (02:00 site time at both ends). At each boundary instant the new offset already applies.

#include "platform/date_time.h"

namespace kestrim {

class SiteZoneRule {
 public:
  // Site time of a UTC date-time; the date rolls back with the hours
  // (2006-01-01 05:00:00 UTC -> 2005-12-31 21:00:00).
  static DateTime ToSiteTime(const DateTime& utc);
  static bool IsDaylightTime(const DateTime& utc);
};

}  // namespace kestrim
