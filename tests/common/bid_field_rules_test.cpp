// The rule of each typed field of a bid list row, as the reader and every writer apply it.

#include "common/bid_field_rules.h"

#include <gtest/gtest.h>

#include <string>

#include "common/bid_list_file.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace bid_field_rules_test {

TEST(BidFieldRules, item_numbers_are_digits_as_many_as_the_format_has) {
  struct Case {
    std::string item;
    bool classic, rest;
  };
  // Ten digits suit both formats and twelve the REST one; nine, eleven and thirteen suit neither.
  // Ten NULs and the entry with a control byte have the right length and fail on their content.
  // That entry is split into two literals because \x01 would otherwise take the digits after it
  // into the escape.
  const Case cases[] = {
      {.item = "1234567890", .classic = true, .rest = true},
      {.item = "9999999999", .classic = true, .rest = true},
      {.item = "110000000001", .classic = false, .rest = true},
      {.item = "123456789", .classic = false, .rest = false},
      {.item = "12345678901", .classic = false, .rest = false},
      {.item = "1234567890123", .classic = false, .rest = false},
      {.item = "123456789 ", .classic = false, .rest = false},
      {.item = "12345abcde", .classic = false, .rest = false},
      {.item = std::string(10, '\0'), .classic = false, .rest = false},
      {.item = "12345\x01"
               "7890",
       .classic = false,
       .rest = false},
      {.item = "", .classic = false, .rest = false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsItemNumber(c.item, kClassicBidList), c.classic) << '"' << c.item << '"';
    EXPECT_EQ(IsItemNumber(c.item, kRestBidList), c.rest) << '"' << c.item << '"';
  }
}

TEST(BidFieldRules, maximum_bids_fit_the_field_and_have_cents_below_one_dollar) {
  EXPECT_TRUE(IsMaxBid(0, 0));
  EXPECT_TRUE(IsMaxBid(25, 50));
  // 2147483647 is the largest 32-bit signed integer, and the next number is refused.
  EXPECT_TRUE(IsMaxBid(2147483647, 99));
  EXPECT_FALSE(IsMaxBid(2147483648, 0));
  // 100 cents would be a dollar, and neither part may be negative.
  EXPECT_FALSE(IsMaxBid(25, 100));
  EXPECT_FALSE(IsMaxBid(-5, 0));
  EXPECT_FALSE(IsMaxBid(5, -3));
}

TEST(BidFieldRules, lead_time_as_typed_is_whole_seconds_0_to_99_or_the_default) {
  struct Case {
    const char* text;
    // nullopt means refused; the default of 15 is for empty text, not for bad text.
    std::optional<int> seconds;
  };
  // Leading zeros are fine, but a sign, a blank, a point or an exponent is not. 99999999999 does
  // not fit in 32 bits and must be refused, not wrapped into the range.
  const Case cases[] = {
      {.text = "", .seconds = 15},
      {.text = "0", .seconds = 0},
      {.text = "00", .seconds = 0},
      {.text = "7", .seconds = 7},
      {.text = "07", .seconds = 7},
      {.text = "99", .seconds = 99},
      {.text = "100", .seconds = std::nullopt},
      {.text = "99999999999", .seconds = std::nullopt},
      {.text = "-5", .seconds = std::nullopt},
      {.text = "-7", .seconds = std::nullopt},
      {.text = "1e3", .seconds = std::nullopt},
      {.text = "1.5", .seconds = std::nullopt},
      {.text = " 5", .seconds = std::nullopt},
      {.text = "\xef\xbc\x95", .seconds = std::nullopt},  // a full-width 5
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LeadTimeFromText(c.text), c.seconds) << '"' << c.text << '"';
  }
  EXPECT_TRUE(IsLeadTime(0));
  EXPECT_TRUE(IsLeadTime(99));
  EXPECT_FALSE(IsLeadTime(100));
  EXPECT_FALSE(IsLeadTime(-1));
}

// What a writer may store, the reader takes: a row made of the extremes the rules allow reads
// back whole, and one a step past any of them is unreadable.
TEST(BidFieldRules, the_reader_takes_exactly_what_the_rules_allow) {
  // The item number and description fill their 10 and 40 columns, because the slot read back is
  // compared whole and a shorter description would come back padded with blanks.
  const BidSlot largest{.itemNumber = "1234567890",
                        .statusFlag = 'V',
                        .description = std::string(40, 'd'),
                        .maxBidDollars = 2147483647,
                        .maxBidCents = 99,
                        .end = DateTime(2026, 12, 24, 18, 30, 0),
                        .leadTime = 99};
  EXPECT_EQ(
      BidListFile::ParseLine(BidListFile::FormatLine(largest, BlankRowForm::Long, kClassicBidList),
                             kClassicBidList),
      largest);
  // Each copy breaks one rule. The bad item number keeps its ten characters, so the fields stay in
  // their columns and nothing else can be the cause.
  BidSlot pastLead = largest;
  pastLead.leadTime = 100;
  BidSlot pastCents = largest;
  pastCents.maxBidCents = 100;
  BidSlot letters = largest;
  letters.itemNumber = "123456789x";
  // FormatLine writes such values without complaint; it is ParseLine that refuses them, so a
  // writer has to apply the rules before it stores a row.
  for (const BidSlot& slot : {pastLead, pastCents, letters}) {
    EXPECT_TRUE(
        BidListFile::ParseLine(BidListFile::FormatLine(slot, BlankRowForm::Long, kClassicBidList),
                               kClassicBidList)
            .IsUnreadable());
  }
}

}  // namespace bid_field_rules_test
}  // namespace kestrim
