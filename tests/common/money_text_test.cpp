/*
 * Checks how dollars and cents turn into text, and how Money compares and tells zero.
 */
#include "common/money_text.h"

#include <gtest/gtest.h>

namespace kestrim {
namespace {

TEST(MoneyText, whole_dollars_and_two_digit_cents) {
  struct Case {
    std::int64_t dollars;
    int cents;
    const char* text;
  };
  // Cents outside 0 to 99 still give two digits: -3 becomes 00, and 105 becomes 05 without
  // carrying a dollar.
  const Case cases[] = {
      {12, 5, "12.05"},
      {12, 0, "12.00"},
      {12, 50, "12.50"},
      {0, 0, "0.00"},
      {100000000, 99, "100000000.99"},
      {7, -3, "7.00"},
      {7, 105, "7.05"},  // out of range: never a malformed amount
  };
  for (const Case& c : cases) EXPECT_EQ(MoneyText(c.dollars, c.cents), c.text) << c.text;
}

TEST(Money, reads_as_its_text_and_is_zero_only_without_dollars_and_cents) {
  EXPECT_EQ((Money{12, 5}).Text(), "12.05");
  EXPECT_EQ((Money{7, 0}).Text(), "7.00");
  EXPECT_TRUE(Money{}.IsZero());
  EXPECT_FALSE((Money{0, 1}).IsZero());
  EXPECT_FALSE((Money{1, 0}).IsZero());
  EXPECT_EQ((Money{3, 40}), (Money{3, 40}));
  // Cents are a count, not decimals: 4 means .04, not .40.
  EXPECT_NE((Money{3, 40}), (Money{3, 4}));
}

}  // namespace
}  // namespace kestrim
