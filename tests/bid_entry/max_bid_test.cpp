// The maximum-bid field read as dollars and cents, and the message of each refusal.

#include "bid_entry/max_bid.h"

#include <gtest/gtest.h>

#include "bid_entry/bid_entry_messages.h"

namespace kestrim {
namespace {

// ParseMaxBid returns the verdict and writes the amount through its two int references; each row
// checks all three.
TEST(MaxBid, typed_amounts_read_as_dollars_and_cents_or_are_refused) {
  struct Case {
    const char* text;
    MaxBidCheck check;
    int dollars;
    int cents;
  };
  // "1.5" and "5." are refused, yet ".5" reads as 50 cents and is only too small. An amount below
  // one dollar keeps what was read, while one that is not numeric gives 0 and 0. Zero and blank
  // text are usable here with an amount of 0.00. The row of eleven nines is larger than a 32-bit
  // int can hold and is refused.
  const Case cases[] = {
      {.text = "25", .check = kMaxBidUsable, .dollars = 25, .cents = 0},
      {.text = "25.50", .check = kMaxBidUsable, .dollars = 25, .cents = 50},
      {.text = "1,250.00", .check = kMaxBidUsable, .dollars = 1250, .cents = 0},
      {.text = "  7.05\t", .check = kMaxBidUsable, .dollars = 7, .cents = 5},
      {.text = "1.00", .check = kMaxBidUsable, .dollars = 1, .cents = 0},
      {.text = "999999999", .check = kMaxBidUsable, .dollars = 999999999, .cents = 0},
      // More than two digits after the point would be read as another amount (12.45).
      {.text = "12.345", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "12.3.45", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = ".5", .check = kMaxBidBelowOneDollar, .dollars = 0, .cents = 50},
      {.text = "0.99", .check = kMaxBidBelowOneDollar, .dollars = 0, .cents = 99},
      {.text = "1.5", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "5.", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "$25", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "-5", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "1,2,50", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "99999999999", .check = kMaxBidNotNumeric, .dollars = 0, .cents = 0},
      {.text = "0", .check = kMaxBidUsable, .dollars = 0, .cents = 0},
      {.text = "", .check = kMaxBidUsable, .dollars = 0, .cents = 0},
      {.text = "   ", .check = kMaxBidUsable, .dollars = 0, .cents = 0},
  };
  for (const Case& c : cases) {
    // No row expects -1, so a verdict that returned without writing both values would show up,
    // refusals included.
    int dollars = -1;
    int cents = -1;
    EXPECT_EQ(ParseMaxBid(c.text, dollars, cents), c.check) << '"' << c.text << '"';
    EXPECT_EQ(dollars, c.dollars) << '"' << c.text << '"';
    EXPECT_EQ(cents, c.cents) << '"' << c.text << '"';
  }
}

TEST(MaxBid, each_refusal_has_its_status_line_message) {
  EXPECT_EQ(bid_entry::MaxBidMessage(kMaxBidNotNumeric), "MAXBID AMOUNT MUST BE NUMERIC");
  EXPECT_EQ(bid_entry::MaxBidMessage(kMaxBidBelowOneDollar),
            "MAXBID AMOUNT MUST BE 1.00 OR GREATER");
  // A usable amount has an empty message, so the text alone tells whether there is something to
  // show.
  EXPECT_EQ(bid_entry::MaxBidMessage(kMaxBidUsable), "");
}

}  // namespace
}  // namespace kestrim
