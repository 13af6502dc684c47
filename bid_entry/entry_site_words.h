#pragma once
// What the bid entry (its window, and kestrim-bids) shows of the data folder's site, chosen by
// the folder's protocol when the program starts:
//
//   classic  item numbers of 10 digits; nothing is said, the window is as it always was
//   REST     item numbers of up to 12 digits; the folder's protocol in our words
//            (ProtocolDescription); why the account cannot be used, if it cannot

#include <cstddef>
#include <string>

#include "site/auction_site.h"

namespace kestrim::bid_entry {

// The longest item number the window takes: the bid list's item column (10, REST 12).
std::size_t ItemNumberLimit(const AuctionSite& site);
// What the window shows of the protocol: "" in a classic folder.
std::string ProtocolLine(const AuctionSite& site);
// The status line when the window opens, given the bid list's own words there ("" or why it
// cannot be read, which come first): else why items cannot be looked up.
std::string OpeningStatus(AuctionSite& site, const std::string& listStatus);

}  // namespace kestrim::bid_entry
