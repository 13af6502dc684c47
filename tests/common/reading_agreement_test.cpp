// What several readings of the time server agree on: the middle of the bound all their
// round trips share, widened for age, with the least-delay reading alone when they share none.

#include "common/reading_agreement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fake_site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim {
namespace {

using namespace std::chrono;

struct TakenReading {
  std::optional<nanoseconds> error;  // none: no answer
  nanoseconds delay{};
  seconds takenAfter{};  // after the one before it
};

struct Agreed {
  nanoseconds error;
  nanoseconds width;
};

TEST(ReadingAgreement, the_anchor_is_the_middle_of_the_bound_all_readings_share) {
  struct Case {
    std::string name;
    std::vector<TakenReading> readings;
    std::optional<Agreed> agreed;
  };
  const Case cases[] = {
      {.name = "one reading: itself, as wide as its round trip",
       .readings = {{12ms, 40ms}},
       .agreed = Agreed{12ms, 40ms}},
      {.name = "two bounds cut each other down to their overlap",
       .readings = {{12ms, 40ms}, {-6ms, 30ms}},  // [-8, 32] and [-21, 9]
       .agreed = Agreed{500us, 17ms}},
      {.name = "a wide bound that holds a narrow one changes nothing",
       .readings = {{1ms, 4ms}, {-10ms, 30ms}, {3ms, 20ms}},
       .agreed = Agreed{1ms, 4ms}},
      {.name = "readings without an answer and negative round trips bound nothing",
       .readings = {{std::nullopt}, {4ms, 10ms}, {-200ms, -5ms}, {std::nullopt}},
       .agreed = Agreed{4ms, 10ms}},
      {.name = "bounds that share nothing: the least-delay reading alone",
       .readings = {{15ms, 40ms}, {-30ms, 20ms}},  // [-5, 35] and [-40, -20]
       .agreed = Agreed{-30ms, 20ms}},
      {.name = "an old reading's bound widens by 15 ppm of its age",
       // 1000 s old: [3, 13] widened by 15 ms each side to [-12, 28]; the new one [-14, 6].
       .readings = {{8ms, 10ms}, {-4ms, 20ms, 1000s}},
       .agreed = Agreed{-3ms, 18ms}},
      {.name = "no answer at all: nothing agreed", .readings = {{std::nullopt}}, .agreed = {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ManualPcClock pc{sys_days{year{2026} / June / 15} + hours{19}};
    testing::FakeSiteClock site{pc, hours{-7}};
    std::vector<std::optional<SiteTime>> readings;
    for (const TakenReading& taken : c.readings) {
      pc.Advance(taken.takenAfter);
      if (taken.error) {
        readings.push_back(site.Reading(*taken.error, taken.delay));
      } else {
        readings.emplace_back();
      }
    }
    const std::optional<SiteTime> agreed = AgreedReading(readings);
    ASSERT_EQ(agreed.has_value(), c.agreed.has_value());
    if (!agreed) continue;
    EXPECT_EQ(agreed->offset, c.agreed->error);
    EXPECT_EQ(agreed->roundTripDelay, c.agreed->width);
    // The anchor ties the site clock to the boot clock off by its error, whichever reading it
    // was moved from.
    const SiteTime truth = site.Exact();
    EXPECT_EQ(agreed->BootAt(truth.civil) - truth.BootAt(truth.civil), -c.agreed->error);
  }
}

}  // namespace
}  // namespace kestrim
