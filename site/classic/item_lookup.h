#pragma once
// ItemLookup: checks one row of the bid-entry window against the auction site. A blank row,
// a malformed item number or a zero bid is answered without traffic; otherwise the item page
// "http://<EbayItemHost>/ws/eBayISAPI.dll?ViewItem&item=<item>" is read piece by piece, each
// piece copied to verify.data before it is examined, and the title and end time are cut out
// of it (item_page.h). Runs on the window's thread and blocks it, retry wait included.

#include <optional>
#include <string>

#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/date_time.h"
#include "platform/net/web_client.h"
#include "site/classic/item_page.h"
#include "site/item_lookup_result.h"

namespace kestrim {

// The page copy that each lookup leaves behind; nothing reads it.
inline constexpr const char* kVerifyFileName = "verify.data";

struct ItemLookupContext {
  WebClient& web;
  const Settings& settings;  // ebayItemHost
  const DataFolder& folder;  // where verify.data goes
  NetworkRetry& retry;       // the program-wide retry flag; a second failure ends the program
};

// What the site's answer "no such item" verifies the test item (kTestItemNumber) as: its
// description and far-off end time, flag 'V'.
ItemLookupResult TestItemResult();

// verify.data is created or emptied at the start of every call, whatever the row holds.
// A failure of the client is handled by `context.retry`: once per program run a wait of 5
// seconds and the same request again (its pieces appended to the same verify.data); the next
// failure shows the message box and ends the program.
ItemLookupResult ItemLookup(const ItemLookupContext& context, const ItemLookupRequest& request);

}  // namespace kestrim
