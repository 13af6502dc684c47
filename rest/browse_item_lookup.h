#pragma once
// BrowseItemLookup: one item of the bid list checked through eBay's Browse API, with the
// keyset's application token (cached, AppTokenCache):
//
//   GET https://API/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=110000000001
//   Authorization: Bearer <application token>
//   X-EBAY-C-MARKETPLACE-ID: EBAY_US
//
// The answer's title is cut to 40 bytes at a character boundary and padded (the description
// column of the bid list), its itemEndDate (UTC, "2026-07-01T19:10:00.000Z") becomes site time
// by the site's zone rule, and an item whose buyingOptions lack AUCTION is refused.
// Runs on the calling thread; a failed request goes to the program's network retry, as an item
// page does.

#include <optional>
#include <string>
#include <vector>

#include "common/network_retry.h"
#include "oauth_client.h"
#include "platform/date_time.h"

namespace kestrim::rest {

enum class RestLookupOutcome {
  Ok,            // title and end time read
  BadNumber,     // not 10 or 12 digits; nothing sent
  NotListed,     // 404: eBay knows no such item
  NotAuction,    // buyingOptions without AUCTION
  Ended,         // the end time lies before the caller's site time
  NoEndTime,     // the answer gave no readable itemEndDate
  ConnectAgain,  // the keyset or its token was refused (401, 403, invalid_client)
  Busy,          // 429: eBay's call limit reached
  SiteError,     // 5xx or any other answer, or no token for another reason
};

struct RestItem {
  RestLookupOutcome outcome = RestLookupOutcome::Ok;
  std::string description = std::string(40, ' ');  // the title padded to 40 bytes
  std::optional<DateTime> endTime;                 // site time, when the answer gave one
  int status = 0;                                  // of the Browse answer, 0 without one
  std::vector<int> errorIds;
};

// Whether an item number has the digits a REST data folder takes: 10 (old) or 12 (today's).
bool IsRestItemNumber(const std::string& itemNumber);

// "2026-07-01T19:10:00.000Z" (fraction optional) as a UTC date-time; nullopt for anything else.
std::optional<DateTime> ParseUtcTimestamp(const std::string& text);

// "https://API/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=N" for a number that
// IsRestItemNumber takes (digits only: nothing to encode).
std::string BrowseItemUrl(const RestHosts& hosts, const std::string& itemNumber);

class BrowseItemLookup {
 public:
  BrowseItemLookup(WebClient& web, OAuthClient& oauth, AppTokenCache& tokens, Keyset keyset,
                   RestHosts hosts, PcClock& clock, NetworkRetry& retry)
      : m_web(web),
        m_oauth(oauth),
        m_tokens(tokens),
        m_keyset(std::move(keyset)),
        m_hosts(std::move(hosts)),
        m_clock(clock),
        m_retry(retry) {}

  // `siteNow` is the caller's site time; an end before it is Ended.
  RestItem Lookup(const std::string& itemNumber, const DateTime& siteNow);

 private:
  WebClient& m_web;
  OAuthClient& m_oauth;
  AppTokenCache& m_tokens;
  Keyset m_keyset;
  RestHosts m_hosts;
  PcClock& m_clock;
  NetworkRetry& m_retry;
};

}  // namespace kestrim::rest
