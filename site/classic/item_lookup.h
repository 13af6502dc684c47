#pragma once
// ItemLookup: checks one row of the bid-entry window against the auction site. A blank row,
// a malformed item number or a zero bid is answered without traffic; otherwise the item page
// "http://<EbayItemHost>/ws/eBayISAPI.dll?ViewItem&item=<item>" is read piece by piece, each
// piece copied to verify.data before it is examined, and the title and end time are cut out
// of it (common/item_page.h). Runs on the window's thread and blocks it, retry wait included.

#include <optional>
#include <string>

#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/date_time.h"
#include "platform/net/web_client.h"
#include "site/classic/item_page.h"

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
  // REST folders only (rest_item_lookup.h):
  NotAnAuction = 7,          // "ITEM <n> IS NOT AN AUCTION"
  ConnectAgain = 8,          // "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN"
  SiteBusy = 9,              // "EBAY IS BUSY - TRY ITEM <n> AGAIN IN A MINUTE"
  SiteError = 10,            // "EBAY SERVER ERROR ON ITEM <n>"
  NotTenOrTwelveDigits = 11  // "EBAY ITEM <n> MUST BE 10 OR 12 DIGITS"
};

// The page copy that each lookup leaves behind; nothing reads it.
inline constexpr const char* kVerifyFileName = "verify.data";

struct ItemLookupContext {
  WebClient& web;
  const Settings& settings;  // ebayItemHost
  const DataFolder& folder;  // where verify.data goes
  NetworkRetry& retry;       // the program-wide retry flag; a second failure ends the program
};

struct ItemLookupRequest {
  std::string itemNumber;  // as typed; "", " " or ten spaces is a blank row
  int dollars = 0;         // the row's parsed maximum bid, only tested (zero for a new item
  int cents = 0;           // is refused)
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

// What the site's answer "no such item" verifies the test item (kTestItemNumber) as: its
// description and far-off end time, flag 'V'.
ItemLookupResult TestItemResult();

// verify.data is created or emptied at the start of every call, whatever the row holds.
// A failure of the client is handled by `context.retry`: once per program run a wait of 5
// seconds and the same request again (its pieces appended to the same verify.data); the next
// failure shows the message box and ends the program.
ItemLookupResult ItemLookup(const ItemLookupContext& context, const ItemLookupRequest& request);

// The seam through which the update pass looks items up; SiteItemLookup is the real one.
class ItemLookupSource {
 public:
  virtual ~ItemLookupSource() = default;
  virtual ItemLookupResult Lookup(const ItemLookupRequest& request) = 0;
};

class SiteItemLookup final : public ItemLookupSource {
 public:
  explicit SiteItemLookup(const ItemLookupContext& context) : m_context(context) {}
  ItemLookupResult Lookup(const ItemLookupRequest& request) override {
    return ItemLookup(m_context, request);
  }

 private:
  ItemLookupContext m_context;
};

}  // namespace kestrim
