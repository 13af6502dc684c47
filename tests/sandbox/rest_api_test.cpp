// The practice site's REST APIs over real loopback connections: the OAuth consent and token
// grants, Browse item data and Offer bids on the same auctions as the classic pages, eBay's
// error bodies, the faults, and a request log without secrets.

#include "rest_api.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "platform/net/web_client.h"
#include "practice_site.h"
#include "query_string.h"
#include "scratch_dir.h"
#include "site_client.h"

namespace kestrim::sandbox {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace rest_api_test {

using namespace std::chrono;
using nlohmann::json;

// 2026-07-01 12:00:00 PDT.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;
// Both scopes joined by one space, so a user consent asks for both at once. The client_credentials
// grant takes only the first of them: the same pair sent there is expected to give 400.
const std::string kScopes = std::string(kScopeApplication) + " " + kScopeBuyOfferAuction;

// Encodes in one call with OpenSSL, used for the Basic credentials and, in the log test, to search
// for that same encoded form.
std::string Base64(const std::string& text) {
  // Four characters for every three input bytes begun, plus one for the NUL that EVP_EncodeBlock
  // writes after them. "app-1:s3cret-app" has 16 bytes, so 4 * 6 + 1 = 25; without the extra one
  // the NUL would land past the sized part of the string.
  std::string encoded(4 * ((text.size() + 2) / 3) + 1, '\0');
  const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                     reinterpret_cast<const unsigned char*>(text.data()),
                                     static_cast<int>(text.size()));
  // The returned length leaves out the NUL, so this cuts it off; kept, it would end up inside the
  // Authorization header.
  encoded.resize(static_cast<std::size_t>(length));
  return encoded;
}

// The value of `name` in the query of an address, decoded.
std::string AddressField(const std::string& address, const std::string& name) {
  // An address without a query, such as the empty location of an answer that was no redirect,
  // gives "" rather than an exception.
  const std::size_t mark = address.find('?');
  return mark == std::string::npos ? std::string() : Query(address.substr(mark + 1)).Value(name);
}

// Gives 0 when the body is not JSON or has no "errors", so a comparison with an expected error
// number fails cleanly instead of throwing. An "errors" array that is present must hold at least
// one entry with a numeric errorId.
int FirstErrorId(const SiteAnswer& answer) {
  // The third argument turns parse exceptions off; a body that is not JSON comes back as a
  // discarded value, tested on the next line.
  const json body = json::parse(answer.body, nullptr, false);
  if (body.is_discarded() || !body.contains("errors")) return 0;
  return body["errors"][0]["errorId"].get<int>();
}

// Every test gets its own site, clock and client, so bids, tokens, faults and clock advances do
// not carry over from one test to the next.
class RestApiTest : public kestrim::testing::InScratchDir {
 protected:
  void SetUp() override {
    // The three auctions differ in what the tests need: the clock has no rival, the pen has one
    // with a hidden maximum of 50.00, and the teapot is not an auction at all. "+600" is seconds
    // after the clock's start, so all end at 12:10:00 PDT. The token lifetimes are the ones the
    // expiry test steps over.
    Scenario scenario = Scenario::FromJson(R"({
      "accounts": [{"user": "demo", "password": "demo-pass"}],
      "keysets": [{"client_id": "app-1", "client_secret": "s3cret-app", "ru_name": "app-runame",
                   "accept_url": "https://www.sandbox.test/connected",
                   "access_token_s": 7200, "refresh_token_s": 86400}],
      "auctions": [
        {"item": "1000000001", "long_item": "110000000001", "title": "Brass ship clock",
         "end": "+600", "price": "10.00", "increment": "0.50"},
        {"item": "1000000002", "long_item": "110000000002", "title": "Fountain pen",
         "end": "+600", "price": "20.00", "increment": "1.00", "competitor_max": "50.00"},
        {"item": "1000000003", "long_item": "110000000003", "title": "Teapot",
         "end": "+600", "price": "5.00", "increment": "0.50", "buying_options": ["FIXED_PRICE"]}
      ]})");
    // The site writes its request log into the scratch folder, where the last test reads it back.
    m_site = std::make_unique<PracticeSite>(std::move(scenario), m_clock,
                                            PracticeSiteOptions{.workFolder = m_scratch.Path()});
    // Start comes before Environment() is read, because the client finds the played hosts through
    // the entries the running site hands out.
    m_site->Start();
    m_client = std::make_unique<SiteClient>(m_site->Environment());
  }

  std::string Auth() const { return "https://auth.sandbox.test/oauth2/authorize"; }
  std::string Api() const { return "https://api.sandbox.test"; }

  // The same fields serve as the query that opens the consent page and as the beginning of the
  // form posted from it. The state is encoded here, so callers pass it plain; "a b&c" would
  // otherwise break off at the ampersand.
  std::string ConsentFields(const std::string& state) const {
    return "client_id=app-1&redirect_uri=app-runame&response_type=code&scope=" +
           EncodeQueryValue(kScopes) + "&state=" + EncodeQueryValue(state);
  }

  // Posts what the consent page would submit. Callers add the sign-in and the decision to
  // ConsentFields; redirects are not followed, so the address with the code can be read from the
  // answer's location.
  SiteAnswer PostConsent(const std::string& fields) {
    return m_client->Send("POST", Auth(), {"Content-Type: application/x-www-form-urlencoded"},
                          fields);
  }

  // The form is sent as given, so callers must encode the values in it. Only the client's secret
  // can be varied, to try a refused client.
  SiteAnswer Token(const std::string& form, const std::string& secret = "s3cret-app") {
    return m_client->Send("POST", Api() + "/identity/v1/oauth2/token",
                          {"Authorization: Basic " + Base64("app-1:" + secret),
                           "Content-Type: application/x-www-form-urlencoded"},
                          form);
  }

  // The whole consent: the address the user lands on, then the code exchanged for tokens.
  json ConnectUser() {
    // No status is asserted here: if the consent or the exchange goes wrong, the tests notice
    // through a missing token or a parse exception.
    const SiteAnswer consent =
        PostConsent(ConsentFields("st-1") + "&userid=demo&pass=demo-pass&decision=accept");
    // AddressField decodes the code, and the exchange below encodes it again. This matters because
    // a code starts with "v^1.1#", whose characters have to be escaped in a form.
    const std::string code = AddressField(consent.location, "code");
    const SiteAnswer tokens = Token("grant_type=authorization_code&code=" + EncodeQueryValue(code) +
                                    "&redirect_uri=app-runame");
    return json::parse(tokens.body);
  }

  // A token for the application alone, with no user behind it: enough for Browse, but refused with
  // 403 when it tries to bid.
  std::string AppToken() {
    const SiteAnswer answer =
        Token("grant_type=client_credentials&scope=" + EncodeQueryValue(kScopeApplication));
    return json::parse(answer.body)["access_token"].get<std::string>();
  }

  // Takes the ten-digit or the long number. The item goes into the address unencoded, so it must
  // hold only characters that are valid there.
  SiteAnswer BrowseItem(const std::string& item, const std::string& token) {
    return m_client->Send(
        "GET", Api() + "/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=" + item,
        {"Authorization: Bearer " + token, "X-EBAY-C-MARKETPLACE-ID: EBAY_US"});
  }

  // The path names the item as v1|item|0, with the bars written as %7C. The amount is pasted
  // unchecked into a JSON string, which lets a test send a malformed one such as "12,50" and see
  // the site refuse it.
  SiteAnswer PlaceBid(const std::string& item, const std::string& amount,
                      const std::string& token) {
    return m_client->Send(
        "POST", Api() + "/buy/offer/v1_beta/bidding/v1%7C" + item + "%7C0/place_proxy_bid",
        {"Authorization: Bearer " + token, "Content-Type: application/json",
         "X-EBAY-C-MARKETPLACE-ID: EBAY_US"},
        R"({"maxAmount":{"currency":"USD","value":")" + amount + R"("}})");
  }

  // Reads the user's standing from the address PlaceBid posts to, less its last segment. For an
  // item without an auction it answers with an error.
  SiteAnswer Bidding(const std::string& item, const std::string& token) {
    return m_client->Send("GET", Api() + "/buy/offer/v1_beta/bidding/v1%7C" + item + "%7C0",
                          {"Authorization: Bearer " + token, "X-EBAY-C-MARKETPLACE-ID: EBAY_US"});
  }

  // Declared before the site, so it is destroyed after it: the site goes on reading this clock,
  // which is how Advance moves its time in the middle of a test.
  ManualPcClock m_clock{kStart};
  std::unique_ptr<PracticeSite> m_site;
  std::unique_ptr<SiteClient> m_client;
};

// Walks through the consent with a state holding a space and an ampersand, which must survive the
// address, the HTML page, the form and the redirect unchanged.
TEST_F(RestApiTest, consent_form_sends_the_user_to_the_runame_address_with_code_and_state) {
  const SiteAnswer page = m_client->Send("GET", Auth() + "?" + ConsentFields("a b&c"), {});
  ASSERT_EQ(page.status, 200);
  // FormValue returns the raw page text, so the ampersand is still in its HTML form; a browser
  // would post it back as "a b&c".
  EXPECT_EQ(FormValue(page.body, "state"), "a b&amp;c");
  EXPECT_EQ(FormValue(page.body, "redirect_uri"), "app-runame");

  const SiteAnswer wrongPassword =
      PostConsent(ConsentFields("a b&c") + "&userid=demo&pass=nope&decision=accept");
  // A failed sign-in shows a page again and sends the user nowhere, so the application hears
  // nothing of it.
  EXPECT_EQ(wrongPassword.status, 200);
  EXPECT_TRUE(wrongPassword.location.empty());

  const SiteAnswer accepted =
      PostConsent(ConsentFields("a b&c") + "&userid=demo&pass=demo-pass&decision=accept");
  ASSERT_EQ(accepted.status, 302);
  EXPECT_TRUE(accepted.location.starts_with("https://www.sandbox.test/connected?"))
      << accepted.location;
  EXPECT_EQ(AddressField(accepted.location, "state"), "a b&c");
  EXPECT_TRUE(AddressField(accepted.location, "code").starts_with("v^1.1#"));

  // Declining needs no sign-in: the form carries neither user nor password. The redirect then
  // brings an error in place of a code.
  const SiteAnswer declined = PostConsent(ConsentFields("st") + "&decision=decline");
  ASSERT_EQ(declined.status, 302);
  EXPECT_EQ(AddressField(declined.location, "error"), "access_denied");
  EXPECT_EQ(AddressField(declined.location, "code"), "");

  // The address the user lands on is served, so that it can be copied from the browser.
  EXPECT_EQ(m_client->Get(accepted.location).status, 200);
  EXPECT_EQ(m_site->RequestLog().back().request, "oauth_accepted");
}

// Each row is wrong in the field its name tells. The site must answer 400 itself.
TEST_F(RestApiTest, consent_page_refuses_requests_that_do_not_match_the_keyset) {
  struct Case {
    const char* name;
    std::string fields;
  } cases[] = {
      {"unknown client", "client_id=other&redirect_uri=app-runame&response_type=code&scope=" +
                             EncodeQueryValue(kScopes)},
      {"other RuName", "client_id=app-1&redirect_uri=elsewhere&response_type=code&scope=" +
                           EncodeQueryValue(kScopes)},
      {"token response", "client_id=app-1&redirect_uri=app-runame&response_type=token&scope=" +
                             EncodeQueryValue(kScopes)},
      {"unknown scope",
       "client_id=app-1&redirect_uri=app-runame&response_type=code&scope=https%3A%2F%2Fx"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(m_client->Send("GET", Auth() + "?" + c.fields, {}).status, 400) << c.name;
  }
}

// The order matters: the refused exchanges run first with the real code, and the good one after
// them shows that a refusal does not use the code up.
TEST_F(RestApiTest, token_grants_follow_the_oauth_rules) {
  const SiteAnswer consent =
      PostConsent(ConsentFields("s") + "&userid=demo&pass=demo-pass&decision=accept");
  const std::string code = EncodeQueryValue(AddressField(consent.location, "code"));
  const std::string exchange =
      "grant_type=authorization_code&code=" + code + "&redirect_uri=app-runame";

  EXPECT_EQ(Token(exchange, "wrong-secret").status, 401);
  EXPECT_NE(Token(exchange, "wrong-secret").body.find("invalid_client"), std::string::npos);
  // The redirect_uri has to match the one the consent was given for, even when code and client are
  // right.
  const SiteAnswer otherRuName =
      Token("grant_type=authorization_code&code=" + code + "&redirect_uri=elsewhere");
  EXPECT_EQ(otherRuName.status, 400);

  const SiteAnswer granted = Token(exchange);
  ASSERT_EQ(granted.status, 200) << granted.body;
  const json tokens = json::parse(granted.body);
  EXPECT_EQ(tokens["token_type"], "User Access Token");
  EXPECT_EQ(tokens["expires_in"], 7200);
  EXPECT_EQ(tokens["refresh_token_expires_in"], 86400);

  // A code works once.
  const SiteAnswer again = Token(exchange);
  EXPECT_EQ(again.status, 400);
  EXPECT_EQ(json::parse(again.body)["error"], "invalid_grant");

  // A refresh yields a new access token but no new refresh token, so a client has to keep the one
  // from the first exchange.
  const SiteAnswer refreshed = Token("grant_type=refresh_token&refresh_token=" +
                                     EncodeQueryValue(tokens["refresh_token"].get<std::string>()));
  ASSERT_EQ(refreshed.status, 200);
  EXPECT_FALSE(json::parse(refreshed.body).contains("refresh_token"));
  EXPECT_NE(json::parse(refreshed.body)["access_token"], tokens["access_token"]);

  const SiteAnswer app =
      Token("grant_type=client_credentials&scope=" + EncodeQueryValue(kScopeApplication));
  ASSERT_EQ(app.status, 200);
  EXPECT_EQ(json::parse(app.body)["token_type"], "Application Access Token");
  // The auction scope belongs to users, so asking for both scopes without one is refused as a
  // whole, not granted in part.
  EXPECT_EQ(Token("grant_type=client_credentials&scope=" + EncodeQueryValue(kScopes)).status, 400);
  EXPECT_EQ(Token("grant_type=password").status, 400);
}

// Steps the clock instead of waiting. After 7200 s the access token is dead while the refresh
// token still works; after another 86400 s, 93600 in all, the refresh token has run out too, since
// refreshing did not extend it.
TEST_F(RestApiTest, tokens_expire_by_the_site_clock_and_revocation_ends_them) {
  const json tokens = ConnectUser();
  const std::string access = tokens["access_token"];
  const std::string refresh = "grant_type=refresh_token&refresh_token=" +
                              EncodeQueryValue(tokens["refresh_token"].get<std::string>());
  EXPECT_EQ(BrowseItem("1000000001", access).status, 200);
  // Exactly the access token's lifetime: it must already be refused at that second, not one later.
  m_clock.Advance(7200s);
  const SiteAnswer expired = BrowseItem("1000000001", access);
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(FirstErrorId(expired), kErrInvalidToken);
  EXPECT_EQ(Token(refresh).status, 200);
  m_clock.Advance(86400s);
  EXPECT_EQ(json::parse(Token(refresh).body)["error"], "invalid_grant");

  // A fresh consent, so that only the revocation, and not the advanced clock, can explain the
  // refusals that follow.
  const json second = ConnectUser();
  m_site->RevokeTokens();
  EXPECT_EQ(BrowseItem("1000000001", second["access_token"]).status, 401);
  EXPECT_EQ(Token("grant_type=refresh_token&refresh_token=" +
                  EncodeQueryValue(second["refresh_token"].get<std::string>()))
                .status,
            400);
}

TEST_F(RestApiTest, browse_gives_the_item_by_either_number) {
  const std::string token = AppToken();
  for (const char* item : {"1000000001", "110000000001"}) {
    const SiteAnswer answer = BrowseItem(item, token);
    ASSERT_EQ(answer.status, 200) << item;
    const json body = json::parse(answer.body);
    // The id repeats the number that was asked for, so the same auction shows two different ids
    // here.
    EXPECT_EQ(body["itemId"], std::string("v1|") + item + "|0");
    EXPECT_EQ(body["title"], "Brass ship clock");
    // 12:10:00 PDT is 19:10:00 UTC.
    EXPECT_EQ(body["itemEndDate"], "2026-07-01T19:10:00.000Z");
    EXPECT_EQ(body["buyingOptions"], json::array({"AUCTION"}));
    // Without a bid the asking price itself may be bid, so both amounts are 10.00.
    EXPECT_EQ(body["currentBidPrice"]["value"], "10.00");
    EXPECT_EQ(body["minimumPriceToBid"]["value"], "10.00");
  }
  // The rival already holds the pen at 20.00, so the next bid must add the increment: 20.00 + 1.00
  // = 21.00.
  const json pen = json::parse(BrowseItem("110000000002", token).body);
  EXPECT_EQ(pen["minimumPriceToBid"]["value"], "21.00");
  const json teapot = json::parse(BrowseItem("110000000003", token).body);
  EXPECT_EQ(teapot["buyingOptions"], json::array({"FIXED_PRICE"}));
  EXPECT_FALSE(teapot.contains("currentBidPrice"));

  // Twelve digits are well formed but unknown, which differs from "12ab", which is no item number
  // at all.
  EXPECT_EQ(FirstErrorId(BrowseItem("999999999999", token)), kErrItemNotFound);
  EXPECT_EQ(BrowseItem("999999999999", token).status, 404);
  EXPECT_EQ(FirstErrorId(BrowseItem("12ab", token)), kErrBadLegacyId);
  EXPECT_EQ(BrowseItem("1000000001", "made-up").status, 401);
  // The classic item page knows only the ten-digit numbers.
  EXPECT_EQ(m_client->Get("http://cgi.sandbox.test/ws/eBayISAPI.dll?ViewItem&item=110000000001")
                .body.find("Brass ship clock"),
            std::string::npos);
}

// The rows run in order against one site and build on each other: the pen's second bid meets the
// rival left ahead by the first, and the last row moves the clock for good. A new row that bids or
// waits can change the outcome of those after it.
TEST_F(RestApiTest, proxy_bids_follow_the_auction_model) {
  const std::string user = ConnectUser()["access_token"];
  struct Case {
    const char* name;
    std::string item;
    std::string amount;
    // Added to the clock before the bid. The last row's 600 s brings it exactly to the auction's
    // end, which already counts as ended.
    seconds wait;
    long status;
    int errorId;                     // of a refused bid
    // Left empty for refused bids, which skips the reading back. A placed bid can still be false:
    // 30.00 is accepted on the pen, but the rival's 50.00 stays ahead.
    std::optional<bool> highBidder;  // after a placed one
  } cases[] = {
      {"below the minimum", "110000000001", "9.99", 0s, 409, kErrBidTooLow, std::nullopt},
      {"first bid wins", "110000000001", "25.50", 0s, 200, 0, true},
      {"rival holds more", "110000000002", "30.00", 0s, 200, 0, false},
      {"ten-digit number", "1000000002", "60.00", 0s, 200, 0, true},
      {"not an auction", "110000000003", "30.00", 0s, 409, kErrNotAuction, std::nullopt},
      {"unknown item", "999999999999", "30.00", 0s, 404, kErrBidItemNotFound, std::nullopt},
      {"bad amount", "110000000001", "12,50", 0s, 400, kErrBadAmount, std::nullopt},
      {"after the end", "110000000001", "40.00", 600s, 409, kErrAuctionEnded, std::nullopt},
  };
  for (const Case& c : cases) {
    m_clock.Advance(c.wait);
    const SiteAnswer placed = PlaceBid(c.item, c.amount, user);
    EXPECT_EQ(placed.status, c.status) << c.name << ": " << placed.body;
    if (c.errorId != 0) {
      EXPECT_EQ(FirstErrorId(placed), c.errorId) << c.name;
      const json error = json::parse(placed.body)["errors"][0];
      EXPECT_TRUE(error.contains("domain") && error.contains("category")) << c.name;
    }
    if (c.highBidder) {
      // The id from the placing must reappear when the bidding is read, also for a user who has
      // been outbid.
      const std::string proxyBidId = json::parse(placed.body)["proxyBidId"];
      const SiteAnswer status = Bidding(c.item, user);
      ASSERT_EQ(status.status, 200) << c.name;
      const json bidding = json::parse(status.body);
      EXPECT_EQ(bidding["highBidder"], *c.highBidder) << c.name;
      EXPECT_EQ(bidding["auctionStatus"], "ACTIVE") << c.name;
      EXPECT_EQ(bidding["currentProxyBid"]["proxyBidId"], proxyBidId) << c.name;
    }
  }
  // The rival's maximum of 50.00 was beaten by 60.00: price 51.00, as on the classic pages.
  EXPECT_EQ(m_site->FindAuction("1000000002")->price, 5100);
  EXPECT_EQ(m_site->FindAuction("1000000002")->highBidder, "demo");
  EXPECT_EQ(json::parse(Bidding("110000000001", user).body)["auctionStatus"], "ENDED");
  EXPECT_EQ(FirstErrorId(Bidding("110000000003", user)), kErrNoBidding);
}

// Tells two refusals apart: a valid token without the needed scope gives 403, no token at all
// gives 401. Neither may leave a bid behind.
TEST_F(RestApiTest, offer_needs_a_user_token_with_the_auction_scope) {
  const SiteAnswer withApp = PlaceBid("110000000001", "25.00", AppToken());
  EXPECT_EQ(withApp.status, 403);
  EXPECT_EQ(FirstErrorId(withApp), kErrInsufficientScope);
  EXPECT_EQ(PlaceBid("110000000001", "25.00", "").status, 401);
  EXPECT_EQ(m_site->FindAuction("1000000001")->highBidder, "");
}

// Each fault has a count of 1, so the next matching request uses it up. The user's token itself
// stays good: the same one places the trickled bid after the played expiry.
TEST_F(RestApiTest, faults_answer_as_the_apis_do_and_take_no_effect) {
  const std::string user = ConnectUser()["access_token"];
  struct Case {
    FaultKind fault;
    long status;
    int errorId;
  } cases[] = {
      {FaultKind::ExpiredToken, 401, kErrInvalidToken},
      {FaultKind::TooManyRequests, 429, kErrTooManyRequests},
      {FaultKind::Http500, 500, kErrInternal},
  };
  for (const Case& c : cases) {
    m_site->AddFault({.kind = c.fault, .request = RequestKind::PlaceProxyBid, .count = 1});
    const SiteAnswer answer = PlaceBid("110000000001", "25.00", user);
    EXPECT_EQ(answer.status, c.status);
    EXPECT_EQ(FirstErrorId(answer), c.errorId);
    // 25.00 is above the 10.00 minimum and there is no rival, so a bid that had slipped through
    // would show "demo" here.
    EXPECT_EQ(m_site->FindAuction("1000000001")->highBidder, "");
  }
  // On the token request the same fault takes the OAuth form, an "error" text, and not the
  // numbered error list of the other APIs.
  m_site->AddFault(
      {.kind = FaultKind::ExpiredToken, .request = RequestKind::OAuthToken, .count = 1});
  EXPECT_EQ(json::parse(
                Token("grant_type=client_credentials&scope=" + EncodeQueryValue(kScopeApplication))
                    .body)["error"],
            "invalid_grant");
  // A trickled answer is the whole answer, slowly.
  m_site->AddFault({.kind = FaultKind::Trickle,
                    .request = RequestKind::PlaceProxyBid,
                    .duration = 1ms,
                    .length = 4,
                    .count = 1});
  const SiteAnswer trickled = PlaceBid("110000000001", "25.00", user);
  EXPECT_EQ(trickled.status, 200);
  EXPECT_TRUE(json::parse(trickled.body).contains("proxyBidId"));
  EXPECT_EQ(m_site->RequestLog().back().fault, "trickle");
}

// Sends every kind of secret once, through consent, landing page, exchange, refresh and bid, and
// only then reads the log.
TEST_F(RestApiTest, no_secret_reaches_the_request_log) {
  const SiteAnswer consent =
      PostConsent(ConsentFields("st") + "&userid=demo&pass=demo-pass&decision=accept");
  const std::string code = AddressField(consent.location, "code");
  // The landing address carries the code in its query, so opening it gives the log another chance
  // to pick the code up.
  m_client->Get(consent.location);
  const json tokens =
      json::parse(Token("grant_type=authorization_code&code=" + EncodeQueryValue(code) +
                        "&redirect_uri=app-runame")
                      .body);
  Token("grant_type=refresh_token&refresh_token=" +
        EncodeQueryValue(tokens["refresh_token"].get<std::string>()));
  PlaceBid("110000000001", "25.00", tokens["access_token"]);

  // Read while the site is still running, so the entries must have reached the file by the time
  // the answers came back.
  std::ifstream file(m_scratch.File(kLogFileName));
  std::stringstream text;
  text << file.rdbuf();
  const std::string log = text.str();
  // Code and refresh token are searched both plain and encoded: "#" travels as an escape, so a
  // search for the plain text alone would miss a leak.
  for (const std::string& secret :
       {std::string("demo-pass"), std::string("s3cret-app"), Base64("app-1:s3cret-app"), code,
        EncodeQueryValue(code), tokens["refresh_token"].get<std::string>(),
        EncodeQueryValue(tokens["refresh_token"].get<std::string>()),
        tokens["access_token"].get<std::string>()}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
  }
  // What is not secret stays readable.
  EXPECT_NE(log.find("grant_type=refresh_token&refresh_token=***"), std::string::npos);
  // These searches also prove that there was a log to look at; with an empty or absent file, all
  // the checks for missing secrets would pass.
  EXPECT_NE(log.find("\"request\":\"place_proxy_bid\""), std::string::npos);
  EXPECT_NE(log.find("userid=demo&pass=***"), std::string::npos);
}

}  // namespace rest_api_test
}  // namespace kestrim::sandbox
