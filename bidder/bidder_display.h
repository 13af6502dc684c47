#pragma once
// What the bidder's window shows of the scheduler's decisions (BidScheduler::Pass): the five
// rows of the list, the time left to the chosen auction, the item counted down to and the
// status line. The window copies it into its controls; the banner is the window's own.

#include <array>
#include <string>

#include "common/bid_list_file.h"

namespace kestrim::bidder {

struct BidderDisplay {
  // A blank row shows three empty texts; max bids read "25.50".
  std::array<std::string, kBidRows> itemNumber;
  std::array<std::string, kBidRows> description;
  std::array<std::string, kBidRows> maxBid;
  // Time left to the chosen auction's end; after an attempt the seconds show the lead time that
  // was used.
  int days = 0;
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  std::string currentItem;
  std::string group;  // "GROUP lenses" for a row of a bid group; "" for none
  std::string statusLine;
  // Set only while a bid is about to leave: the window comes to the front before the
  // placement blocks its thread.
  bool bringToFront = false;

  bool operator==(const BidderDisplay&) const = default;
};

}  // namespace kestrim::bidder
