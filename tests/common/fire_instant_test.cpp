/*
 * Checks both forms of FireInstant against one table: the end less the lead time and a fixed two
 * seconds, borrowing correctly across minute, day, year and leap-day borders. An end of 1 March
 * 2028 00:00:00 with lead time 58 loses 60 seconds in all and gives 29 February 23:59:00.
 */
#include "common/fire_instant.h"

#include <gtest/gtest.h>

namespace kestrim {
namespace {

TEST(FireInstant, is_the_end_less_lead_time_and_two_seconds) {
  struct FireCase {
    const char* name;
    DateTime end;
    int leadTime;
    DateTime fire;
  };
  const FireCase cases[] = {
      {.name = "no lead time",
       .end = DateTime(2027, 3, 14, 12, 0, 30),
       .leadTime = 0,
       .fire = DateTime(2027, 3, 14, 12, 0, 28)},
      {.name = "into the previous minute",
       .end = DateTime(2027, 3, 14, 12, 0, 5),
       .leadTime = 8,
       .fire = DateTime(2027, 3, 14, 11, 59, 55)},
      {.name = "across midnight and the year",
       .end = DateTime(2027, 1, 1, 0, 0, 1),
       .leadTime = 10,
       .fire = DateTime(2026, 12, 31, 23, 59, 49)},
      {.name = "across a leap day",
       .end = DateTime(2028, 3, 1, 0, 0, 0),
       .leadTime = 58,
       .fire = DateTime(2028, 2, 29, 23, 59, 0)},
  };
  for (const FireCase& c : cases) {
    EXPECT_EQ(FireInstant(c.end, c.leadTime), c.fire) << c.name;
    // The slot form must take both values from the slot and reach the same instant.
    BidSlot slot;
    slot.end = c.end;
    slot.leadTime = c.leadTime;
    EXPECT_EQ(FireInstant(slot), c.fire) << c.name;
  }
}

}  // namespace
}  // namespace kestrim
