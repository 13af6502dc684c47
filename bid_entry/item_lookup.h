#pragma once
// ItemLookup: checks one row of the bid-entry window against the auction site. A blank row,
// a malformed item number or a zero bid is answered without traffic; otherwise the item page
// "http://<EbayItemHost>/ws/eBayISAPI.dll?ViewItem&item=<item>" is read piece by piece, each
// piece copied to verify.data before it is examined, and the title and end time are cut out
// of it (item_page.h). Runs on the window's thread and blocks it, retry wait included.

#include <string>

#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/date_time.h"
#include "platform/net/web_client.h"

namespace kestrim {

enum LookupResult : int {
  kLookupOk = 0,            // blank row, or page read (flag "V": verified; " ": no marker)
  kLookupNotListed = 1,     // "ITEM <n> NOT LISTED ON EBAY"
  kLookupNotTenDigits = 2,  // "EBAY ITEM <n> MUST BE 10 DIGITS"
  kLookupZeroBid = 3,       // "MAXBID FOR EBAY ITEM <n> = ZERO"
  kLookupEnded = 4,         // "ITEM <n> AUCTION HAS ENDED"
  // The page showed the item's title but no readable end time. The flag and description
  // say what was found, the end time keeps the caller's values; the row must not be saved
  // as verified, since the bidder would bid at a moment the page never gave.
  kLookupNoEndTime = 5,  // "ITEM <n> END TIME NOT FOUND ON EBAY"
};

// The page copy that each lookup leaves behind; nothing reads it.
inline constexpr const char* kVerifyFileName = "verify.data";

struct ItemLookupContext {
  WebClient& web;
  const Settings& settings;  // ebayItemHost
  NetworkRetry& retry;       // the program-wide retry flag; a second failure ends the program
};

// The item-view address of an item number (percent-encoded, as every query value).
std::string ItemViewUrl(const Settings& settings, const std::string& itemNumber);

// In and out:
//   itemNumber   the row's item number as typed; a blank row ("", " " or ten spaces) comes back
//                as ten spaces
//   statusFlag   out: "V" when the page's title was found (or for the test item), else " "
//   description  out: exactly 40 characters, the title padded with spaces; 40 spaces if none
//   dollars, cents  tested only; set to 0 for a blank row
//   end*         out: set only when an end time was read (or for the test item)
// `now` is the caller's site time; an end time earlier than it gives kLookupEnded.
// verify.data is created or emptied at the start of every call, whatever the row holds.
// A failure of the client is handled by `context.retry`: once per program run a wait of 5
// seconds and the same request again (its pieces appended to the same verify.data); the next
// failure shows the message box and ends the program.
LookupResult ItemLookup(ItemLookupContext& context, std::string& itemNumber,
                        std::string& statusFlag, std::string& description, int& dollars, int& cents,
                        int& endYear, int& endMonth, int& endDay, int& endHour, int& endMinute,
                        int& endSecond, const DateTime& now);

}  // namespace kestrim
