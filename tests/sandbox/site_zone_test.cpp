/*
 * Checks two table-driven rules of the site's clock: the text EndTimeText writes for a site time,
 * and the conversion SiteTimeFromUtc makes from UTC. The first table gives site times without
 * their era, so PDT or PST has to follow from the date and hour alone. The second starts from UTC
 * and expects both the site time and the daylight flag.
 */
#include "site_zone.h"

#include <gtest/gtest.h>

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

TEST(SandboxSiteZone, end_time_text_names_the_daylight_era_of_the_site_time) {
  struct Case {
    DateTime site;
    const char* expected;
  };
  // The site clock skips 02:00 to 03:00 on 8 March 2026, so the cases step from 01:59:59 PST to
  // 03:00:00 PDT. On 1 November 01:30 happens twice; the text is expected to take the first, PDT.
  const Case cases[] = {
      {.site = DateTime(2026, 7, 24, 18, 30, 0), .expected = "Jul-24-26 18:30:00 PDT"},
      {.site = DateTime(2026, 12, 24, 18, 30, 0), .expected = "Dec-24-26 18:30:00 PST"},
      {.site = DateTime(2026, 1, 5, 4, 5, 6), .expected = "Jan-05-26 04:05:06 PST"},
      // 2026: daylight time from 8 March 02:00 to 1 November 02:00 site time.
      {.site = DateTime(2026, 3, 8, 1, 59, 59), .expected = "Mar-08-26 01:59:59 PST"},
      {.site = DateTime(2026, 3, 8, 3, 0, 0), .expected = "Mar-08-26 03:00:00 PDT"},
      {.site = DateTime(2026, 11, 1, 0, 59, 59), .expected = "Nov-01-26 00:59:59 PDT"},
      {.site = DateTime(2026, 11, 1, 1, 30, 0), .expected = "Nov-01-26 01:30:00 PDT"},
      {.site = DateTime(2026, 11, 1, 2, 0, 0), .expected = "Nov-01-26 02:00:00 PST"},
      // Before 2007: first Sunday of April to last Sunday of October.
      {.site = DateTime(2005, 3, 20, 12, 0, 0), .expected = "Mar-20-05 12:00:00 PST"},
      {.site = DateTime(2005, 4, 3, 3, 0, 0), .expected = "Apr-03-05 03:00:00 PDT"},
      {.site = DateTime(2005, 10, 30, 0, 30, 0), .expected = "Oct-30-05 00:30:00 PDT"},
      {.site = DateTime(2005, 11, 2, 12, 0, 0), .expected = "Nov-02-05 12:00:00 PST"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EndTimeText(c.site), c.expected) << c.site.ToString();
  }
}

TEST(SandboxSiteZone, site_time_is_utc_minus_seven_or_eight_hours) {
  struct Case {
    sys_seconds utc;
    DateTime site;
    bool daylight;
  };
  const Case cases[] = {
      {.utc = sys_days{2026y / July / 1} + 19h,
       .site = DateTime(2026, 7, 1, 12, 0, 0),
       .daylight = true},
      {.utc = sys_days{2026y / December / 1} + 20h,
       .site = DateTime(2026, 12, 1, 12, 0, 0),
       .daylight = false},
      {.utc = sys_days{2027y / January / 1} + 5h,
       .site = DateTime(2026, 12, 31, 21, 0, 0),
       .daylight = false},
  };
  for (const Case& c : cases) {
    // The 999 ms must not carry into the next second: 19:00:00.999 UTC on 1 July still has to give
    // 12:00:00.
    const SiteInstant instant = SiteTimeFromUtc(c.utc + milliseconds{999});
    EXPECT_EQ(instant.time, c.site) << instant.time.ToString();
    EXPECT_EQ(instant.daylight, c.daylight) << c.site.ToString();
  }
}

}  // namespace
}  // namespace kestrim::sandbox
