// OfferBid and UserTokenKeeper against the scripted web client: the one placement request,
// each outcome's exact status-line text, the history fields, and token refreshes kept off the
// bid's path.

#include "rest/offer_bid.h"

#include <gtest/gtest.h>

#include "scripted_web_client.h"

namespace kestrim::rest {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace offer_bid_test {

using namespace std::chrono;
using kestrim::testing::ScriptedWebClient;

// 19:00 UTC, which is noon in Pacific daylight time.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
// The API host, the sign-in host, the marketplace and the currency. The last two come back in the
// marketplace header and in the amount of the placement request.
const RestHosts kHosts{"api.test", "auth.test", "EBAY_US", "USD"};
const std::string kItem = "110000000001";

// An error body with a single id: Errors(120008) is what a refused bid answers with, and the id,
// not the message, picks the outcome text.
std::string Errors(int id) {
  return R"({"errors":[{"errorId":)" + std::to_string(id) +
         R"(,"domain":"API_OFFER","category":"BUSINESS","message":"m"}]})";
}

TEST(OfferBid, placement_is_one_post_with_the_amount_then_one_read_of_the_result) {
  ScriptedWebClient web;
  // Replies are handed out in the order they were added, so the first answers the POST and the
  // second the read of the result.
  web.AddReply(200, R"({"proxyBidId":"PB-7"})");
  web.AddReply(200, R"({"highBidder":true,"auctionStatus":"ACTIVE"})");
  OfferBid offer(web, kHosts);
  // Dollars and cents travel as two whole numbers, 25 and 50, and are joined only in the body, as
  // "25.50". No floating point value can round the bid on its way.
  const RestBidResult result = offer.Place({kItem, 25, 50, "USER-TOKEN"});
  EXPECT_EQ(result.outcome, RestBidOutcome::HighBidder);
  EXPECT_EQ(result.proxyBidId, "PB-7");
  ASSERT_EQ(web.Sent().size(), 2u);
  const WebRequest& place = web.Sent()[0].request;
  EXPECT_EQ(place.method, "POST");
  // The item number is wrapped as v1|110000000001|0, and each bar must be escaped as %7C to stand
  // in a URL path.
  EXPECT_EQ(place.url,
            "https://api.test/buy/offer/v1_beta/bidding/v1%7C110000000001%7C0/place_proxy_bid");
  EXPECT_EQ(place.body, R"({"maxAmount":{"currency":"USD","value":"25.50"}})");
  EXPECT_EQ(place.headers, (std::vector<std::string>{"Authorization: Bearer USER-TOKEN",
                                                     "Content-Type: application/json",
                                                     "X-EBAY-C-MARKETPLACE-ID: EBAY_US"}));
  const WebRequest& status = web.Sent()[1].request;
  EXPECT_EQ(status.method, "GET");
  EXPECT_EQ(status.url, "https://api.test/buy/offer/v1_beta/bidding/v1%7C110000000001%7C0");
  // The fields are separated by tabs and a dash stands for an empty one. P.status is the status of
  // the placement, R.status that of the result read.
  EXPECT_EQ(RestHistoryFields(result), "proxyBidId=PB-7\tP.status=200\tR.status=200\terrors=-");
}

TEST(OfferBid, each_answer_gives_its_outcome_text) {
  struct Case {
    const char* name;
    int placeStatus;  // 0: no answer
    std::string placeBody;
    std::optional<std::string> resultBody;  // the bidding answer after a 200
    std::string text;
  };
  const std::string n = kItem;
  // The error id tells the 409 answers apart: 120008 is too low, 120012 and 120002 both mean too
  // late, and another id such as 120004 falls to the general text. A 401 and an invalid_grant body
  // both ask to connect again. The space at the end of the late text is part of the text and is
  // compared too.
  const Case cases[] = {
      {"high bidder", 200, R"({"proxyBidId":"P"})", R"({"highBidder":true})",
       "SUCCESSFUL BID ON ITEM " + n},
      {"outbid", 200, R"({"proxyBidId":"P"})", R"({"highBidder":false})",
       "YOU WERE OUTBIDDED ON ITEM " + n},
      {"result unreadable", 200, R"({"proxyBidId":"P"})", "<html>", "BID PLACED ON ITEM " + n},
      {"too low", 409, Errors(120008), std::nullopt, "ITEM " + n + " MAX BID TO LOW"},
      {"too late", 409, Errors(120012), std::nullopt,
       "ITEM " + n + " BID PLACED LATE - INCREASE SUBMIT TIME "},
      {"ended", 409, Errors(120002), std::nullopt,
       "ITEM " + n + " BID PLACED LATE - INCREASE SUBMIT TIME "},
      {"token refused", 401, Errors(1001), std::nullopt, kConnectAgainMessage},
      {"grant refused", 400, R"({"error":"invalid_grant"})", std::nullopt, kConnectAgainMessage},
      {"other conflict", 409, Errors(120004), std::nullopt, "MAY BE BAD BID ON ITEM " + n},
      {"forbidden", 403, Errors(1100), std::nullopt, "MAY BE BAD BID ON ITEM " + n},
      {"server error", 500, Errors(10001), std::nullopt, "MAY BE BAD BID ON ITEM " + n},
      {"too many requests", 429, Errors(2001), std::nullopt, "MAY BE BAD BID ON ITEM " + n},
      {"no answer", 0, "", std::nullopt, "MAY BE BAD BID ON ITEM " + n},
  };
  for (const Case& c : cases) {
    ScriptedWebClient web;
    // A failed open still counts as a sent request, so the size check at the end of the loop also
    // proves that a timed-out bid is not tried again. The site may have taken it before the answer
    // was lost.
    if (c.placeStatus == 0) {
      web.FailNextOpen("Operation timed out");
    } else {
      web.AddReply(c.placeStatus, c.placeBody);
    }
    // Only the rows with an accepted placement carry a result body; the others must end after the
    // one request.
    if (c.resultBody) web.AddReply(200, *c.resultBody);
    OfferBid offer(web, kHosts);
    const RestBidResult result = offer.Place({kItem, 30, 0, "T"});
    EXPECT_EQ(RestOutcomeText(result, kItem), c.text) << c.name;
    EXPECT_EQ(web.Sent().size(), c.resultBody ? 2u : 1u) << c.name;  // never sent twice
  }
}

TEST(OfferBid, a_200_answer_without_a_proxy_bid_id_is_no_bid) {
  struct Case {
    const char* name;
    std::string placeBody;
    std::string history;
  };
  const std::string deep(100'000, '[');
  // P.status is 200 because the site did answer, and R.status stays a dash because no result read
  // followed. The last row differs only in its errors field: ids found in a 200 answer are kept
  // for the history.
  const std::string none = "proxyBidId=-\tP.status=200\tR.status=-\terrors=-";
  // A bid counts as taken only when the answer is a JSON object whose proxyBidId is a string that
  // is not empty. A page, a number, a null or an id inside an array does not meet that, whatever
  // the status says.
  const Case cases[] = {
      {"captcha page", "<html><title>Security measure</title><form id=\"captcha\">", none},
      {"nested 100,000 deep", deep, none},
      {"nested deep and closed", deep + std::string(100'000, ']'), none},
      {"number for the id", R"({"proxyBidId":7})", none},
      {"empty id", R"({"proxyBidId":""})", none},
      {"null id", R"({"proxyBidId":null})", none},
      {"no id", R"({"auctionStatus":"ACTIVE"})", none},
      {"id inside an array", R"([{"proxyBidId":"P"}])", none},
      {"empty body", "", none},
      {"error body with status 200", Errors(120004),
       "proxyBidId=-\tP.status=200\tR.status=-"
       "\terrors=120004"},
  };
  for (const Case& c : cases) {
    ScriptedWebClient web;
    web.AddReply(200, c.placeBody);
    web.AddReply(200, c.placeBody);  // the result read, were it sent, answered the same way
    OfferBid offer(web, kHosts);
    const RestBidResult result = offer.Place({kItem, 30, 0, "T"});
    EXPECT_EQ(result.outcome, RestBidOutcome::NoVerdict) << c.name;
    EXPECT_EQ(RestOutcomeText(result, kItem), "MAY BE BAD BID ON ITEM " + kItem) << c.name;
    EXPECT_EQ(RestHistoryFields(result), c.history) << c.name;
    EXPECT_EQ(web.Sent().size(), 1u) << c.name;  // no result read for a bid not taken
  }
}

TEST(OfferBid, a_taken_bid_with_an_unreadable_bidding_is_placed_without_a_verdict) {
  const std::string deep(100'000, '{');
  // Only a JSON boolean in the top-level object is a verdict. The string "true", the number 1 and
  // an object inside an array must not be read as high bidder, nor as outbid.
  for (const std::string& bidding :
       {std::string("<html>captcha</html>"), deep, std::string(R"({"highBidder":"true"})"),
        std::string(R"({"highBidder":1})"), std::string(R"([{"highBidder":true}])")}) {
    ScriptedWebClient web;
    web.AddReply(200, R"({"proxyBidId":"PB-9"})");
    web.AddReply(200, bidding);
    OfferBid offer(web, kHosts);
    const RestBidResult result = offer.Place({kItem, 30, 0, "T"});
    // The body's length labels a failure, since one of the bodies is 100,000 characters long.
    EXPECT_EQ(RestOutcomeText(result, kItem), "BID PLACED ON ITEM " + kItem) << bidding.size();
    // The bid id from the first answer survives the unreadable second one, and R.status=200
    // records that the read itself was answered.
    EXPECT_EQ(RestHistoryFields(result), "proxyBidId=PB-9\tP.status=200\tR.status=200\terrors=-");
  }
}

TEST(OfferBid, history_fields_keep_status_and_error_ids) {
  ScriptedWebClient web;
  // Both ids reach the history in the order of the answer, joined by a comma, though the bid has
  // one outcome text.
  web.AddReply(409, R"({"errors":[{"errorId":120008},{"errorId":120017}]})");
  OfferBid offer(web, kHosts);
  const RestBidResult result = offer.Place({kItem, 1, 0, "T"});
  EXPECT_EQ(RestHistoryFields(result),
            "proxyBidId=-\tP.status=409\tR.status=-\terrors=120008,120017");
}

TEST(OfferBid, placement_ends_by_the_budget) {
  ScriptedWebClient web;
  web.AddReply(200, R"({"proxyBidId":"P"})");
  web.AddReply(200, R"({"highBidder":true})");
  OfferBid offer(web, kHosts);
  // The budget is a point in time on the steady clock, not a duration, so a change of the wall
  // clock cannot stretch or shorten it.
  const auto budget = steady_clock::now() + 3s;
  offer.Place({kItem, 1, 0, "T"}, budget);
  // The placement and the result read share one end. Were the budget counted anew for each
  // request, the second would run past the time the caller allowed.
  for (const auto& sent : web.Sent()) EXPECT_EQ(sent.end, budget);
}

TEST(UserTokenKeeper, refreshes_ahead_and_never_at_the_bid) {
  ManualPcClock clock(kStart);
  ScriptedWebClient web;
  OAuthClient oauth(web, kHosts, clock);
  // The keeper starts with a refresh token and its expiry only, no access token. The first
  // EnsureValidUntil has to fetch one.
  UserTokenKeeper keeper(oauth, Keyset{"app-1", "s", "ru"}, clock, "R-1", kStart + 86400s);
  EXPECT_FALSE(keeper.NeedsConnectAgain());
  // Without a held token the answer is empty rather than a request; the caller has to have called
  // EnsureValidUntil before.
  EXPECT_EQ(keeper.AccessTokenFor(kStart), std::nullopt);

  // One reply is enough for the two calls that follow: A-1 lasts 7200 s and the bid is 600 s away,
  // so the second call finds the held token good.
  web.AddReply(200, R"({"access_token":"A-1","expires_in":7200})");
  const auto bidAt = kStart + 600s;
  EXPECT_EQ(keeper.EnsureValidUntil(bidAt).failure, ConnectFailure::None);
  EXPECT_EQ(keeper.EnsureValidUntil(bidAt).failure, ConnectFailure::None);
  EXPECT_EQ(web.Sent().size(), 1u);  // held token still good: no second refresh
  // rfind with position 0 tests for a prefix, so fields after the refresh token in the form body
  // do not matter here.
  EXPECT_EQ(web.Sent()[0].request.body.rfind("grant_type=refresh_token&refresh_token=R-1", 0), 0u);

  // At the bid the token is only read: nothing goes to the token endpoint.
  clock.Advance(600s);
  // The clock now stands at the time of the bid, well inside the 7200 s of A-1.
  EXPECT_EQ(keeper.AccessTokenFor(clock.UtcNow()), "A-1");
  EXPECT_EQ(web.Sent().size(), 1u);

  // A bid near the token's end gets a fresh one ahead.
  web.AddReply(200, R"({"access_token":"A-2","expires_in":7200})");
  // The bid lies 60 s before A-1 ends, yet the token is replaced: the keeper wants more than that
  // margin. The clock stands at 600 s, so A-2 lasts until 7800 s and the read for 7200 s in the
  // next line finds it valid.
  EXPECT_EQ(keeper.EnsureValidUntil(kStart + 7200s - 60s).failure, ConnectFailure::None);
  EXPECT_EQ(keeper.AccessTokenFor(kStart + 7200s), "A-2");
}

TEST(UserTokenKeeper, expired_or_refused_refresh_token_asks_to_connect_again) {
  ManualPcClock clock(kStart);
  ScriptedWebClient web;
  OAuthClient oauth(web, kHosts, clock);
  // Advancing by the same 60 s puts the clock exactly on the expiry, and that instant already
  // counts as expired.
  UserTokenKeeper expired(oauth, Keyset{"app-1", "s", "ru"}, clock, "R-1", kStart + 60s);
  clock.Advance(60s);
  EXPECT_TRUE(expired.NeedsConnectAgain());
  // The keeper knows its own refresh token is over and gives the same failure as a refusal by the
  // site, without sending anything.
  EXPECT_EQ(expired.EnsureValidUntil(clock.UtcNow()).failure, ConnectFailure::InvalidGrant);
  EXPECT_TRUE(web.Sent().empty());

  UserTokenKeeper refused(oauth, Keyset{"app-1", "s", "ru"}, clock, "R-2", kStart + 86400s);
  // Here the expiry is a day off, so the keeper has to ask. The refusal is remembered:
  // NeedsConnectAgain turns true with no further request.
  web.AddReply(400, R"({"error":"invalid_grant"})");
  EXPECT_EQ(refused.EnsureValidUntil(clock.UtcNow()).failure, ConnectFailure::InvalidGrant);
  EXPECT_TRUE(refused.NeedsConnectAgain());
  // A network failure is not a refusal: the next attempt may get through.
  UserTokenKeeper offline(oauth, Keyset{"app-1", "s", "ru"}, clock, "R-3", kStart + 86400s);
  web.FailNextOpen("Could not resolve host");
  // The failure is reported for this attempt but not kept as a refusal. Treating it as one would
  // send the user through the consent again over a lost connection.
  EXPECT_EQ(offline.EnsureValidUntil(clock.UtcNow()).failure, ConnectFailure::NoNetwork);
  EXPECT_FALSE(offline.NeedsConnectAgain());
}

}  // namespace offer_bid_test
}  // namespace kestrim::rest
