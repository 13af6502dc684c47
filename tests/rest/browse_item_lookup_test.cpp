// BrowseItemLookup against the scripted web client: what it sends, how the answer becomes the
// bid list's description and site end time, and how each refusal is told.

#include "rest/browse_item_lookup.h"

#include <gtest/gtest.h>

#include "scripted_web_client.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace browse_item_lookup_test {

using namespace std::chrono;
using kestrim::testing::ScriptedWebClient;

// 19:00 UTC is 12:00 PDT, the same instant as the default siteNow of Lookup below, so the two
// clocks agree when a test starts.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
const RestHosts kHosts{"api.test", "auth.test", "EBAY_US", "USD"};
const std::string kAppToken = R"({"access_token":"APP","expires_in":7200})";

// The arguments are pasted into the JSON unescaped: a title must already carry its JSON escapes,
// and `options` is a whole JSON array.
std::string ItemJson(const std::string& title, const std::string& end,
                     const std::string& options = R"(["AUCTION"])") {
  return R"({"itemId":"v1|110000000001|0","title":")" + title + R"(","itemEndDate":")" + end +
         R"(","buyingOptions":)" + options +
         R"(,"currentBidPrice":{"value":"10.00","currency":"USD"}})";
}

// Members are initialised in declaration order, so the clock, web client, retry, OAuth client and
// token cache exist before m_lookup is built on them. Each test gets a new fixture, and with it an
// empty token cache and an unused retry.
class BrowseItemLookupTest : public ::testing::Test {
 protected:
  // siteNow is a fixed value and does not follow m_clock when a retry moves that clock on.
  RestItem Lookup(const std::string& item,
                  const DateTime& siteNow = DateTime(2026, 7, 1, 12, 0, 0)) {
    return m_lookup.Lookup(item, siteNow);
  }

  ManualPcClock m_clock{kStart};
  ScriptedWebClient m_web;
  NetworkRetry m_retry{m_clock};
  OAuthClient m_oauth{m_web, kHosts, m_clock};
  AppTokenCache m_tokens;
  BrowseItemLookup m_lookup{m_web,  m_oauth, m_tokens, Keyset{"app-1", "s", "ru"},
                            kHosts, m_clock, m_retry};
};

// Replies are taken in the order they were queued: the token, then one for each item. The second
// lookup has no token reply, so it depends on the first lookup's token still being cached.
TEST_F(BrowseItemLookupTest, item_gives_title_and_end_in_site_time_with_one_cached_token) {
  m_web.AddReply(200, kAppToken);
  m_web.AddReply(200, ItemJson("Brass ship clock", "2026-07-01T19:10:00.000Z"));
  m_web.AddReply(200, ItemJson("Pen", "2026-12-24T18:30:00Z"));
  const RestItem clock = Lookup("110000000001");
  EXPECT_EQ(clock.outcome, RestLookupOutcome::Ok);
  // Descriptions are padded to 40 bytes: 16 of title and 24 spaces.
  EXPECT_EQ(clock.description, "Brass ship clock" + std::string(24, ' '));
  EXPECT_EQ(clock.endTime, DateTime(2026, 7, 1, 12, 10, 0));  // PDT: UTC - 7
  // The offset follows the date of the end, not siteNow, which is still in July: 18:30 UTC less 8
  // hours is 10:30.
  const RestItem pen = Lookup("1000000002");
  EXPECT_EQ(pen.endTime, DateTime(2026, 12, 24, 10, 30, 0));  // PST: UTC - 8

  ASSERT_EQ(m_web.Sent().size(), 3u);  // one token for both items
  // Sent()[0] is the token request, so the first item request is at index 1.
  const WebRequest& item = m_web.Sent()[1].request;
  EXPECT_EQ(item.method, "GET");
  EXPECT_EQ(
      item.url,
      "https://api.test/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=110000000001");
  EXPECT_EQ(item.headers, (std::vector<std::string>{"Authorization: Bearer APP",
                                                    "X-EBAY-C-MARKETPLACE-ID: EBAY_US"}));
}

TEST_F(BrowseItemLookupTest, title_is_cut_to_forty_bytes_at_a_character_boundary) {
  // 39 ASCII bytes, then a two-byte character that would end at byte 41.
  const std::string title = std::string(39, 'a') + "\xC3\xA9" + "tail";
  m_web.AddReply(200, kAppToken);
  m_web.AddReply(200, ItemJson(title, "2026-07-01T19:10:00.000Z"));
  // Keeping the two-byte character would give 41 bytes, and cutting at 40 would split it. It is
  // dropped whole, and one space fills the 39 bytes up to 40.
  EXPECT_EQ(Lookup("110000000001").description, std::string(39, 'a') + " ");
  // The raw string leaves \r\n as JSON escapes, which decode to two control characters. Each
  // becomes one space, so the text is 11 bytes and takes 29 spaces of padding. No token is queued
  // because the first lookup's is cached.
  m_web.AddReply(200, ItemJson(R"(Line\r\nbreak)", "2026-07-01T19:10:00.000Z"));
  EXPECT_EQ(Lookup("110000000001").description, "Line  break" + std::string(29, ' '));
}

TEST_F(BrowseItemLookupTest, refusals_and_errors_map_to_their_outcomes) {
  struct Case {
    const char* name;
    int status;
    std::string body;
    RestLookupOutcome outcome;
  };
  // The "ended" row ends one second before the 19:00:00 UTC start. The "no buying options" row
  // shows that a missing list counts as not being an auction rather than as a site error.
  const Case cases[] = {
      {"fixed price only", 200, ItemJson("Teapot", "2026-07-01T19:10:00Z", R"(["FIXED_PRICE"])"),
       RestLookupOutcome::NotAuction},
      {"no buying options", 200, R"({"title":"T","itemEndDate":"2026-07-01T19:10:00Z"})",
       RestLookupOutcome::NotAuction},
      {"ended", 200, ItemJson("Old", "2026-07-01T18:59:59.000Z"), RestLookupOutcome::Ended},
      {"end not readable", 200, ItemJson("T", "July 1st"), RestLookupOutcome::NoEndTime},
      {"not found", 404,
       R"({"errors":[{"errorId":11001,"domain":"API_BROWSE","category":"REQUEST","message":"x"}]})",
       RestLookupOutcome::NotListed},
      {"forbidden", 403, R"({"errors":[{"errorId":1100}]})", RestLookupOutcome::ConnectAgain},
      {"too many requests", 429, R"({"errors":[{"errorId":2001}]})", RestLookupOutcome::Busy},
      {"server error", 500, "<html></html>", RestLookupOutcome::SiteError},
      {"not JSON", 200, "<html></html>", RestLookupOutcome::SiteError},
  };
  for (const Case& c : cases) {
    m_web.AddReply(200, kAppToken);
    m_web.AddReply(c.status, c.body);
    EXPECT_EQ(Lookup("110000000001").outcome, c.outcome) << c.name;
    // Without this the next case would find the token cached and take its queued token reply as
    // the answer for the item.
    m_tokens.Drop();
  }
  // Eleven digits are refused, while the tests above look up numbers of ten and twelve. The second
  // number has the right length but ends in a letter. The token cache is empty here, so even a
  // token request would raise the count.
  const std::size_t sent = m_web.Sent().size();
  EXPECT_EQ(Lookup("11000000001").outcome, RestLookupOutcome::BadNumber);
  EXPECT_EQ(Lookup("11000000000a").outcome, RestLookupOutcome::BadNumber);
  EXPECT_EQ(m_web.Sent().size(), sent);  // nothing sent for a malformed number
}

// The first lookup sends four requests: token, item refused with 401, new token, item again. Index
// 3 is therefore the repeat, and it must carry APP-2.
TEST_F(BrowseItemLookupTest, refused_token_is_replaced_once_then_connect_again_is_asked) {
  m_web.AddReply(200, kAppToken);
  m_web.AddReply(401, R"({"errors":[{"errorId":1001}]})");
  m_web.AddReply(200, R"({"access_token":"APP-2","expires_in":7200})");
  m_web.AddReply(200, ItemJson("Clock", "2026-07-01T19:10:00Z"));
  EXPECT_EQ(Lookup("110000000001").outcome, RestLookupOutcome::Ok);
  EXPECT_EQ(m_web.Sent()[3].request.headers[0], "Authorization: Bearer APP-2");

  // APP-2 is still cached, so the first 401 answers an item request. After one new token a second
  // 401 ends the lookup instead of fetching a third.
  m_web.AddReply(401, "{}");
  m_web.AddReply(200, kAppToken);
  m_web.AddReply(401, "{}");
  EXPECT_EQ(Lookup("110000000001").outcome, RestLookupOutcome::ConnectAgain);

  // invalid_client is OAuth's error for refused client credentials; it too is told as
  // ConnectAgain.
  m_web.AddReply(401, R"({"error":"invalid_client"})");
  EXPECT_EQ(Lookup("110000000001").outcome, RestLookupOutcome::ConnectAgain);
}

TEST_F(BrowseItemLookupTest, a_network_failure_takes_the_programs_one_retry) {
  m_web.AddReply(200, kAppToken);
  m_web.FailNextOpen("Connection reset by peer");
  m_web.AddReply(200, ItemJson("Clock", "2026-07-01T19:10:00Z"));
  EXPECT_EQ(Lookup("110000000001").outcome, RestLookupOutcome::Ok);
  EXPECT_TRUE(m_retry.Used());
  // The wait before the retry passes on the manual clock, so it is exact and costs the test no
  // real time.
  EXPECT_EQ(m_clock.UtcNow() - kStart, 5s);
  // m_retry is shared by all lookups of the fixture and the first one spent it, so the same
  // failure now throws instead of giving an outcome.
  m_web.FailNextOpen("Connection reset by peer");
  EXPECT_THROW(Lookup("110000000001"), FatalNetworkFailure);
}

TEST(UtcTimestamp, only_whole_utc_timestamps_are_read) {
  EXPECT_EQ(ParseUtcTimestamp("2026-07-01T19:10:00.000Z"), DateTime(2026, 7, 1, 19, 10, 0));
  EXPECT_EQ(ParseUtcTimestamp("2026-07-01T19:10:00Z"), DateTime(2026, 7, 1, 19, 10, 0));
  // In order: no zone, a space for the T, a day February lacks, a point without digits, an offset
  // instead of Z, nothing at all, and a letter among the minutes.
  for (const char* bad :
       {"2026-07-01T19:10:00", "2026-07-01 19:10:00Z", "2026-02-30T10:00:00Z",
        "2026-07-01T19:10:00.Z", "2026-07-01T19:10:00+02:00", "", "2026-07-01T19:1a:00Z"}) {
    EXPECT_EQ(ParseUtcTimestamp(bad), std::nullopt) << bad;
  }
}

}  // namespace browse_item_lookup_test
}  // namespace kestrim::rest
