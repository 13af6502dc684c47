// The site's fixed time-zone rule: both eras' boundaries to the second, the date rolling back
// across midnight and New Year, and the PC's own time zone changing nothing.

#include "common/site_zone_rule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace kestrim {
namespace {

// Sets TZ for one scope and puts the old value back.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    if (zone != nullptr) {
      ::setenv("TZ", zone, 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ~ScopedTimeZone() {
    if (m_old) {
      ::setenv("TZ", m_old->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> m_old;
};

TEST(SiteZoneRule, utc_becomes_pacific_time_by_the_fixed_table_whatever_the_pc_zone) {
  struct Case {
    const char* name;
    DateTime utc;
    DateTime site;
  };
  const Case cases[] = {
      // Before 2007: first Sunday of April to last Sunday of October.
      {"2005 last standard second", DateTime(2005, 4, 3, 9, 59, 59),
       DateTime(2005, 4, 3, 1, 59, 59)},
      {"2005 daylight begins", DateTime(2005, 4, 3, 10, 0, 0), DateTime(2005, 4, 3, 3, 0, 0)},
      {"2005 last daylight second", DateTime(2005, 10, 30, 8, 59, 59),
       DateTime(2005, 10, 30, 1, 59, 59)},
      {"2005 standard returns on the fifth Sunday", DateTime(2005, 10, 30, 9, 0, 0),
       DateTime(2005, 10, 30, 1, 0, 0)},
      {"2006 daylight begins April 2", DateTime(2006, 4, 2, 10, 0, 0),
       DateTime(2006, 4, 2, 3, 0, 0)},
      {"2006 a week earlier still standard", DateTime(2006, 3, 26, 10, 0, 0),
       DateTime(2006, 3, 26, 2, 0, 0)},
      // From 2007: second Sunday of March to first Sunday of November.
      {"2007 last standard second", DateTime(2007, 3, 11, 9, 59, 59),
       DateTime(2007, 3, 11, 1, 59, 59)},
      {"2007 daylight begins March 11", DateTime(2007, 3, 11, 10, 0, 0),
       DateTime(2007, 3, 11, 3, 0, 0)},
      {"2007 April 1 is daylight already", DateTime(2007, 4, 1, 9, 59, 59),
       DateTime(2007, 4, 1, 2, 59, 59)},
      {"2007 late October is daylight", DateTime(2007, 10, 28, 12, 0, 0),
       DateTime(2007, 10, 28, 5, 0, 0)},
      {"2007 last daylight second", DateTime(2007, 11, 4, 8, 59, 59),
       DateTime(2007, 11, 4, 1, 59, 59)},
      {"2007 standard returns November 4", DateTime(2007, 11, 4, 9, 0, 0),
       DateTime(2007, 11, 4, 1, 0, 0)},
      {"2024 daylight begins March 10", DateTime(2024, 3, 10, 10, 0, 0),
       DateTime(2024, 3, 10, 3, 0, 0)},
      {"2024 standard returns November 3", DateTime(2024, 11, 3, 9, 0, 0),
       DateTime(2024, 11, 3, 1, 0, 0)},
      // Rolling back across midnight and New Year.
      {"New Year in UTC is still the old year", DateTime(2006, 1, 1, 5, 0, 0),
       DateTime(2005, 12, 31, 21, 0, 0)},
      {"summer midnight in UTC is the evening before", DateTime(2024, 7, 5, 0, 30, 0),
       DateTime(2024, 7, 4, 17, 30, 0)},
      {"leap day", DateTime(2024, 3, 1, 7, 59, 59), DateTime(2024, 2, 29, 23, 59, 59)},
  };
  for (const char* zone : {static_cast<const char*>(nullptr), "UTC", "America/Los_Angeles",
                           "Asia/Tokyo", "Pacific/Chatham", "Europe/Berlin", "EST5EDT"}) {
    SCOPED_TRACE(zone == nullptr ? "TZ unset" : zone);
    const ScopedTimeZone scoped(zone);
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      EXPECT_EQ(SiteZoneRule::ToSiteTime(c.utc), c.site)
          << SiteZoneRule::ToSiteTime(c.utc).ToString();
    }
  }
}

}  // namespace
}  // namespace kestrim
