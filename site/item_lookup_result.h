#pragma once
// What a lookup of one bid-entry row asks the site and what it answers, whatever the protocol
// (AuctionSite::LookUpItem).

#include <optional>
#include <string>

#include "common/money_text.h"
#include "platform/date_time.h"

namespace kestrim {

// The status-line message of each result is in bid_entry_messages.h.
enum class LookupResult : int {
  Ok = 0,            // blank row, or the item's page with title and end time (or the test item)
  NotListed = 1,     // "ITEM <n> NOT LISTED ON EBAY"
  NotTenDigits = 2,  // "EBAY ITEM <n> MUST BE 10 DIGITS"
  ZeroBid = 3,       // "MAXBID FOR EBAY ITEM <n> = ZERO"
  Ended = 4,         // "ITEM <n> AUCTION HAS ENDED"
  // The page showed the item's title but no readable end time. The row must not be saved as
  // verified, since the bidder would bid at a moment the page never gave.
  NoEndTime = 5,  // "ITEM <n> END TIME NOT FOUND ON EBAY"
  // The page showed neither the item's title nor the invalid-item marker (an error page, a
  // changed layout, a portal's sign-in page): nothing is known about the item.
  PageNotRecognised = 6,  // "ITEM <n> PAGE NOT RECOGNISED"
  // REST folders only (site/rest/rest_item_lookup.h):
  NotAnAuction = 7,          // "ITEM <n> IS NOT AN AUCTION"
  ConnectAgain = 8,          // "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN"
  SiteBusy = 9,              // "EBAY IS BUSY - TRY ITEM <n> AGAIN IN A MINUTE"
  SiteError = 10,            // "EBAY SERVER ERROR ON ITEM <n>"
  NotTenOrTwelveDigits = 11  // "EBAY ITEM <n> MUST BE 10 OR 12 DIGITS"
};

struct ItemLookupRequest {
  std::string itemNumber;  // as typed; "", " " or ten spaces is a blank row
  Money maxBid;            // the row's parsed maximum bid, only tested (zero for a new item
                           // is refused)
  DateTime now;            // the caller's site time; a page end time before it is Ended
};

struct ItemLookupResult {
  LookupResult code = LookupResult::Ok;
  bool blankRow = false;  // nothing to look up: the row is saved blank, with 0.00
  char statusFlag = ' ';  // 'V' when the page's title was found (or for the test item)
  std::string description = std::string(40, ' ');  // the title padded to 40; spaces if none
  std::optional<DateTime> endTime;  // set when the page gave one (or for the test item)
  std::string message;  // words of the lookup's own in place of the code's; "" for the code's
};

}  // namespace kestrim
