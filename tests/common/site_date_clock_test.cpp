// The site's clock from the Date headers of its answers, in simulated time: each answer bounds
// the offset of the site's UTC to the boot clock by its second and its round trip, answers on
// either side of a second's edge narrow it, an answer outside the bound starts it again, and
// what cannot be read is passed over.

#include "common/site_date_clock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc_clock.h"

namespace kestrim {
namespace {

using namespace std::chrono;

// Boot-clock readings as seconds after boot, the site's UTC 1 000 000 s ahead of the boot clock.
BootInstant At(double secondsAfterBoot) {
  return BootInstant{duration_cast<nanoseconds>(duration<double>{secondsAfterBoot})};
}

TEST(SiteDateClock, answers_bound_the_sites_clock_by_their_second_and_round_trip) {
  struct Answer {
    const char* date;
    double sent;
    double arrived;
  };
  struct Case {
    const char* name;
    std::vector<Answer> answers;
    std::optional<milliseconds> lowest;  // of site UTC - boot - 1 000 000 s; none: no bound
    milliseconds highest{};
  };
  // 1970-01-12 13:46:40 is 1 000 000 s after the epoch.
  const Case cases[] = {
      {.name = "one answer: its second, widened by its round trip",
       .answers = {{"Mon, 12 Jan 1970 13:46:50 GMT", 10.2, 10.23}},
       .lowest = -230ms,
       .highest = 800ms},
      {.name = "two answers either side of an edge narrow it",
       .answers = {{"Mon, 12 Jan 1970 13:46:50 GMT", 10.2, 10.23},
                   {"Mon, 12 Jan 1970 13:46:53 GMT", 12.7, 12.72}},
       .lowest = 280ms,
       .highest = 800ms},
      {.name = "an answer outside the bound starts it again",
       .answers = {{"Mon, 12 Jan 1970 13:46:50 GMT", 10.2, 10.23},
                   {"Mon, 12 Jan 1970 13:47:50 GMT", 12.7, 12.72}},
       .lowest = 57280ms,
       .highest = 58300ms},
      {.name = "unreadable dates are passed over",
       .answers = {{"", 1, 2}, {"yesterday", 1, 2}, {"Mon, 99 Jan 1970 13:46:50 GMT", 1, 2}},
       .lowest = std::nullopt},
      {.name = "an answer that came before it was sent is passed over",
       .answers = {{"Mon, 12 Jan 1970 13:46:50 GMT", 10.2, 10.1}},
       .lowest = std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc(sys_days{January / 1 / 2024});
    SiteDateClock dates(pc);
    for (const Answer& answer : c.answers) {
      dates.Observe(answer.date, At(answer.sent), At(answer.arrived));
    }
    const std::optional<SiteDateBound> bound = dates.BoundAt(At(c.answers.back().arrived));
    ASSERT_EQ(bound.has_value(), c.lowest.has_value());
    if (!bound) continue;
    EXPECT_EQ(round<milliseconds>(bound->lowest - 1'000'000s), *c.lowest);
    EXPECT_EQ(round<milliseconds>(bound->highest - 1'000'000s), c.highest);
  }
}

TEST(SiteDateClock, the_bound_widens_with_its_age) {
  ManualPcClock pc(sys_days{January / 1 / 2024});
  SiteDateClock dates(pc);
  dates.Observe("Mon, 12 Jan 1970 13:46:50 GMT", At(10), At(10));
  const SiteDateBound fresh = *dates.BoundAt(At(10));
  const SiteDateBound dayOld = *dates.BoundAt(At(10 + 86400));
  // 15 ppm of a day on either side.
  EXPECT_EQ(fresh.lowest - dayOld.lowest, 1296ms);
  EXPECT_EQ(dayOld.highest - fresh.highest, 1296ms);
}

}  // namespace
}  // namespace kestrim
