#pragma once
// When a bid goes out: its lead time and a fixed margin before the auction's end, in site time.
// The margin covers the placement's own requests, so the bid reaches the site before the end
// even when the lead time is 0. Every program plans, shows and checks bids by this one rule.

#include "common/bid_list_file.h"
#include "platform/date_time.h"

namespace kestrim {

// Seconds between the lead time's instant and the fire instant.
inline constexpr int kFireMarginSeconds = 2;

// `end` less `leadTime` and the margin (both seconds), in the time of `end`.
DateTime FireInstant(const DateTime& end, int leadTime);
// The fire instant of a row's auction, in site time.
DateTime FireInstant(const BidSlot& slot);

}  // namespace kestrim
