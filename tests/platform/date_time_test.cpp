/*
 * Checks time arithmetic on whole seconds: splitting a span into parts, telling real calendar
 * fields from impossible ones, carrying overflow, and moving between instants and spans. The
 * constructor and Normalized take the same six fields but treat excess differently: the first
 * yields an invalid value, the second carries it into the next larger unit.
 */
#include "platform/date_time.h"

#include <gtest/gtest.h>

namespace kestrim {
namespace {

TEST(DateTimeSpan, parts_truncate_toward_zero_for_negative_spans) {
  struct Case {
    std::int64_t seconds;
    std::int64_t days;
    int hours, minutes, secs;
  };
  // 90061 is 86400 + 3600 + 60 + 1, one of each part. Its negative gives -1 four times; rounding
  // down would give -2 days instead.
  const Case cases[] = {
      {.seconds = 0, .days = 0, .hours = 0, .minutes = 0, .secs = 0},
      {.seconds = 90061, .days = 1, .hours = 1, .minutes = 1, .secs = 1},
      {.seconds = 239, .days = 0, .hours = 0, .minutes = 3, .secs = 59},
      {.seconds = -1, .days = 0, .hours = 0, .minutes = 0, .secs = -1},
      {.seconds = -61, .days = 0, .hours = 0, .minutes = -1, .secs = -1},
      {.seconds = -90061, .days = -1, .hours = -1, .minutes = -1, .secs = -1},
  };
  for (const Case& c : cases) {
    const DateTimeSpan span(c.seconds);
    EXPECT_EQ(span.Days(), c.days) << c.seconds;
    EXPECT_EQ(span.Hours(), c.hours) << c.seconds;
    EXPECT_EQ(span.Minutes(), c.minutes) << c.seconds;
    EXPECT_EQ(span.Seconds(), c.secs) << c.seconds;
  }
}

// 29 February passes in 2024, a leap year, and fails in 2023. Second 60 fails too, so a leap
// second can't be represented.
TEST(DateTime, fields_out_of_range_are_invalid) {
  EXPECT_TRUE(DateTime(2029, 9, 9, 9, 9, 9).IsValid());
  EXPECT_TRUE(DateTime(2024, 2, 29, 23, 59, 59).IsValid());
  EXPECT_FALSE(DateTime(2023, 2, 29, 0, 0, 0).IsValid());
  EXPECT_FALSE(DateTime(2026, 13, 1, 0, 0, 0).IsValid());
  EXPECT_FALSE(DateTime(2026, 4, 31, 0, 0, 0).IsValid());
  EXPECT_FALSE(DateTime(2026, 1, 1, 0, 0, 60).IsValid());
  EXPECT_FALSE(DateTime(2026, 1, 1, 24, 0, 0).IsValid());
  EXPECT_FALSE(DateTime(0, 0, 0, 0, 0, 0).IsValid());
}

TEST(DateTime, normalized_carries_like_a_real_clock) {
  // 65 seconds leave 5 and carry a minute, which ripples through hour, day and month into the new
  // year.
  EXPECT_EQ(DateTime::Normalized(2026, 12, 31, 23, 59, 65), DateTime(2027, 1, 1, 0, 0, 5));
  EXPECT_EQ(DateTime::Normalized(2026, 2, 28, 23, 60, 20), DateTime(2026, 3, 1, 0, 0, 20));
  EXPECT_EQ(DateTime::Normalized(2024, 2, 28, 24, 0, 0), DateTime(2024, 2, 29, 0, 0, 0));
}

TEST(DateTime, subtraction_and_comparison_use_whole_seconds) {
  const DateTime end(2026, 1, 1, 0, 0, 0);
  const DateTime now(2025, 12, 31, 23, 58, 30);
  EXPECT_EQ((end - now).TotalSeconds(), 90);
  EXPECT_LT(now, end);
  EXPECT_EQ(now + DateTimeSpan(90), end);
  EXPECT_EQ(end.Year(), 2026);
  EXPECT_EQ(now.Second(), 30);
  EXPECT_EQ(now.ToString(), "2025-12-31 23:58:30");
}

}  // namespace
}  // namespace kestrim
