// The bidder's checks of a REST data folder with the real libcurl client against the practice
// site on loopback: a folder connected as the connect program does it, auctions read before
// and after their end (won, lost, never bid on, not listed), the consent's sign-in check, and
// the check's deadline and stop against a site that answers slowly or not at all.

#include "site/rest/rest_site_checks.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "bidder/result_check.h"
#include "common/settings.h"
#include "common/web_client_factory.h"
#include "platform/process_launcher.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "rest/connect_account.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/rest/rest_bid_protocol.h"
#include "site_client.h"

namespace kestrim::bidder {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_site_checks_test {

using namespace std::chrono;
using sandbox::FaultKind;
using sandbox::PracticeSite;
using sandbox::RequestKind;
using sandbox::Scenario;
using Phase = AuctionState::Phase;

// 2026-07-01 12:00:00 PDT: every auction ends at 12:10:00 site time.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
// 600 s after kStart, written in the site's Pacific time: 19:10 UTC is 12:10 there.
const DateTime kSiteEnd(2026, 7, 1, 12, 10, 0);
const rest::Keyset kKeyset{"demo-client", "demo-secret", "demo-runame"};

// Each auction serves one reading. On the first a competitor stops at 1200.00, so a higher bid
// wins at one increment more, 1212.50. On the second the competitor goes to 50.00, so a bid of 30
// loses at 31.00. The third has a competitor and no bid of the user, the fourth no bids at all,
// and the fifth is no auction.
constexpr const char* kScenario = R"({
  "accounts": [{"user": "demo", "password": "demo-pass"}],
  "keysets": [{"client_id": "demo-client", "client_secret": "demo-secret",
               "ru_name": "demo-runame", "accept_url": "https://www.sandbox.test/connected"}],
  "auctions": [
    {"item": "1000000001", "long_item": "110000000001", "title": "Brass ship clock",
     "end": "+600", "price": "1200.00", "increment": "12.50", "competitor_max": "1200.00"},
    {"item": "1000000002", "long_item": "110000000002", "title": "Fountain pen",
     "end": "+600", "price": "20.00", "increment": "1.00", "competitor_max": "50.00"},
    {"item": "1000000003", "long_item": "110000000003", "title": "Teapot",
     "end": "+600", "price": "5.00", "increment": "0.50", "competitor_max": "8.00"},
    {"item": "1000000004", "long_item": "110000000004", "title": "Tin soldier",
     "end": "+600", "price": "3.00", "increment": "0.25"},
    {"item": "1000000005", "long_item": "110000000005", "title": "Barometer",
     "end": "+600", "price": "40.00", "increment": "1.00", "buying_options": ["FIXED_PRICE"]}
  ]})";

// Each test starts from a folder that is not connected. Reading an auction or bidding needs
// ConnectFolder first; the sign-in test uses the state before it on purpose.
class RestSiteChecksTest : public kestrim::testing::InScratchDir {
 protected:
  // The settings come from the started site's environment, so both the client made here and the
  // ones the checks make for themselves reach the site on loopback.
  void SetUp() override {
    m_site = std::make_unique<PracticeSite>(
        Scenario::FromJson(kScenario), m_clock,
        sandbox::PracticeSiteOptions{.workFolder = m_scratch.Path()});
    m_site->Start();
    m_environment = m_site->Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::Bidder, m_settings);
  }

  // The folder connected as the connect program does it, the secrets in the folder's file.
  void ConnectFolder() {
    // The launcher only records the address, so no browser opens; the consent page is answered
    // directly and its location is handed to Finish. The function returns void because the ASSERTs
    // in it need that.
    RecordingLauncher launcher;
    rest::ConnectAccount connect(*m_web, m_clock, m_settings, m_scratch.Path(), launcher,
                                 [] { return false; });
    std::string refusal;
    const auto address = connect.Begin({kKeyset, rest::RestEnvironment::Sandbox}, refusal);
    ASSERT_TRUE(address) << refusal;
    const rest::ConnectResult connected =
        connect.Finish(sandbox::AnswerConsentPage(m_environment, *address).location);
    ASSERT_TRUE(connected.connected) << connected.message;
  }

  // A bid at its fire instant, as the bidder places it.
  std::string Bid(const std::string& item, int dollars) {
    // A new protocol each time, so the credentials are read from the folder again. The order is
    // needed: CheckCredentials, then PrepareBid to get the token, then PlaceBid, which does not
    // fetch one.
    rest::RestBidProtocol protocol(*m_web, m_clock, m_settings, m_scratch.Path());
    EXPECT_EQ(protocol.CheckCredentials(), "");
    EXPECT_EQ(protocol.PrepareBid(m_clock.UtcNow() + 60s), "");
    return protocol.PlaceBid(item, Money{dollars, 0}, m_clock.BootNow() + 30s, nullptr).statusText;
  }

  // Builds new checks on every call, with no tokens from an earlier one. A test that wants to see
  // tokens shared has to keep the returned object.
  std::unique_ptr<SiteChecks> Checks() {
    return RestSiteChecksFactory(m_settings, m_scratch.Path(), m_clock)({});
  }

  // One read with checks of its own. The deadline is a point on the boot clock, and the empty stop
  // token never asks to stop.
  AuctionState Read(const std::string& item) {
    return Checks()->ReadAuction(item, m_clock.BootNow() + kCheckTimeLimit, {});
  }

  SignInAnswer SignIn() { return Checks()->CheckSignIn(m_clock.BootNow() + kCheckTimeLimit, {}); }

  // Counts the log by kind, using the site's own name for it. The log only grows, so tests compare
  // counts taken before and after.
  std::size_t Requests(RequestKind kind) const {
    std::size_t count = 0;
    for (const auto& entry : m_site->RequestLog()) {
      count += entry.request == sandbox::RequestKindName(kind) ? 1 : 0;
    }
    return count;
  }

  // Declared first and so destroyed last: the site holds on to this clock while it runs.
  ManualPcClock m_clock{kStart};
  std::unique_ptr<PracticeSite> m_site;
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
};

TEST(RestPriceText, api_amounts_read_as_the_result_texts_write_prices) {
  // Accepted are digits with no decimals or with one or two after a point: "7.5" is filled up to
  // 7.50 and the leading zeros of "007.00" go. 999999999 is still written out, while 1000000000
  // gives an empty text. Three decimals are refused rather than rounded, and a text that already
  // has its commas is refused too.
  struct Case {
    std::string value;
    std::string text;
  } cases[] = {
      {"1212.50", "1,212.50"},
      {"7", "7.00"},
      {"7.5", "7.50"},
      {"0.99", "0.99"},
      {"007.00", "7.00"},
      {"1234567.89", "1,234,567.89"},
      {"100", "100.00"},
      {"999999999", "999,999,999.00"},
      // Not an amount of the APIs: nothing is said rather than a wrong price.
      {"", ""},
      {".50", ""},
      {"12.", ""},
      {"12.345", ""},
      {"-1.00", ""},
      {"1,212.50", ""},
      {"1e3", ""},
      {"12.5x", ""},
      {"1000000000", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(PriceText(c.value), c.text) << c.value;
}

// Answers the practice site never gives, each to its reading: the buyer's bidding first, the
// item through Browse when the buyer has not bid; the user's token for the one, the
// application's for the other.
TEST(RestSiteChecks, each_answer_reads_as_the_state_it_tells) {
  struct Case {
    const char* name;
    int biddingStatus;
    std::string biddingBody;
    int itemStatus;  // 0: Browse is not asked
    std::string itemBody;
    Phase phase;
    // The text ResultText makes of the state; empty when the state gives no result to tell.
    std::optional<std::string> result;
  };
  // A fragment without braces, so each row can add its own fields. Its end date lies ten minutes
  // after the test's clock and the rows still read as ended: for the buyer's bidding the status
  // decides, not the date.
  const std::string ended =
      R"("auctionStatus":"ENDED","auctionEndDate":"2026-07-01T19:10:00.000Z")";
  // Browse gives no status, so here the end date is compared with the clock: 18:59 UTC is one
  // minute before kStart, and the auction counts as over.
  const std::string item =
      R"("buyingOptions":["AUCTION"],"itemEndDate":"2026-07-01T18:59:00.000Z")";
  const std::string n = "110000000001";
  // A 404 for the bidding means the buyer has not bid, and only that leads on to Browse; a 500 or
  // an unreadable body ends in Unknown. A missing price, a price given as a number, a missing high
  // bidder flag or a missing bid count also gives Unknown, since a guess could report a win or a
  // loss that did not happen. An unmet reserve outweighs the high bidder flag.
  const Case cases[] = {
      {"won", 200, "{" + ended + R"(,"highBidder":true,"currentPrice":{"value":"1212.5"}})", 0, "",
       Phase::Ended, "WON ITEM " + n + " AT $1,212.50"},
      {"reserve not met", 200,
       "{" + ended + R"(,"highBidder":true,"reservePriceMet":false,"currentPrice":{"value":"9"}})",
       0, "", Phase::Ended, "ITEM " + n + " ENDED WITHOUT A SALE"},
      {"no price", 200, "{" + ended + R"(,"highBidder":false})", 0, "", Phase::Unknown,
       std::nullopt},
      {"price not an amount", 200,
       "{" + ended + R"(,"highBidder":false,"currentPrice":{"value":12.5}})", 0, "", Phase::Unknown,
       std::nullopt},
      {"no high bidder flag", 200, "{" + ended + R"(,"currentPrice":{"value":"9.00"}})", 0, "",
       Phase::Unknown, std::nullopt},
      {"status unknown", 200, R"({"auctionStatus":"SCHEDULED"})", 0, "", Phase::Unknown,
       std::nullopt},
      {"not JSON", 200, "<html>", 0, "", Phase::Unknown, std::nullopt},
      {"bidding fails", 500, R"({"errors":[{"errorId":10001}]})", 0, "", Phase::Unknown,
       std::nullopt},
      {"not listed", 404, "{}", 404, R"({"errors":[{"errorId":11001}]})", Phase::NotListed,
       std::nullopt},
      {"no bids", 404, "{}", 200, "{" + item + R"(,"bidCount":0})", Phase::Ended,
       "ITEM " + n + " ENDED WITHOUT A SALE"},
      {"bids, reserve not met", 404, "{}", 200,
       "{" + item + R"(,"bidCount":2,"reservePriceMet":false,"currentBidPrice":{"value":"8"}})",
       Phase::Ended, "ITEM " + n + " ENDED WITHOUT A SALE"},
      {"bid count unknown", 404, "{}", 200, "{" + item + "}", Phase::Unknown, std::nullopt},
      {"end unreadable", 404, "{}", 200,
       R"({"buyingOptions":["AUCTION"],"itemEndDate":"July 1st"})", Phase::Unknown, std::nullopt},
      {"call limit", 404, "{}", 429, R"({"errors":[{"errorId":2001}]})", Phase::Unknown,
       std::nullopt},
  };
  for (const Case& c : cases) {
    auto owned = std::make_unique<kestrim::testing::ScriptedWebClient>();
    // The checks take ownership of the client below. This reference stays good because the client
    // lives as long as the checks, to the end of the loop body.
    kestrim::testing::ScriptedWebClient& web = *owned;
    // Answers by address instead of in a fixed order, so a row does not depend on when a token is
    // fetched. Capturing the row by reference is fine, as the client ends within the same
    // iteration.
    web.ReplyBy([&c](const WebRequest& request) -> std::optional<WebReply> {
      if (request.url.ends_with("/identity/v1/oauth2/token")) {
        // Both tokens come from the same address and differ only in the grant. The names USER and
        // APP then show in the Authorization header which of the two a request carried.
        const bool user = request.body.starts_with("grant_type=refresh_token");
        return WebReply{200, user ? R"({"access_token":"USER","expires_in":7200})"
                                  : R"({"access_token":"APP","expires_in":7200})"};
      }
      if (request.url.find("/buy/offer/") != std::string::npos) {
        return WebReply{c.biddingStatus, c.biddingBody};
      }
      // What is neither a token nor a bidding request counts as the Browse call. In rows with
      // itemStatus 0 such a call would show up as an extra entry in the asked list.
      return WebReply{c.itemStatus, c.itemBody};
    });
    ManualPcClock clock{kStart};
    RestSiteChecks checks(std::move(owned),
                          {.keyset = kKeyset,
                           .hosts = {.api = "api.test", .auth = "auth.test"},
                           .refreshToken = "REFRESH",
                           .refreshExpires = kStart + 24h},
                          clock);
    const AuctionState state = checks.ReadAuction(n, clock.BootNow() + 20s, {});
    EXPECT_EQ(state.phase, c.phase) << c.name;
    EXPECT_EQ(ResultText(n, state), c.result) << c.name;
    // Token requests are left out, so the list compares just the API calls: their order, their
    // addresses and the token each was sent with, which is the first header.
    std::vector<std::string> asked;
    for (const auto& sent : web.Sent()) {
      if (sent.request.url.ends_with("/identity/v1/oauth2/token")) continue;
      asked.push_back(sent.request.url + " " + sent.request.headers.at(0));
    }
    std::vector<std::string> expected = {"https://api.test/buy/offer/v1_beta/bidding/v1%7C" + n +
                                         "%7C0 Authorization: Bearer USER"};
    // A row that expects Browse expects it second, after the bidding, and with the application's
    // token.
    if (c.itemStatus != 0) {
      expected.push_back(
          "https://api.test/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=" + n +
          " Authorization: Bearer APP");
    }
    EXPECT_EQ(asked, expected) << c.name;
  }
}

TEST_F(RestSiteChecksTest, auctions_read_live_with_their_end_and_after_it_with_their_result) {
  ConnectFolder();
  struct Case {
    const char* name;
    std::string item;
    int bid;                            // dollars bid before the end; 0: none
    Phase live;                         // read before the end
    std::optional<std::string> result;  // the result text read after it
  } cases[] = {
      {"won", "110000000001", 1500, Phase::Live, "WON ITEM 110000000001 AT $1,212.50"},
      {"outbid", "110000000002", 30, Phase::Live, "LOST ITEM 110000000002 - SOLD AT $31.00"},
      {"never bid, sold", "110000000003", 0, Phase::Live, "LOST ITEM 110000000003 - SOLD AT $5.00"},
      {"never bid, no bids", "110000000004", 0, Phase::Live,
       "ITEM 110000000004 ENDED WITHOUT A SALE"},
      {"ten-digit number", "1000000004", 0, Phase::Live, "ITEM 1000000004 ENDED WITHOUT A SALE"},
      {"not an auction", "110000000005", 0, Phase::Unknown, std::nullopt},
      {"unknown item", "999999999999", 0, Phase::NotListed, std::nullopt},
  };
  // The loops below only read; these two calls place the bids that the rows name. They have to
  // come before the clock moves past the end.
  EXPECT_EQ(Bid("110000000001", 1500), "SUCCESSFUL BID ON ITEM 110000000001");
  EXPECT_EQ(Bid("110000000002", 30), "YOU WERE OUTBIDDED ON ITEM 110000000002");
  for (const Case& c : cases) {
    const AuctionState state = Read(c.item);
    EXPECT_EQ(state.phase, c.live) << c.name;
    // The fixed-price item and the unknown one have no auction end to compare.
    if (c.live == Phase::Live) {
      EXPECT_EQ(state.end, kSiteEnd) << c.name;
    }
    // While an auction runs there is no result text, even for the item on which the user leads.
    EXPECT_EQ(ResultText(c.item, state), std::nullopt) << c.name;
  }
  // The auctions end at 600 s, so this is five seconds after the end.
  m_clock.Advance(605s);
  for (const Case& c : cases) {
    // Read again from the site with new checks, so the result does not rest on anything kept from
    // the live reading.
    const AuctionState state = Read(c.item);
    EXPECT_EQ(ResultText(c.item, state), c.result) << c.name;
    if (c.result) {
      EXPECT_EQ(state.end, kSiteEnd) << c.name;
    }
  }
}

TEST_F(RestSiteChecksTest, a_number_eBay_cannot_list_is_not_listed_without_a_request) {
  ConnectFolder();
  // Taken after connecting. The whole log is compared, so not even a token request may be made for
  // a number of five digits.
  const std::size_t requests = m_site->RequestLog().size();
  EXPECT_EQ(Read("12345").phase, Phase::NotListed);
  EXPECT_EQ(m_site->RequestLog().size(), requests);
}

TEST_F(RestSiteChecksTest, sign_in_check_tells_whether_the_consent_still_holds) {
  // A folder without an account is refused for the sign-in but Unknown for an auction: a missing
  // consent says nothing about the item.
  EXPECT_EQ(SignIn(), SignInAnswer::Refused) << "no account connected";
  EXPECT_EQ(Read("110000000001").phase, Phase::Unknown);

  ConnectFolder();
  EXPECT_EQ(SignIn(), SignInAnswer::Accepted);
  // One check refreshes the user's token once: the auction's read and the sign-in share it.
  const std::size_t tokens = Requests(RequestKind::OAuthToken);
  // One object for both calls. The Read and SignIn helpers build their own checks each, which
  // would fetch the user's token twice and make the count below three.
  const std::unique_ptr<SiteChecks> checks = Checks();
  EXPECT_EQ(checks->ReadAuction("110000000001", m_clock.BootNow() + kCheckTimeLimit, {}).phase,
            Phase::Live);
  EXPECT_EQ(checks->CheckSignIn(m_clock.BootNow() + kCheckTimeLimit, {}), SignInAnswer::Accepted);
  // The user's token, and the application's for Browse (the user has not bid).
  EXPECT_EQ(Requests(RequestKind::OAuthToken), tokens + 2);

  // The consent withdrawn on eBay.
  m_site->RevokeTokens();
  // The new checks have to refresh, and the withdrawn consent refuses that. The auction read
  // becomes Unknown, not NotListed, although the item is still on the site.
  EXPECT_EQ(SignIn(), SignInAnswer::Refused);
  EXPECT_EQ(Read("110000000001").phase, Phase::Unknown);
}

TEST_F(RestSiteChecksTest, a_slow_or_silent_site_ends_the_check_at_its_deadline) {
  ConnectFolder();
  struct Case {
    const char* name;
    FaultKind fault;
    RequestKind request;
    bool signIn;  // the sign-in check, else the auction's read
    std::string item;
  } cases[] = {
      {"token trickled", FaultKind::Trickle, RequestKind::OAuthToken, false, "110000000001"},
      {"bidding trickled", FaultKind::Trickle, RequestKind::Bidding, false, "110000000001"},
      {"item trickled", FaultKind::Trickle, RequestKind::BrowseItem, false, "110000000004"},
      {"sign-in trickled", FaultKind::Trickle, RequestKind::OAuthToken, true, ""},
      {"sign-in unanswered", FaultKind::NoAnswer, RequestKind::OAuthToken, true, ""},
  };
  for (const Case& c : cases) {
    // A trickled answer comes whole within the web client's own limits (a byte every 40 ms,
    // seconds in all), so only the check's deadline ends it early.
    m_site->AddFault(
        {.kind = c.fault, .request = c.request, .duration = 40ms, .length = 1, .count = 1});
    // New checks for each row, so the token has to be fetched again and a fault on the token
    // request is really met.
    const std::unique_ptr<SiteChecks> checks = Checks();
    // At 40 ms a byte about 25 bytes arrive in this second, far less than a whole answer.
    const auto deadline = m_clock.BootNow() + 1s;
    if (c.signIn) {
      // Running out of time is thrown as InternetError. It is not turned into Refused, which would
      // tell the user that a consent still in force was gone.
      EXPECT_THROW(checks->CheckSignIn(deadline, {}), InternetError) << c.name;
    } else {
      EXPECT_THROW(checks->ReadAuction(c.item, deadline, {}), InternetError) << c.name;
    }
  }
}

TEST_F(RestSiteChecksTest, a_stopped_check_sends_nothing) {
  ConnectFolder();
  std::stop_source stop;
  // The stop is asked for before the checks start, so the first look at the token must already
  // hold them back.
  stop.request_stop();
  const std::size_t requests = m_site->RequestLog().size();
  const std::unique_ptr<SiteChecks> checks = Checks();
  const auto deadline = m_clock.BootNow() + kCheckTimeLimit;
  // A stopped read returns Unknown and does not throw, unlike one that runs past its deadline.
  EXPECT_EQ(checks->ReadAuction("110000000001", deadline, stop.get_token()).phase, Phase::Unknown);
  // The answer is left aside: what counts after a stop is that the log has not grown, by a token
  // request or any other.
  checks->CheckSignIn(deadline, stop.get_token());
  EXPECT_EQ(m_site->RequestLog().size(), requests);
}

}  // namespace rest_site_checks_test
}  // namespace kestrim::bidder
