// The practice site over real loopback connections, driven the way the suite drives it: the
// same request paths and queries, host names reached through KESTRIM_CONNECT_TO, HTTPS checked
// against the site's certificate, one cookie store, and a ManualPcClock for time.

#include "practice_site.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <string>

#include "common/settings.h"
#include "common/web_client_factory.h"
#include "connection_socket.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/http_date.h"
#include "platform/net/web_client.h"
#include "scratch_dir.h"
#include "scripted_web_client.h"
#include "site/classic/item_page.h"
#include "site_client.h"
#include "sntp_answer.h"

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

// 2026-07-01 12:00:00 PDT.
const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;

// An empty `part` is found in any text, so a case's marker has to hold some text for the check to
// mean anything.
bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// Holds one site, one client of it and the clock both tests and site go by. StartSite has to run
// before any other helper, because `m_site` and `m_client` are null until then. The helpers build
// the requests of a bidder in the order sign in, bid form, confirmation, and the tests then look
// at the page that came back and at the site's own state: its request log, its auctions and its
// clock.
class PracticeSiteTest : public kestrim::testing::InScratchDir {
 protected:
  // The first auction has no rival, so a sufficient bid leads it; the second has a rival with a
  // maximum of 50.00. Both end 600 seconds after the site starts. The password of alice holds `&`,
  // a space, `%` and `+`, which would change a query's meaning if they were sent without encoding.
  static Scenario TestScenario() {
    Scenario scenario = Scenario::FromJson(R"({
      "accounts": [{"user": "demo", "password": "demo-pass"},
                   {"user": "alice", "password": "p&ss w0rd%+"}],
      "auctions": [
        {"item": "1000000001", "title": "Brass ship clock", "end": "+600", "price": "10.00",
         "increment": "0.50"},
        {"item": "1000000002", "title": "Fountain pen", "end": "+600", "price": "20.00",
         "increment": "1.00", "competitor_max": "50.00"}
      ]})");
    return scenario;
  }

  // May be called again within a test: the old site is destroyed by the assignment before the new
  // one starts, and both use the same scratch folder. Sessions, faults and bids of the earlier
  // site are gone afterwards, which the tests that loop over cases depend on. The clock is not
  // touched.
  void StartSite(Scenario scenario = TestScenario()) {
    m_site = std::make_unique<PracticeSite>(std::move(scenario), m_clock,
                                            PracticeSiteOptions{.workFolder = m_scratch.Path()});
    m_site->Start();
    // Built after Start, from the variables of the site that is now running; a client kept from an
    // earlier StartSite would hold the variables of a site that no longer exists.
    m_client = std::make_unique<SiteClient>(m_site->Environment());
  }

  const SiteHosts& Hosts() const { return m_site->GetScenario().hosts; }

  SiteAnswer Get(const std::string& url) { return m_client->Get(url); }

  // User and password are encoded because a raw `&` would end the value early: the password `p&ss
  // w0rd%+` would arrive as `p`. The answer is returned whether or not the sign-in worked, so
  // callers check the page for the welcome text.
  SiteAnswer SignIn(const std::string& user, const std::string& password) {
    return Get("https://" + Hosts().signIn +
               "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&siteid=0&co_partnerId=2&"
               "UsingSSL=1&ru=http%3A%2F%2Fwww.sandbox.test&pp=&pa1=&pa2=&pa3=&i1=-1&pageType=-1"
               "&rtmData=A01%3DAAAAACVBAAAAAAAAAAB%3BM01%3DA%3BPS%3DT.0&userid=" +
               EncodeQueryValue(user) + "&pass=" + EncodeQueryValue(password));
  }

  // First step of a bid. With a session and an acceptable bid the page carries the values `uiid`,
  // `key` and `pass`, which the confirmation has to send back.
  SiteAnswer BidForm(const std::string& item, const std::string& maxBid) {
    return Get("http://" + Hosts().bid + "/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=" + item +
               "&fb=1&co_partnerid=&maxbid=" + EncodeQueryValue(maxBid));
  }

  // Second step of a bid. `token`, `key` and `pass` are the values read from the bid form; `pass`
  // is not the account's password here.
  SiteAnswer Confirm(const std::string& item, const std::string& maxBid, const std::string& token,
                     const std::string& key, const std::string& pass, const std::string& user) {
    return Get("http://" + Hosts().bid + "/ws/eBayISAPI.dll?uiid=" + EncodeQueryValue(token) +
               "&MfcISAPICommand=MakeBid&item=" + item + "&maxbid=" + EncodeQueryValue(maxBid) +
               "&quant=1&key=" + EncodeQueryValue(key) + "&javascriptenabled=1&pass=" +
               EncodeQueryValue(pass) + "&user=" + EncodeQueryValue(user) + "&mode=1");
  }

  // The bid form and, when it offered the three values, the confirmation: the last page.
  std::string PlaceBid(const std::string& item, const std::string& maxBid,
                       const std::string& user) {
    std::string form = BidForm(item, maxBid).body;
    // A page without `uiid` is already the final answer, such as an authentication error, so no
    // confirmation is sent and the last log entry is then the one for the form.
    if (!Contains(form, "uiid")) return form;
    return Confirm(item, maxBid, FormValue(form, "uiid"), FormValue(form, "key"),
                   FormValue(form, "pass"), user)
        .body;
  }

  SiteAnswer ItemPage(const std::string& item) {
    return Get("http://" + Hosts().item + "/ws/eBayISAPI.dll?ViewItem&item=" + item);
  }

  // Declared before the site so that it outlives it: members are destroyed in reverse order, and
  // the site goes on reading this clock while tests move it. StartSite does not reset it.
  ManualPcClock m_clock{kStart};
  std::unique_ptr<PracticeSite> m_site;
  // Declared after the site, so the client goes first when a test ends.
  std::unique_ptr<SiteClient> m_client;
};

// Runs a whole bid per case on a fresh site and compares both the page the bidder sees and the
// outcome the site logs for the last request.
TEST_F(PracticeSiteTest, bid_outcomes_follow_the_bid_the_rival_and_the_site_clock) {
  struct Case {
    const char* name;
    const char* item;
    const char* maxBid;
    // Time that passes between the start of the site and the sign-in.
    seconds wait;
    bool signIn;
    const char* marker;
    const char* outcome;
  };
  // The rival's 50.00 beats a bid of 30.00. A bid of 20.50 is above the price of 20.00 but short
  // of a full 1.00 increment on top, so it is refused as too low. The two waits stand on both
  // sides of the end at 600 seconds: 599 still takes a bid, and at exactly 600 the auction is
  // over.
  const Case cases[] = {
      {"high bidder", "1000000001", "12.00", 0s, true, "AcceptBid_HighBidder", "high_bidder"},
      {"outbid", "1000000002", "30.00", 0s, true, "document.OutbidForm.maxbid", "outbid"},
      {"below minimum", "1000000002", "20.50", 0s, true, "MakeBidErrorMinBid", "below_minimum"},
      {"one second before the end", "1000000001", "12.00", 599s, true, "AcceptBid_HighBidder",
       "high_bidder"},
      {"ended", "1000000001", "12.00", 600s, true, "Auction ended", "auction_ended"},
      {"no session", "1000000001", "12.00", 0s, false, "Authentication Error",
       "authentication_error"},
  };
  for (const Case& c : cases) {
    // Undoes the wait of the case before, which may have left the clock as much as 600 seconds on,
    // so that all cases start at the same instant.
    m_clock.Set(kStart);
    StartSite();
    // Comes after StartSite because the auction's end is counted from the site's start; moving the
    // clock earlier would shift the end along with it.
    m_clock.Advance(c.wait);
    if (c.signIn) {
      ASSERT_TRUE(Contains(SignIn("demo", "demo-pass").body, "Welcome to eBay"));
    }
    EXPECT_TRUE(Contains(PlaceBid(c.item, c.maxBid, "demo"), c.marker)) << c.name;
    // The last entry belongs to the confirmation if one was sent, otherwise to the bid form. In
    // the case without a session the form is the last request.
    EXPECT_EQ(m_site->RequestLog().back().outcome, c.outcome) << c.name;
  }
}

// Takes the values from a genuine form, changes one of them and expects the confirmation to be
// refused without a trace on the auction. The name alice is an account of the scenario, so the
// user case shows that a known user who is not the one signed in is refused too.
TEST_F(PracticeSiteTest, confirmation_with_other_form_values_is_refused) {
  struct Case {
    const char* name;
    const char* alter;  // which value is changed
    const char* marker;
  };
  const Case cases[] = {
      {"token", "uiid", "PageParseError"},
      {"key", "key", "PageParseError"},
      {"pass value", "pass", "PageParseError"},
      {"user", "user", "MakeBidErrorUserID"},
  };
  for (const Case& c : cases) {
    // A new site per case gives an auction without a high bidder, so a bid wrongly taken in one
    // case could not hide or cause a failure in the next.
    StartSite();
    ASSERT_TRUE(Contains(SignIn("demo", "demo-pass").body, "Welcome to eBay"));
    const std::string form = BidForm("1000000001", "12.00").body;
    std::string token = FormValue(form, "uiid");
    std::string key = FormValue(form, "key");
    std::string pass = FormValue(form, "pass");
    std::string user = "demo";
    // Copied into a std::string so that the comparisons below compare text and not pointers. All
    // four choices are std::string variables, so the conditional names one of them and the
    // assignment overwrites just that one: for `key`, the key becomes "alice" while token, pass
    // and user keep their proper values.
    const std::string which = c.alter;
    (which == "uiid" ? token : which == "key" ? key : which == "pass" ? pass : user) = "alice";
    const std::string page = Confirm("1000000001", "12.00", token, key, pass, user).body;
    EXPECT_TRUE(Contains(page, c.marker)) << c.name;
    // The error page alone would not show that the bid was dropped, so the auction is looked up as
    // well. The lookup is dereferenced unchecked, which holds as long as TestScenario lists this
    // item.
    EXPECT_EQ(m_site->FindAuction("1000000001")->highBidder, "") << c.name;
  }
}

// Covers the sign-in page, a sign-in over HTTPS with a wrong password, and the credentials check
// on the item host over both schemes.
TEST_F(PracticeSiteTest, sign_in_and_credentials_check_answer_by_the_account_list) {
  StartSite();
  EXPECT_TRUE(
      Contains(Get("http://" + Hosts().signIn +
                   "/ws2/eBayISAPI.dll?SignIn&ssPageName=h:h:sin:US&ru=http%3A//www.sandbox.test")
                   .body,
               "key="));
  // The bid on the next line is the real test of this refusal: a sign-in with a wrong password
  // must not leave a session behind.
  EXPECT_TRUE(Contains(SignIn("demo", "wrong").body, "not valid"));
  EXPECT_TRUE(Contains(PlaceBid("1000000001", "12.00", "demo"), "Authentication Error"));
  for (const char* scheme : {"http", "https"}) {
    const std::string check = std::string(scheme) + "://" + Hosts().item +
                              "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=alice&pass=";
    EXPECT_TRUE(Contains(Get(check + EncodeQueryValue("p&ss w0rd%+")).body, "Welcome to eBay"));
    // The raw `&` splits the query, so the site sees a password of `p`; neither that nor the full
    // `p&ss` is the password of alice.
    EXPECT_TRUE(Contains(Get(check + "p&ss").body, "not valid")) << scheme;
  }
}

// Sends the password in several forms through requests of different kinds, then searches both the
// log file and the entries held in memory. A masking rule that hides the password in one kind of
// request but not in another fails here.
TEST_F(PracticeSiteTest, passwords_never_reach_the_request_log) {
  StartSite();
  const std::string password = "p&ss w0rd%+";
  ASSERT_TRUE(Contains(SignIn("alice", password).body, "Welcome to eBay"));
  // The same password appended without encoding, as an unencoding client would.
  SignIn("alice", "x");
  // After the raw `&` the rest of the password, `ss%20w0rd`, is no longer part of the `pass`
  // value. Masking that value alone would leave it readable in the log, which is why the checks
  // below look for `ss%20` and `w0rd` separately.
  Get("https://" + Hosts().signIn +
      "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=alice&pass=p&ss%20w0rd");
  Get("http://" + Hosts().item +
      "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=alice&pass=" +
      EncodeQueryValue(password));
  ASSERT_TRUE(Contains(PlaceBid("1000000001", "12.00", "alice"), "AcceptBid_HighBidder"));

  const std::string fileText = kestrim::testing::ScratchDir::ReadFile(m_scratch.File(kLogFileName));
  // Fragments are searched for as well as the full encoded password, so that a password hidden in
  // part still fails.
  for (const std::string& secret : {std::string("p&ss"), std::string("w0rd"),
                                    EncodeQueryValue(password), std::string("ss%20")}) {
    EXPECT_FALSE(Contains(fileText, secret)) << secret;
  }
  // Counting the masked entries guards against an empty result: the checks for missing text would
  // also pass if the requests had not been logged at all.
  int masked = 0;
  for (const RequestLogEntry& entry : m_site->RequestLog()) {
    EXPECT_FALSE(Contains(entry.query, "w0rd")) << entry.query;
    EXPECT_FALSE(Contains(entry.query, "ss%20")) << entry.query;
    if (Contains(entry.query, "pass=***")) ++masked;
  }
  EXPECT_EQ(masked, 5);  // three sign-ins, one check, one confirmation
}

// The clock stands at 12:00:00 PDT when the site starts and the auction's end is +600 seconds, so
// the title has to say 12:10:00 PDT on the same day.
TEST_F(PracticeSiteTest, item_pages_show_the_end_time_from_the_site_start) {
  StartSite();
  const SiteAnswer page = ItemPage("1000000001");
  EXPECT_EQ(page.status, 200);
  EXPECT_TRUE(Contains(page.body,
                       "<html><head><title>eBay: Brass ship clock (Item 1000000001 end time "
                       "Jul-01-26 12:10:00 PDT)</title>"))
      << page.body;
  // The second number differs from a listed item in its last digit alone, so a lookup that matches
  // loosely would be noticed.
  for (const char* unknown : {"9999999999", "1000000009"}) {
    EXPECT_TRUE(Contains(ItemPage(unknown).body, "title>Invalid Item")) << unknown;
  }
}

// What the suite reads on an item page after the end: the winner and the price, a rival's late
// bid that takes an auction from the high bidder, a listing the seller ended early.
TEST_F(PracticeSiteTest, ended_item_pages_name_the_winner_and_the_final_price) {
  StartSite(Scenario::FromJson(R"({
      "accounts": [{"user": "demo", "password": "demo-pass"}],
      "auctions": [
        {"item": "1000000001", "title": "Won clock", "end": "+600", "price": "10.00",
         "increment": "0.50"},
        {"item": "1000000002", "title": "Outbid pen", "end": "+600", "price": "20.00",
         "increment": "1.00", "competitor_max": "50.00"},
        {"item": "1000000003", "title": "Sniped lamp", "end": "+600", "price": "10.00",
         "increment": "0.50", "late_bid": {"max": "40.00", "seconds_before_end": 2}},
        {"item": "1000000004", "title": "Withdrawn mug", "end": "+600", "price": "5.00",
         "increment": "0.25", "ends_early": "+300"},
        {"item": "1000000005", "title": "Unwanted vase", "end": "+600", "price": "5.00",
         "increment": "0.25"}
      ]})"));
  // Fetches the item page anew and feeds it to the reader piece by piece. `state` is carried from
  // one piece to the next, because what the reader looks for is spread over the page. Each call
  // costs one request and shows the auction at the clock's present time.
  const auto finalState = [this](const std::string& item) {
    item_page::FinalState state;
    for (const std::string& piece : testing::SplitIntoPieces(ItemPage(item).body)) {
      item_page::ReadFinalState(piece, state);
    }
    return state;
  };
  ASSERT_TRUE(Contains(SignIn("demo", "demo-pass").body, "Welcome to eBay"));
  EXPECT_TRUE(Contains(PlaceBid("1000000001", "12.00", "demo"), "AcceptBid_HighBidder"));
  EXPECT_TRUE(Contains(PlaceBid("1000000002", "30.00", "demo"), "OutbidForm"));
  // Checked before the clock moves, so that the `ended` found later is known to come from the
  // passing of time.
  EXPECT_FALSE(finalState("1000000001").ended);

  // Now at 300 seconds, the early end of item 1000000004, while the other four auctions still run
  // to 600.
  m_clock.Advance(300s);  // the seller's early end
  EXPECT_TRUE(Contains(PlaceBid("1000000004", "6.00", "demo"), "Auction ended"));
  // Now at 590 seconds. The late bid is due 2 seconds before the end, at 598, so at this point
  // demo can still become high bidder on item 1000000003.
  m_clock.Advance(290s);  // ten seconds before the end, a sniper's bid goes in
  EXPECT_TRUE(Contains(PlaceBid("1000000003", "30.00", "demo"), "AcceptBid_HighBidder"));
  EXPECT_EQ(finalState("1000000003").winner, "");  // still live: no winner named
  // Now at 600 seconds: the late bid has gone in and the remaining auctions are over.
  m_clock.Advance(10s);

  struct Case {
    const char* item;
    bool endedEarly;
    const char* price;
    const char* winner;
  };
  // A single bid of 12.00 leaves the price at the opening 10.00. On the second item the rival tops
  // 30.00 by one increment of 1.00, giving 31.00; on the third the late bid tops 30.00 by 0.50,
  // giving 30.50, well under its maximum of 40.00. An auction that ended early or without a bid
  // yields an empty price, not its opening price.
  const Case cases[] = {
      {"1000000001", false, "10.00", "demo"},
      {"1000000002", false, "31.00", "rival_bidder"},
      {"1000000003", false, "30.50", "late_bidder"},  // the late rival outbid the sniper
      {"1000000004", true, "", ""},
      {"1000000005", false, "", ""},  // no bid: unsold
  };
  for (const Case& c : cases) {
    const item_page::FinalState state = finalState(c.item);
    EXPECT_TRUE(state.ended) << c.item;
    EXPECT_EQ(state.endedEarly, c.endedEarly) << c.item;
    EXPECT_EQ(state.price, c.price) << c.item;
    EXPECT_EQ(state.winner, c.winner) << c.item;
  }
}

// With `skip` at 1 the first matching sign-in is answered as usual and the fault applies from the
// second on. The same correct password is sent twice, so the refusal can come from nothing but the
// fault.
TEST_F(PracticeSiteTest, refuse_sign_in_fault_lets_the_first_sign_ins_through_then_refuses) {
  StartSite();
  m_site->AddFault({.kind = FaultKind::RefuseSignIn, .request = RequestKind::SignIn, .skip = 1});
  EXPECT_TRUE(Contains(SignIn("demo", "demo-pass").body, "Welcome to eBay"));
  EXPECT_TRUE(Contains(SignIn("demo", "demo-pass").body, "not valid"));
  // The log records what the bidder was told and the cause separately: a refusal by this fault has
  // its name in `fault`.
  EXPECT_EQ(m_site->RequestLog().back().outcome, "sign_in_refused");
  EXPECT_EQ(m_site->RequestLog().back().fault, "refuse_sign_in");
}

// A client with state of its own (the bidder's checks) keeps its sign-in to itself: the
// process's clients (the bid's) never send its cookie, and it never sends theirs.
TEST_F(PracticeSiteTest, client_with_private_state_shares_no_cookie_with_the_process) {
  StartSite();
  const auto environment = m_site->Environment();
  const Settings settings = Settings::FromEnvironment(EnvironmentLookup(environment));
  // Opens the address with the given client and joins the pieces until ReadPiece returns false.
  // The client is passed in because the test is about which client holds the session.
  const auto body = [](WebClient& web, const std::string& url) {
    std::string text;
    std::string piece;
    const auto answer = web.OpenUrl(url);
    while (answer->ReadPiece(piece)) text += piece;
    return text;
  };
  const std::string signIn = "https://" + Hosts().signIn +
                             "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=demo" +
                             "&pass=demo-pass";
  const std::string form = "http://" + Hosts().bid +
                           "/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=1000000001&fb=1&"
                           "co_partnerid=&maxbid=12.00";
  // The third argument asks for private state; the client on the next line leaves it out and so
  // shares its state with the process. Both exist before the first sign-in.
  const auto check = MakeWebClient(Program::Bidder, settings, true);
  const auto bid = MakeWebClient(Program::Bidder, settings);
  ASSERT_TRUE(Contains(body(*check, signIn), "Welcome to eBay"));
  EXPECT_TRUE(Contains(body(*bid, form), "Authentication Error"));
  // The client that signed in does get the form, which shows that its session was there and that
  // the error above is due to the separation.
  EXPECT_TRUE(Contains(body(*check, form), "name=\"uiid\""));
  // The other way round: the bid's sign-in does not reach a new private client either.
  ASSERT_TRUE(Contains(body(*bid, signIn), "Welcome to eBay"));
  EXPECT_TRUE(Contains(body(*bid, form), "name=\"uiid\""));
  // Created after the shared sign-in, so this also covers state handed to a private client when it
  // is made.
  const auto another = MakeWebClient(Program::Bidder, settings, true);
  EXPECT_TRUE(Contains(body(*another, form), "Authentication Error"));
}

// TestScenario sets no version text, so the first half reads the scenario's default. The second
// half removes it and starts again, and the same address answers 404.
TEST_F(PracticeSiteTest, version_file_holds_the_scenario_text_or_is_missing) {
  StartSite();
  const SiteAnswer current = Get("http://" + Hosts().version + "/version.txt");
  EXPECT_EQ(current.body, "2.3.0\n");
  Scenario missing = TestScenario();
  missing.versionFile.reset();
  StartSite(std::move(missing));
  const SiteAnswer notFound = Get("http://" + Hosts().version + "/version.txt");
  EXPECT_EQ(notFound.status, 404);
  EXPECT_TRUE(Contains(notFound.body, "404"));
}

// Asks for the same item page several times per case and compares curl's result, the HTTP status,
// the completeness of the page and the fault named in the log, request by request.
TEST_F(PracticeSiteTest, faults_spoil_the_chosen_requests) {
  struct Request {
    // What curl reports for the transfer. It is separate from the status, because a page cut off
    // halfway still had a status of 200.
    CURLcode code;
    // Zero when the connection closed before any status line came.
    long status;
    const char* loggedFault;
  };
  struct Case {
    const char* name;
    FaultRule rule;
    std::vector<Request> requests;  // item pages asked for in a row
  };
  // `skip` lets that many matching requests through and `count` limits how many are spoiled after
  // that: with both at 1 the first page is good, the second fails and the third is good again. The
  // rules for another item or another kind of request must leave this page alone and put no fault
  // in the log. The delay is logged as a fault although the page arrives whole.
  const Case cases[] = {
      {"server error once",
       {.kind = FaultKind::Http500, .request = RequestKind::ItemView, .count = 1},
       {{CURLE_OK, 500, "http_500"}, {CURLE_OK, 200, ""}}},
      {"second request only",
       {.kind = FaultKind::Http500, .request = RequestKind::ItemView, .skip = 1, .count = 1},
       {{CURLE_OK, 200, ""}, {CURLE_OK, 500, "http_500"}, {CURLE_OK, 200, ""}}},
      {"reset mid-page",
       {.kind = FaultKind::Reset, .request = RequestKind::ItemView, .count = 1},
       {{CURLE_PARTIAL_FILE, 200, "reset"}, {CURLE_OK, 200, ""}}},
      {"no answer",
       {.kind = FaultKind::NoAnswer,
        .request = RequestKind::ItemView,
        .duration = 50ms,
        .count = 1},
       {{CURLE_GOT_NOTHING, 0, "no_answer"}, {CURLE_OK, 200, ""}}},
      {"other item only",
       {.kind = FaultKind::Http500, .request = RequestKind::ItemView, .item = "1000000002"},
       {{CURLE_OK, 200, ""}}},
      {"other request kind only",
       {.kind = FaultKind::Http500, .request = RequestKind::BidForm},
       {{CURLE_OK, 200, ""}}},
      {"small delay",
       {.kind = FaultKind::Delay, .request = RequestKind::ItemView, .duration = 5ms},
       {{CURLE_OK, 200, "delay"}}},
  };
  for (const Case& c : cases) {
    StartSite();
    // Added to a site just started, so no rule of an earlier case is still waiting for a request.
    m_site->AddFault(c.rule);
    for (std::size_t i = 0; i < c.requests.size(); ++i) {
      const Request& expected = c.requests[i];
      const SiteAnswer answer = ItemPage("1000000001");
      EXPECT_EQ(answer.code, expected.code) << c.name << " request " << i;
      EXPECT_EQ(answer.status, expected.status) << c.name << " request " << i;
      // A delayed page counts as whole; an error page, a page cut off or no answer at all does
      // not.
      const bool whole = answer.code == CURLE_OK && answer.status == 200;
      // The link stands near the end of the item page, past the half that a reset sends.
      EXPECT_EQ(Contains(answer.body, "Place a bid"), whole) << c.name << " request " << i;
      EXPECT_EQ(m_site->RequestLog().back().fault, expected.loggedFault) << c.name << " " << i;
    }
  }
}

// One fault replaces the confirmation page with a given text, the other puts 1500 spaces in front
// of the bid form. Together they show that a fault on one step of a bid leaves the other step
// working.
TEST_F(PracticeSiteTest, page_and_long_line_faults_change_the_text) {
  StartSite();
  m_site->AddFault({.kind = FaultKind::Page,
                    .request = RequestKind::Confirm,
                    .text = "<p>MakeBidErrorPassword</p>\n"});
  m_site->AddFault({.kind = FaultKind::LongLines, .request = RequestKind::BidForm, .length = 1500});
  SignIn("demo", "demo-pass");
  const std::string form = BidForm("1000000001", "12.00").body;
  // Searching backwards from position 0 can match at the very start and nowhere else, so this
  // tests the beginning of the page.
  EXPECT_EQ(form.rfind(std::string(1500, ' ') + "<!DOCTYPE html>\n", 0), 0u);
  // PlaceBid still finds `uiid` in the form behind the long line; otherwise it would return the
  // form and the replaced page would not be seen.
  EXPECT_EQ(PlaceBid("1000000001", "12.00", "demo"), "<p>MakeBidErrorPassword</p>\n");
  EXPECT_EQ(m_site->FindAuction("1000000001")->highBidder, "") << "a replaced page places no bid";
}

// An answer that does not end has to be cut off by the client, either by its deadline or by its
// size limit. Each case expects the curl code of the limit that should strike first.
TEST_F(PracticeSiteTest, trickle_and_endless_faults_never_finish_the_answer) {
  struct Case {
    // Also the name of the fault as the site logs it, so it cannot be reworded freely.
    const char* name;
    FaultRule rule;
    CURLcode code;
  };
  const Case cases[] = {
      {"trickle",
       {.kind = FaultKind::Trickle, .request = RequestKind::ItemView, .duration = 20ms},
       CURLE_OPERATION_TIMEDOUT},
      {"endless",
       {.kind = FaultKind::Endless, .request = RequestKind::ItemView},
       CURLE_FILESIZE_EXCEEDED},
  };
  // 262144 bytes. The endless answer must reach this within the 300 ms deadline, or the case would
  // end with the timeout code.
  constexpr std::size_t kCap = std::size_t{256} * 1024;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartSite();
    m_site->AddFault(c.rule);
    const Settings settings = Settings::FromEnvironment(EnvironmentLookup(m_site->Environment()));
    // The suite's own web client, with a deadline short enough for a trickle to meet it soon.
    CurlWebClient web({.agentName = "KESTRIM TEST",
                       .extraCaFile = settings.caFile,
                       .connectTo = settings.connectTo,
                       .requestDeadline = 300ms,
                       .answerCap = kCap});
    // Declared outside the try block so that what arrived before the exception can still be
    // checked.
    std::string body;
    try {
      const auto answer =
          web.OpenUrl("http://" + Hosts().item + "/ws/eBayISAPI.dll?ViewItem&item=1000000001");
      std::string piece;
      while (answer->ReadPiece(piece)) body += piece;
      // Reached if reading comes to a regular end, which is the one thing neither fault may allow.
      ADD_FAILURE() << "the answer ended";
    } catch (const InternetError& error) {
      EXPECT_EQ(error.Code(), c.code) << error.Text();
    }
    EXPECT_LE(body.size(), kCap);
    EXPECT_FALSE(Contains(body, "Place a bid"));
    EXPECT_EQ(m_site->RequestLog().back().fault, c.name);
  }
}

// Passes the site's variables through the same settings reader the programs use and compares the
// result with the hosts, ports and files of this site.
TEST_F(PracticeSiteTest, environment_points_valid_settings_at_the_site) {
  StartSite();
  const auto environment = m_site->Environment();
  const Settings settings = Settings::FromEnvironment(EnvironmentLookup(environment));
  EXPECT_EQ(settings.ebayItemHost, "cgi.sandbox.test");
  EXPECT_EQ(settings.ebaySignInHost, "signin.sandbox.test");
  EXPECT_EQ(settings.ebayBidHost, "offer.sandbox.test");
  EXPECT_EQ(settings.ebayHomeAddress, "http://www.sandbox.test");
  EXPECT_EQ(settings.timeServerHost, "127.0.0.1:" + std::to_string(m_site->SntpPort()));
  EXPECT_EQ(settings.versionFileUrl, "http://www.sandbox.test/version.txt");
  EXPECT_EQ(settings.caFile, (m_scratch.Path() / kCertificateFileName).string());
  EXPECT_EQ(settings.connectTo.size(), 12u);  // six hosts, two ports each
  // An ordinary request to the configured address shows that the settings lead to the running site
  // and are not just well formed.
  EXPECT_EQ(Get(settings.ebayHomeAddress + "/").status, 200);
}

// The site runs inside the test's own process, so its end of the connection can be found among the
// process's sockets and asked for its options directly.
TEST_F(PracticeSiteTest, accepted_connections_have_nagle_switched_off) {
  StartSite();
  for (const std::string scheme : {"http", "https"}) {
    // The request comes first because it opens the connection whose local port is looked up below.
    ASSERT_EQ(Get(scheme + "://" + Hosts().item + "/").status, 200);
    const int port = scheme == "http" ? m_site->HttpPort() : m_site->HttpsPort();
    // The client's local port tells this connection apart from others on the same server port. The
    // socket belongs to the site, so it is queried here but not closed.
    const int accepted = FindConnectionSocket(port, static_cast<int>(m_client->LocalPort()));
    ASSERT_GE(accepted, 0) << scheme;
    // Starts at 0, so a 1 afterwards was written by getsockopt.
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_EQ(noDelay, 1) << scheme;
  }
}

// Asks the site's time server once; the answer's transmit time, or nothing.
std::optional<system_clock::time_point> AskTimeServer(int port) {
  const int udp = socket(AF_INET, SOCK_DGRAM, 0);
  if (udp < 0) return std::nullopt;
  sockaddr_in server{};
  server.sin_family = AF_INET;
  server.sin_port = htons(static_cast<std::uint16_t>(port));
  server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  SntpPacket request{};
  request[0] = (3 << 3) | 3;  // version 3, client
  // An hour before the start, so the time echoed by the server cannot be mistaken for the site's
  // own time.
  WriteWireField(request, kSntpTransmitAt, ToWire(NtpFromSystemTime(kStart - 1h)));
  SntpPacket answer{};
  // Bounds the wait at 5 seconds, since a lost datagram would otherwise block the test.
  pollfd wait{udp, POLLIN, 0};
  // The chain stops at the first step that fails, and the socket is closed below in either case.
  // An answer of any length other than a full packet counts as none.
  const bool answered =
      sendto(udp, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&server),
             sizeof server) == static_cast<ssize_t>(request.size()) &&
      poll(&wait, 1, 5000) == 1 &&
      recv(udp, answer.data(), answer.size(), 0) == static_cast<ssize_t>(answer.size());
  close(udp);
  // A server's answer (mode 4) that echoes the request's transmit time as its originate time.
  if (!answered || (answer[0] & 0x07) != 4 || answer[1] != 2 ||
      !std::equal(answer.begin() + 24, answer.begin() + 32, request.begin() + 40)) {
    return std::nullopt;
  }
  // Read once mode, stratum and echo have been checked, so a stray datagram does not pass as the
  // site's time.
  const std::uint64_t wire = ReadWireField(answer, kSntpTransmitAt);
  return SystemTimeFromNtp(FromWire(wire, NtpFromSystemTime(kStart)));
}

// Fractions of a second in the offset reach both the time server's answer and the site's own
// clock, which decides when an auction has ended.
TEST_F(PracticeSiteTest, site_clock_runs_ahead_by_the_offset_to_the_millisecond) {
  struct Case {
    milliseconds offset;
    DateTime siteNow;  // at the PC's kStart + 250 ms (12:00:00.250 PDT)
  };
  // The site's time is cut to whole seconds: 250 + 749 ms is 999 ms and still 12:00:00, while 250
  // + 750 ms makes 12:00:01. An offset of -250 ms lands exactly on 12:00:00, and one millisecond
  // less falls back to 11:59:59.
  const Case cases[] = {
      {.offset = 0ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 0)},
      {.offset = 100ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 0)},
      {.offset = 749ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 0)},
      {.offset = 750ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 1)},
      {.offset = 900ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 1)},
      {.offset = -250ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 0)},
      {.offset = -251ms, .siteNow = DateTime(2026, 7, 1, 11, 59, 59)},
      {.offset = 1500ms, .siteNow = DateTime(2026, 7, 1, 12, 0, 1)},
  };
  for (const Case& c : cases) {
    const std::string name = std::to_string(c.offset.count()) + " ms";
    // The previous case left the clock almost ten minutes on, and StartSite takes its start from
    // it.
    m_clock.Set(kStart);
    Scenario scenario = TestScenario();
    scenario.clockOffset = c.offset;
    scenario.auctions[0].end = 600s;
    StartSite(std::move(scenario));
    m_clock.Advance(250ms);

    const auto answered = AskTimeServer(m_site->SntpPort());
    ASSERT_TRUE(answered.has_value()) << name;
    // A wire timestamp holds the fraction of a second in binary, so most whole milliseconds are
    // slightly rounded; a microsecond allows for that and still tells neighbouring offsets apart.
    EXPECT_LE(abs(*answered - (kStart + 250ms + c.offset)), 1us) << name;
    EXPECT_EQ(m_site->RequestLog().back().outcome, "time") << name;
    EXPECT_EQ(m_site->SiteNow(), c.siteNow) << name;

    // The auction ends 600 s after the site's start second: still open one millisecond before
    // the PC reaches that instant less the offset, ended at it.
    const DateTime end = m_site->FindAuction("1000000001")->end;
    // How far into its second the site's clock stood at the start. For 1500 ms this is 500 ms; for
    // -251 ms it is 749 ms, because the start, 11:59:59.749, is rounded down to 11:59:59.
    const milliseconds sinceStartSecond =
        duration_cast<milliseconds>(kStart + c.offset - floor<seconds>(kStart + c.offset));
    // With an offset of 750 ms the end is reached when the PC shows 600 s less 750 ms after the
    // start. The clock is put one millisecond before that, the last instant at which a bid still
    // counts.
    m_clock.Set(kStart + 600s - sinceStartSecond - 1ms);
    // One millisecond short of the end, the time cut to whole seconds reads a full second less.
    EXPECT_EQ(m_site->SiteNow() + DateTimeSpan(1), end) << name;
    ASSERT_TRUE(Contains(SignIn("demo", "demo-pass").body, "Welcome to eBay"));
    EXPECT_TRUE(Contains(PlaceBid("1000000001", "12.00", "demo"), "AcceptBid_HighBidder")) << name;
    // The smallest step of this test takes the site from open to ended, so a comparison made in
    // whole PC seconds would fail for offsets with a fraction.
    m_clock.Advance(1ms);
    EXPECT_EQ(m_site->SiteNow(), end) << name;
    EXPECT_TRUE(Contains(PlaceBid("1000000001", "13.00", "demo"), "Auction ended")) << name;
  }
}

// The parts build on one another: the first page is the yardstick for the later ones, and the log
// is checked for a single connection before a second client adds its own requests.
TEST_F(PracticeSiteTest, trickled_pages_stray_cookies_and_the_connection_of_each_request) {
  StartSite();
  const std::string home = Hosts().homeAddress + "/";
  const std::string whole = Get(home).body;
  ASSERT_TRUE(Contains(whole, "</html>"));

  // A trickled page arrives whole, a few bytes at a time.
  m_site->AddFault({.kind = FaultKind::Trickle,
                    .request = RequestKind::Home,
                    .duration = 1ms,
                    .length = 64,
                    .count = 1});
  const SiteAnswer trickled = Get(home);
  EXPECT_EQ(trickled.code, CURLE_OK);
  // Comparing the full text shows that cutting the page into steps of 64 bytes loses and repeats
  // nothing.
  EXPECT_EQ(trickled.body, whole);
  EXPECT_EQ(m_site->RequestLog().back().fault, "trickle");

  // A stray cookie handed out with a page comes back with the next request.
  m_site->AddFault({.kind = FaultKind::SetCookie,
                    .request = RequestKind::Home,
                    .text = std::string(kSessionCookie) + "=stray; Domain=sandbox.test; Path=/",
                    .count = 1});
  EXPECT_EQ(Get(home).body, whole);
  // The cookie goes out with this answer, so the request itself did not carry one yet; the next
  // request does. The log's `session` says that a cookie was sent, not that it was good, since
  // "stray" came from no sign-in.
  EXPECT_FALSE(m_site->RequestLog().back().session);
  Get(home);
  EXPECT_TRUE(m_site->RequestLog().back().session);

  // Every request so far came on the client's one kept connection, and the log says so.
  for (const RequestLogEntry& entry : m_site->RequestLog()) {
    EXPECT_EQ(entry.port, m_client->LocalPort()) << entry.time;
  }

  // A page trickled one byte a minute never arrives in time; stopping the site ends it.
  m_site->AddFault({.kind = FaultKind::Trickle, .request = RequestKind::Home, .duration = 1min});
  // A client of its own with a 300 ms deadline, so the minute between bytes does not hold up the
  // test. It is created after the loop above because its connection has another port.
  SiteClient impatient(m_site->Environment(), 300);
  EXPECT_EQ(impatient.Get(home).code, CURLE_OPERATION_TIMEDOUT);
  m_site->Stop();
}

// Every answer is dated by the site's own clock, the PC's plus the scenario's offset, as a real
// site's servers date theirs: the clock that ends the auctions.
TEST_F(PracticeSiteTest, answers_are_dated_by_the_sites_clock) {
  Scenario scenario = TestScenario();
  // The half second matters: the date header holds whole seconds, so 12:01:30.5 has to appear as
  // 12:01:30.
  scenario.clockOffset = 90500ms;
  StartSite(std::move(scenario));
  const Settings settings = Settings::FromEnvironment(EnvironmentLookup(m_site->Environment()));
  const auto web = MakeWebClient(Program::Bidder, settings);
  // Takes one plain address and one item page, so that the date is checked on answers of different
  // kinds.
  for (const std::string& url :
       {"http://" + Hosts().item + "/",
        "http://" + Hosts().item + "/ws/eBayISAPI.dll?ViewItem&item=1000000001"}) {
    const auto answer = web->OpenUrl(url);
    // Exact equality is possible because the manual clock stands still between the start and the
    // answers.
    EXPECT_EQ(HttpDateInstant(answer->DateHeader()), floor<seconds>(kStart + 90500ms)) << url;
  }
}

}  // namespace
}  // namespace kestrim::sandbox
