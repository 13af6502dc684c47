// RestItemLookup: the bid entry's results and status-line words for each Browse answer, so that
// a REST folder's rows read as a classic folder's do.

#include "site/rest/rest_item_lookup.h"

#include <gtest/gtest.h>

#include "bid_entry/bid_entry_messages.h"
#include "platform/dialog/headless_backend.h"
#include "platform/program_exit.h"
#include "scripted_web_client.h"
#include "site/test_item_site.h"

namespace kestrim {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_item_lookup_test {

using namespace std::chrono;
using testing::ScriptedWebClient;

const system_clock::time_point kRestStart = sys_days{2026y / July / 1} + 19h;
const rest::RestHosts kHosts{"api.test", "auth.test", "EBAY_US", "USD"};

// `options` is pasted in as raw JSON, so callers pass the whole array with its brackets and
// quotes. The default end, 19:10 UTC, is 12:10 Pacific daylight time, ten minutes after
// kRestStart.
std::string Item(const std::string& options, const std::string& end = "2026-07-01T19:10:00Z") {
  return R"({"title":"Brass ship clock","itemEndDate":")" + end + R"(","buyingOptions":)" +
         options + "}";
}

// Each case goes through the real token, Browse and lookup classes, with only the web replies
// scripted. It then checks the result code, the words made from that code, and the status flag
// that the row would carry.
TEST(RestItemLookup, each_browse_answer_gives_the_bid_entrys_result_and_words) {
  struct Case {
    const char* name;
    std::string item;
    int dollars;
    int status;  // 0: nothing is sent
    std::string body;
    LookupResult code;
    std::string message;
    char statusFlag;
  };
  const std::string n = "110000000001";
  // The flag is 'V' for an auction that was found, even one that has ended, and a space for the
  // other refusals. The ended case closes at 17:59:59 UTC, which is 10:59:59 Pacific, one second
  // before the request's `now` of 11:00:00.
  const Case cases[] = {
      {"auction", n, 25, 200, Item(R"(["AUCTION","BEST_OFFER"])"), LookupResult::Ok, "", 'V'},
      {"ten digits", "1000000001", 25, 200, Item(R"(["AUCTION"])"), LookupResult::Ok, "", 'V'},
      {"ended", n, 25, 200, Item(R"(["AUCTION"])", "2026-07-01T17:59:59Z"), LookupResult::Ended,
       "ITEM " + n + " AUCTION HAS ENDED", 'V'},
      {"buy it now", n, 25, 200, Item(R"(["FIXED_PRICE"])"), LookupResult::NotAnAuction,
       "ITEM " + n + " IS NOT AN AUCTION", ' '},
      {"not found", n, 25, 404, R"({"errors":[{"errorId":11001}]})", LookupResult::NotListed,
       "ITEM " + n + " NOT LISTED ON EBAY", ' '},
      // Unknown to eBay, as on the classic pages: that makes the test item.
      {"test item", kTestItemNumber, 2, 404, R"({"errors":[{"errorId":11001}]})", LookupResult::Ok,
       "", 'V'},
      {"refused", n, 25, 403, R"({"errors":[{"errorId":1100}]})", LookupResult::ConnectAgain,
       "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN", ' '},
      {"busy", n, 25, 429, R"({"errors":[{"errorId":2001}]})", LookupResult::SiteBusy,
       "EBAY IS BUSY - TRY ITEM " + n + " AGAIN IN A MINUTE", ' '},
      {"server error", n, 25, 503, "", LookupResult::SiteError, "EBAY SERVER ERROR ON ITEM " + n,
       ' '},
      {"eleven digits", "11000000000", 25, 0, "", LookupResult::NotTenOrTwelveDigits,
       "EBAY ITEM 11000000000 MUST BE 10 OR 12 DIGITS", ' '},
      {"zero bid", n, 0, 0, "", LookupResult::ZeroBid, "MAXBID FOR EBAY ITEM " + n + " = ZERO",
       ' '},
  };
  // Clock, web client and token cache are new for each case. A token kept from an earlier case
  // would leave the scripted token reply unused and put the replies out of step with the requests.
  for (const Case& c : cases) {
    ManualPcClock clock(kRestStart);
    ScriptedWebClient web;
    NetworkRetry retry(clock);
    rest::OAuthClient oauth(web, kHosts, clock);
    rest::AppTokenCache tokens;
    rest::BrowseItemLookup browse(web, oauth, tokens, rest::Keyset{"id", "secret", "ru"}, kHosts,
                                  clock, retry);
    // Replies are queued in the order they are used: the token first, then the Browse answer.
    // Cases with status 0 queue none, as they must be refused before anything is sent.
    if (c.status != 0) {
      web.AddReply(200, R"({"access_token":"APP","expires_in":7200})");
      web.AddReply(c.status, c.body);
    }
    RestItemLookup lookup(browse);
    const ItemLookupRequest request{
        .itemNumber = c.item, .maxBid = {c.dollars, 0}, .now = DateTime(2026, 7, 1, 11, 0, 0)};
    // As every program looks items up: inside the test item's wrapper.
    const ItemLookupResult result = site::WithTestItem(request, lookup.Lookup(request));
    EXPECT_EQ(result.code, c.code) << c.name;
    EXPECT_EQ(bid_entry::LookupMessage(result.code, c.item), c.message) << c.name;
    EXPECT_EQ(result.statusFlag, c.statusFlag) << c.name;
    // Shows that a wrong digit count or a zero bid is caught locally, before even a token is asked
    // for.
    if (c.status == 0) {
      EXPECT_TRUE(web.Sent().empty()) << c.name;
    }
    // The scripted answer for this number is a 404, so its description and end time cannot come
    // from Browse and are compared with the built-in test item instead.
    if (c.item == kTestItemNumber) {
      EXPECT_EQ(result.description, TestItemResult().description);
      EXPECT_EQ(result.endTime, TestItemResult().endTime);
    } else if (c.code == LookupResult::Ok) {
      // The title has 16 characters, and 24 spaces fill it up to the 40 of the description column.
      EXPECT_EQ(result.description, "Brass ship clock" + std::string(24, ' ')) << c.name;
      // The site's 19:10 UTC comes back as 12:10, seven hours earlier, because rows hold Pacific
      // time.
      EXPECT_EQ(result.endTime, DateTime(2026, 7, 1, 12, 10, 0)) << c.name;
    }
  }
  ManualPcClock clock(kRestStart);
  ScriptedWebClient web;
  NetworkRetry retry(clock);
  rest::OAuthClient oauth(web, kHosts, clock);
  rest::AppTokenCache tokens;
  rest::BrowseItemLookup browse(web, oauth, tokens, rest::Keyset{"id", "secret", "ru"}, kHosts,
                                clock, retry);
  RestItemLookup lookup(browse);
  // Twelve spaces are what an empty item column holds in a REST folder's list. They must be
  // reported as a blank row, not as a number with the wrong count of digits. No reply is scripted,
  // since a blank row has nothing to look up.
  EXPECT_TRUE(lookup.Lookup({.itemNumber = std::string(12, ' ')}).blankRow);
}

}  // namespace rest_item_lookup_test
}  // namespace kestrim
