// PlaceBid through the real web page reader against the practice site on loopback: every
// result code reached by a real page flow, the site's request log showing the four requests as
// sent, and the retry on a real broken transfer.

#if KESTRIM_HAVE_SANDBOX

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "bidder/attempt_history.h"
#include "bidder/connection_warm_up.h"
#include "common/copy_file_cap.h"
#include "common/network_retry.h"
#include "common/web_client_factory.h"
#include "fatal_network_message.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"
#include "platform/program_exit.h"
#include "practice_site.h"
#include "scratch_dir.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"
#include "site/classic/place_bid_requests.h"
#include "throwing_exit.h"

namespace kestrim::testing {
namespace {
using namespace std::chrono_literals;
using sandbox::FaultKind;
using sandbox::FaultRule;
using sandbox::RequestKind;
using sandbox::RequestLogEntry;

// A user ID and a password that change the meaning of a query when appended raw.
constexpr const char* kUser = "jo e&1";
constexpr const char* kPassword = "p&w=#d x";
constexpr const char* kOpenItem = "1000000001";
constexpr const char* kRivalItem = "1000000002";  // a rival holds it with a maximum of 30.00
constexpr const char* kEndedItem = "1000000003";

// Each site gets host names of its own, outside the domains other tests' sites play, so that
// the session cookies that the process keeps from one site never reach another.
sandbox::Scenario PracticeScenario() {
  static int sites = 0;
  const std::string domain = "site" + std::to_string(++sites) + ".placebid.test";
  sandbox::Scenario scenario;
  scenario.hosts = sandbox::SiteHosts{.item = "cgi." + domain,
                                      .signIn = "signin." + domain,
                                      .bid = "offer." + domain,
                                      .homeAddress = "http://www." + domain,
                                      .version = "www." + domain,
                                      .cookieDomain = domain};
  scenario.accounts = {{kUser, kPassword}, {"other", "other-pass"}};
  scenario.auctions = {
      {.item = kOpenItem, .title = "Brass ship clock", .end = 600s, .price = 1000, .increment = 50},
      {.item = kRivalItem,
       .title = "Walnut writing box",
       .end = 600s,
       .price = 1000,
       .increment = 50,
       .competitorMax = 3000},
      {.item = kEndedItem, .title = "Tin soldier", .end = -60s, .price = 1000, .increment = 50},
  };
  return scenario;
}

// One practice site and the bidder's side of it: the real web client set up from the
// variables the site gives, the retry, a headless message box and a throwing program end. The
// site's certificate and the copies of the answers go into `folder`.
class PracticeSiteBidder {
 public:
  PracticeSiteBidder(PcClock& clock, const DataFolder& folder,
                     std::chrono::seconds idleLimit = sandbox::kDefaultIdleLimit)
      : m_clock(clock),
        m_folder(folder),
        m_site(PracticeScenario(), clock,
               {.workFolder = folder.Path(), .writeLogFile = false, .idleLimit = idleLimit}) {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::Bidder, m_settings);
  }

  int Place(const std::string& item, const std::string& maxBid, const std::string& userId = kUser,
            const std::string& password = kPassword, SiteRequestRecorder* recorder = nullptr) {
    PlaceBidContext context{*m_web, m_settings, m_folder, m_retry, recorder, m_budgetEnd, &m_clock};
    return PlaceBid(context, userId, password, item, maxBid);
  }

  // Requests from now on end after `deadline` at the latest.
  void UseDeadline(std::chrono::milliseconds deadline) {
    m_settings.requestDeadline = deadline;
    m_web = MakeWebClient(Program::Bidder, m_settings);
  }

  // The placement ends by `end` on the bidder's clock.
  void UseBudget(BootInstant end) { m_budgetEnd = end; }

  sandbox::PracticeSite& Site() { return m_site; }
  WebClient& Web() { return *m_web; }
  const Settings& GetSettings() const { return m_settings; }
  ui::HeadlessBackend& Windows() { return m_windows; }
  NetworkRetry& Retry() { return m_retry; }

 private:
  PcClock& m_clock;
  const DataFolder& m_folder;
  sandbox::PracticeSite m_site;
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  ui::HeadlessBackend m_windows;
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_clock};
  BootInstant m_budgetEnd = BootInstant::max();
};

std::vector<std::string> Kinds(const std::vector<RequestLogEntry>& log) {
  std::vector<std::string> kinds;
  kinds.reserve(log.size());
  for (const RequestLogEntry& entry : log) kinds.push_back(entry.request);
  return kinds;
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// The value of `name="NAME" value="..."` in a page.
std::string FormValueIn(const std::string& page, const std::string& name) {
  const std::string field = "name=\"" + name + "\" value=\"";
  const std::size_t start = page.find(field);
  if (start == std::string::npos) return "<none>";
  const std::size_t from = start + field.size();
  return page.substr(from, page.find('"', from) - from);
}

class PlaceBidPracticeSiteTest : public InScratchDir {
 protected:
  ManualPcClock m_clock{std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} +
                        std::chrono::hours{18}};
};

const std::vector<std::string> kFourRequests = {"sign_in_page", "sign_in", "bid_form", "confirm"};
const std::vector<std::string> kThroughTheForm = {"sign_in_page", "sign_in", "bid_form"};

TEST_F(PlaceBidPracticeSiteTest, every_result_code_through_real_page_flows) {
  struct Case {
    const char* name;
    std::string item = kOpenItem;
    std::string maxBid = "25.00";
    std::string password = kPassword;
    std::vector<FaultRule> faults;
    int result;
    std::vector<std::string> requests;
    std::string lastOutcome;  // the site's own account of the last request
  };
  const Case cases[] = {
      {.name = "high bidder",
       .result = kBidHighBidder,
       .requests = kFourRequests,
       .lastOutcome = "high_bidder"},
      {.name = "placed at the bid form",
       .faults = {{.kind = FaultKind::Page,
                   .request = RequestKind::BidForm,
                   .text = "<html><title>Bid Confirmation</title></html>\n"}},
       .result = kBidPlacedAtForm,
       .requests = kThroughTheForm},
      {.name = "outbid by the rival's higher maximum",
       .item = kRivalItem,
       .maxBid = "20.00",
       .result = kBidOutbid,
       .requests = kFourRequests,
       .lastOutcome = "outbid"},
      {.name = "sign-in refused",
       .password = "not-the-password",
       .result = kBidSignInRefused,
       .requests = {"sign_in_page", "sign_in"},
       .lastOutcome = "sign_in_refused"},
      {.name = "auction ended",
       .item = kEndedItem,
       .result = kBidAuctionEnded,
       .requests = kThroughTheForm,
       .lastOutcome = "auction_ended"},
      {.name = "no session cookie: the sign-in answer without markers counts as signed in",
       .faults = {{.kind = FaultKind::Http500, .request = RequestKind::SignIn}},
       .result = kBidAuthenticationError,
       .requests = kThroughTheForm,
       .lastOutcome = "authentication_error"},
      {.name = "maximum bid that is no amount",
       .maxBid = "12,50",
       .result = kBidParseError,
       .requests = kThroughTheForm},
      {.name = "form values cut by the piece boundary are not sent",
       .faults = {{.kind = FaultKind::LongLines, .request = RequestKind::BidForm, .length = 981}},
       .result = kBidParseError,
       .requests = kThroughTheForm,
       .lastOutcome = "bid_form"},
      {.name = "password error on the confirmation",
       .faults = {{.kind = FaultKind::Page,
                   .request = RequestKind::Confirm,
                   .text = "<p class=\"MakeBidErrorPassword\">Your password is not valid</p>\n"}},
       .result = kBidPasswordError,
       .requests = kFourRequests},
      {.name = "below the minimum bid",
       .maxBid = "5.00",
       .result = kBidBelowMinimum,
       .requests = kThroughTheForm,
       .lastOutcome = "below_minimum"},
      {.name = "server error page on the confirmation gives no verdict",
       .faults = {{.kind = FaultKind::Http500, .request = RequestKind::Confirm}},
       .result = kBidNoVerdict,
       .requests = kFourRequests,
       .lastOutcome = "not_processed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
    for (const FaultRule& fault : c.faults) bidder.Site().AddFault(fault);

    EXPECT_EQ(bidder.Place(c.item, c.maxBid, kUser, c.password), c.result);

    const auto log = bidder.Site().RequestLog();
    EXPECT_EQ(Kinds(log), c.requests);
    if (!c.lastOutcome.empty() && !log.empty()) {
      EXPECT_EQ(log.back().outcome, c.lastOutcome);
    }
    EXPECT_FALSE(bidder.Retry().Used());
  }
}

TEST_F(PlaceBidPracticeSiteTest, user_id_error_when_the_session_belongs_to_another_user) {
  PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
  ASSERT_EQ(bidder.Place(kOpenItem, "25.00"), kBidHighBidder);
  // The next sign-in gets a page without markers, which counts as signed in: the bid goes on
  // with the first user's session cookie and names the other user.
  bidder.Site().AddFault({.kind = FaultKind::Http500, .request = RequestKind::SignIn});
  EXPECT_EQ(bidder.Place(kOpenItem, "26.00", "other", "other-pass"), kBidUserIdError);
  const auto log = bidder.Site().RequestLog();
  ASSERT_EQ(log.size(), 8u);
  EXPECT_TRUE(log[6].session);
  EXPECT_EQ(log[7].outcome, "user_mismatch");
}

TEST_F(PlaceBidPracticeSiteTest, site_log_shows_the_four_requests_as_sent) {
  PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
  ASSERT_EQ(bidder.Place(kOpenItem, "25.00"), kBidHighBidder);
  const std::string domain = bidder.GetSettings().ebayHomeAddress.substr(11);  // "http://www."

  const auto log = bidder.Site().RequestLog();
  ASSERT_EQ(log.size(), 4u);
  struct Expected {
    const char* scheme;
    std::string host;
    std::string path;
    std::string query;
    bool session;
  };
  const Expected expected[] = {
      {"http", "signin." + domain, "/ws2/eBayISAPI.dll",
       "SignIn&ssPageName=h:h:sin:US&ru=http%3A//www." + domain, false},
      // The site masks the password in its log; that the sign-in succeeded shows it arrived
      // whole, "&", "=", "#" and blank included.
      {"https", "signin." + domain, "/ws/eBayISAPI.dll",
       "MfcISAPICommand=SignInWelcome&siteid=0&co_partnerId=2&UsingSSL=1&ru=http%3A%2F%2Fwww." +
           domain +
           "&pp=&pa1=&pa2=&pa3=&i1=-1&pageType=-1&rtmData=A01%3DAAAAACVBAAAAAAAAAAB%3BM01%3DA"
           "%3BPS%3DT.0&userid=jo%20e%261&pass=***",
       false},
      {"http", "offer." + domain, "/ws/eBayISAPI.dll",
       "MfcISAPICommand=MakeBid&item=1000000001&fb=1&co_partnerid=&maxbid=25.00", true},
  };
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(log[i].request);
    EXPECT_EQ(log[i].scheme, expected[i].scheme);
    EXPECT_EQ(log[i].method, "GET");
    EXPECT_EQ(log[i].host, expected[i].host);
    EXPECT_EQ(log[i].path, expected[i].path);
    EXPECT_EQ(log[i].query, expected[i].query);
    EXPECT_EQ(log[i].session, expected[i].session);
  }
  EXPECT_EQ(log[1].outcome, "signed_in");

  // The confirmation sends back the three values of the form page that was read (the site
  // masks the pass value in its log as well; the site accepting the bid shows it came back).
  const std::string form = ScratchDir::ReadFile(m_scratch.File("1000000001C"));
  EXPECT_EQ(log[3].scheme, "http");
  EXPECT_EQ(log[3].host, "offer." + domain);
  EXPECT_EQ(log[3].query, "uiid=" + FormValueIn(form, "uiid") +
                              "&MfcISAPICommand=MakeBid&item=1000000001&maxbid=25.00&quant=1"
                              "&key=" +
                              FormValueIn(form, "key") +
                              "&javascriptenabled=1&pass=***&user=jo%20e%261&mode=1");
  EXPECT_TRUE(log[3].session);
  EXPECT_EQ(log[3].outcome, "high_bidder");

  for (const char letter : {'A', 'B', 'C', 'D'}) {
    const std::string copy = ScratchDir::ReadFile(m_scratch.File(std::string(kOpenItem) + letter));
    EXPECT_FALSE(copy.empty()) << letter;
    EXPECT_EQ(copy.find(kPassword), std::string::npos) << letter;
    EXPECT_EQ(copy.find("sandbox_session"), std::string::npos) << letter;
  }
  const auto auction = bidder.Site().FindAuction(kOpenItem);
  ASSERT_TRUE(auction.has_value());
  EXPECT_EQ(auction->highBidder, kUser);
}

// "2026-12-24T18:29:58.123Z" of the site's request log.
std::chrono::system_clock::time_point LogTime(const std::string& stamp) {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millis = 0;
  EXPECT_EQ(std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &year, &month, &day, &hour, &minute,
                        &second, &millis),
            7)
      << stamp;
  return DateTime(year, month, day, hour, minute, second).Civil() +
         std::chrono::milliseconds{millis};
}

// "Mon, 15 Jun 2026 18:00:03 GMT" as a time.
std::optional<std::chrono::system_clock::time_point> HttpDateTime(const std::string& date) {
  static const std::string kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
  char weekday[4] = {}, month[4] = {};
  int day = 0, year = 0, hour = 0, minute = 0, second = 0;
  if (std::sscanf(date.c_str(), "%3s, %d %3s %d %d:%d:%d GMT", weekday, &day, month, &year, &hour,
                  &minute, &second) != 7 ||
      kMonths.find(month) == std::string::npos) {
    return std::nullopt;
  }
  const int monthNumber = static_cast<int>(kMonths.find(month) / 3) + 1;
  return DateTime(year, monthNumber, day, hour, minute, second).Civil();
}

// One name=value field of a history line.
std::string HistoryField(const std::string& line, const std::string& name) {
  const std::size_t start = line.find("\t" + name + "=");
  if (start == std::string::npos) return "<none>";
  const std::size_t from = start + name.size() + 2;
  return line.substr(from, line.find_first_of("\t\n", from) - from);
}

TEST_F(PlaceBidPracticeSiteTest, history_line_of_a_real_attempt_agrees_with_the_site_log) {
  // The real clock on both sides: the bidder's times and the site's stamps are taken as the
  // requests really go and come, so each stamp must fall between its sending and answer.
  SystemPcClock clock;
  PracticeSiteBidder bidder(clock, m_scratch.Folder());
  bidder::AttemptRecord record{.item = kOpenItem, .planned = DateTime(2026, 6, 15, 11, 0, 43)};
  bidder::RequestTimesRecorder recorder(clock, record.requests);
  const int result = bidder.Place(kOpenItem, "25.00", kUser, kPassword, &recorder);
  ASSERT_EQ(result, kBidHighBidder);
  record.outcome = *bidder::OutcomeMessage(result, kOpenItem);
  ASSERT_TRUE(bidder::AppendHistoryLine(bidder::HistoryLine(record),
                                        m_scratch.File(bidder::kHistoryFileName)));

  const std::string line = ScratchDir::ReadFile(m_scratch.File(bidder::kHistoryFileName));
  const auto log = bidder.Site().RequestLog();
  ASSERT_EQ(Kinds(log), kFourRequests);
  EXPECT_TRUE(line.starts_with("item=1000000001\tplanned=2026-06-15 11:00:43.000\t")) << line;
  const char* steps[] = {"A", "B", "C", "D"};
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(log[i].request);
    const std::string step = steps[i];
    const std::string sent = HistoryField(line, step + ".sent");
    const std::string answered = HistoryField(line, step + ".answered");
    const std::string siteStamp = bidder::SiteTimeText(LogTime(log[i].time));
    // Same fixed-width form: text order is time order.
    EXPECT_LE(sent, siteStamp);
    EXPECT_LE(siteStamp, answered);
    if (i > 0) {
      EXPECT_LE(HistoryField(line, std::string(steps[i - 1]) + ".answered"), sent);
    }

    // The site's Date header, in whole seconds, between the request's sending and its answer.
    const std::string date = HistoryField(line, step + ".date");
    const auto dated = HttpDateTime(date);
    ASSERT_TRUE(dated.has_value()) << date;
    ASSERT_TRUE(record.requests[i].sent && record.requests[i].answered);
    EXPECT_LE(std::chrono::floor<std::chrono::seconds>(*record.requests[i].sent), *dated);
    EXPECT_LE(*dated, *record.requests[i].answered);
  }
  EXPECT_EQ(HistoryField(line, "outcome"), "SUCCESSFUL BID ON ITEM 1000000001");
  EXPECT_EQ(line.find(kPassword), std::string::npos);
  EXPECT_EQ(line.find("sandbox_session"), std::string::npos);
}

TEST_F(PlaceBidPracticeSiteTest, broken_transfer_is_repeated_once_after_five_seconds) {
  PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
  // The confirmation is cut off after 60 bytes; the site has taken the bid, and the repeat
  // confirms the same form again.
  bidder.Site().AddFault(
      {.kind = FaultKind::Reset, .request = RequestKind::Confirm, .length = 60, .count = 1});
  const auto before = m_clock.UtcNow();
  EXPECT_EQ(bidder.Place(kOpenItem, "25.00"), kBidHighBidder);
  EXPECT_EQ(m_clock.UtcNow() - before, 5s);
  EXPECT_TRUE(bidder.Retry().Used());
  EXPECT_TRUE(bidder.Windows().MessageBoxes().empty());

  const auto log = bidder.Site().RequestLog();
  EXPECT_EQ(Kinds(log), (std::vector<std::string>{"sign_in_page", "sign_in", "bid_form", "confirm",
                                                  "confirm"}));
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log[4].query, log[3].query);
  const std::string copy = ScratchDir::ReadFile(m_scratch.File(std::string(kOpenItem) + "D"));
  EXPECT_EQ(Count(copy, "<!DOCTYPE html>"), 2u);  // both attempts
  EXPECT_EQ(Count(copy, "AcceptBid_HighBidder"), 1u);
}

TEST_F(PlaceBidPracticeSiteTest, second_broken_transfer_ends_the_program_with_status_1) {
  PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
  bidder.Site().AddFault({.kind = FaultKind::Reset, .request = RequestKind::BidForm, .count = 2});
  const std::string message = FatalNetworkMessage([&] { bidder.Place(kOpenItem, "25.00"); });
  EXPECT_TRUE(message.starts_with("Ebay server error - ")) << message;
  EXPECT_GT(message.size(), std::string("Ebay server error - ").size());
  EXPECT_EQ(Kinds(bidder.Site().RequestLog()),
            (std::vector<std::string>{"sign_in_page", "sign_in", "bid_form", "bid_form"}));
}

// The warm-up ahead of a bid opens the placement's three connections (sign-in host over HTTP
// and HTTPS, bid host), and the placement then sends its four requests on them. Whatever the
// site's root pages do, the placement is the same four requests; a cookie that a root page
// hands out never reaches it; and a warm-up held by roots that never answer is abandoned at
// once (its deadline is an hour away) and the placement opens connections of its own.
TEST_F(PlaceBidPracticeSiteTest, warm_up_opens_the_placements_connections_and_never_holds_it) {
  struct Case {
    const char* name;
    std::optional<FaultRule> rootFault;  // on the three root pages (request kind "other")
    bool answered;                       // the warm-up's requests get their answers
  };
  const Case cases[] = {
      {.name = "root pages answer", .rootFault = std::nullopt, .answered = true},
      {.name = "root pages hand out a session cookie",
       .rootFault = FaultRule{.kind = FaultKind::SetCookie,
                              .request = RequestKind::Other,
                              .text = std::string(sandbox::kSessionCookie) + "=stray; Path=/"},
       .answered = true},
      {.name = "root pages trickle",
       .rootFault = FaultRule{.kind = FaultKind::Trickle,
                              .request = RequestKind::Other,
                              .duration = std::chrono::minutes{1},
                              .length = 1},
       .answered = true},
      {.name = "root pages never answer",
       .rootFault = FaultRule{.kind = FaultKind::NoAnswer, .request = RequestKind::Other},
       .answered = false},
  };
  using std::chrono::steady_clock;
  for (const Case& c : cases) {
    PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
    if (c.rootFault) bidder.Site().AddFault(*c.rootFault);
    const auto rootRequests = [&bidder] {
      std::vector<RequestLogEntry> roots;
      for (const RequestLogEntry& entry : bidder.Site().RequestLog()) {
        if (entry.request == "other") roots.push_back(entry);
      }
      return roots;
    };

    bidder::ConnectionWarmUp warmUp(bidder.Web(), m_clock);
    warmUp.Start(PlacementConnectionUrls(bidder.GetSettings()),
                 m_clock.BootNow() + std::chrono::hours{1});
    // Wait for the site to have the three requests and, when it answers them, for the warm-up
    // to have taken the answers in.
    const auto waitLimit = steady_clock::now() + std::chrono::seconds{60};
    while (steady_clock::now() < waitLimit &&
           (rootRequests().size() < 3 || (c.answered && !warmUp.Done()))) {
      std::this_thread::sleep_for(std::chrono::milliseconds{5});
    }
    const std::vector<RequestLogEntry> roots = rootRequests();
    ASSERT_EQ(roots.size(), 3u) << c.name;
    EXPECT_EQ(warmUp.Done(), c.answered) << c.name;
    for (const RequestLogEntry& root : roots) {
      EXPECT_EQ(root.method, "HEAD") << c.name;
      EXPECT_EQ(root.path, "/") << c.name;
      EXPECT_FALSE(root.session) << c.name;
    }
    warmUp.Abandon();  // at the fire instant

    EXPECT_EQ(bidder.Place(kOpenItem, "25.00"), kBidHighBidder) << c.name;
    std::vector<RequestLogEntry> placement;
    for (const RequestLogEntry& entry : bidder.Site().RequestLog()) {
      if (entry.request != "other") placement.push_back(entry);
    }
    EXPECT_EQ(Kinds(placement), kFourRequests) << c.name;
    ASSERT_EQ(placement.size(), 4u) << c.name;
    const std::vector<std::string> schemes = {"http", "https", "http", "http"};
    for (std::size_t i = 0; i < placement.size(); ++i) {
      EXPECT_EQ(placement[i].scheme, schemes[i]) << c.name << " " << i;
      EXPECT_EQ(placement[i].method, "GET") << c.name << " " << i;
    }
    // The session comes from the sign-in alone, never from a root page's cookie.
    EXPECT_FALSE(placement[0].session) << c.name;
    EXPECT_TRUE(placement[2].session) << c.name;
    EXPECT_TRUE(placement[3].session) << c.name;

    std::set<int> rootPorts;
    for (const RequestLogEntry& root : roots) rootPorts.insert(root.port);
    std::set<int> placementPorts;
    for (const RequestLogEntry& entry : placement) placementPorts.insert(entry.port);
    EXPECT_EQ(rootPorts.size(), 3u) << c.name;
    EXPECT_EQ(placementPorts.size(), 3u) << c.name << ": form and confirmation share one";
    for (const RequestLogEntry& entry : placement) {
      EXPECT_EQ(rootPorts.count(entry.port), c.answered ? 1u : 0u)
          << c.name << ": " << entry.request << " on a " << (c.answered ? "new" : "held")
          << " connection";
    }
  }
}

TEST_F(PlaceBidPracticeSiteTest, trickling_or_endless_answer_at_any_step_fails_within_the_caps) {
  struct Step {
    RequestKind request;
    char copyLetter;
  };
  const Step steps[] = {{RequestKind::SignInPage, 'A'},
                        {RequestKind::SignIn, 'B'},
                        {RequestKind::BidForm, 'C'},
                        {RequestKind::Confirm, 'D'}};
  for (const FaultKind fault : {FaultKind::Trickle, FaultKind::Endless}) {
    for (const Step& step : steps) {
      SCOPED_TRACE(std::string(sandbox::FaultKindName(fault)) + " " + step.copyLetter);
      PracticeSiteBidder bidder(m_clock, m_scratch.Folder());
      // Short, so that a trickle meets it soon; an endless answer meets the 4 MiB answer cap.
      bidder.UseDeadline(300ms);
      // Long filler lines: fewer pieces to read before the cap, so the test stays quick.
      bidder.Site().AddFault({.kind = fault,
                              .request = step.request,
                              .duration = 100ms,
                              .length = fault == FaultKind::Endless ? 1000u : 1u});
      EXPECT_TRUE(FatalNetworkMessage([&] {
                    bidder.Place(kOpenItem, "25.00");
                  }).starts_with("Ebay server error - "));
      EXPECT_LE(ScratchDir::SizeOrZero(m_scratch.File(std::string(kOpenItem) + step.copyLetter)),
                kCopyFileCap);
    }
  }
}

TEST_F(PlaceBidPracticeSiteTest, placement_past_its_budget_ends_without_verdict_or_retry) {
  // The trickle takes real time, so the budget is on the real clock.
  SystemPcClock realClock;
  PracticeSiteBidder bidder(realClock, m_scratch.Folder());
  // The request deadline stays at its 30 s default: only the budget can end this trickle soon.
  bidder.Site().AddFault(
      {.kind = FaultKind::Trickle, .request = RequestKind::BidForm, .duration = 20ms});
  // Long enough for the sign-in on a loaded machine, far too short for the trickled form.
  bidder.UseBudget(realClock.BootNow() + 3s);
  EXPECT_EQ(bidder.Place(kOpenItem, "25.00"), kBidNoVerdict);
  EXPECT_FALSE(bidder.Retry().Used());
  EXPECT_TRUE(bidder.Windows().MessageBoxes().empty());
  EXPECT_EQ(Kinds(bidder.Site().RequestLog()), kThroughTheForm);
  EXPECT_EQ(bidder.Site().FindAuction(kOpenItem)->highBidder, "");
}

// A site that closes connections left idle for a second, and a gap of two and a half seconds
// between the warm-up and the placement: connections that were only opened are gone by then,
// and the placement opens new ones; connections kept warm carry all four requests.
TEST_F(PlaceBidPracticeSiteTest, kept_warm_connections_carry_the_placement_past_the_idle_limit) {
  struct Case {
    bidder::WarmUpKind kind;
    bool placementOnWarmConnections;
  };
  const Case cases[] = {
      {.kind = bidder::WarmUpKind::Open, .placementOnWarmConnections = false},
      {.kind = bidder::WarmUpKind::KeepWarm, .placementOnWarmConnections = true},
  };
  using std::chrono::steady_clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.placementOnWarmConnections ? "kept warm" : "only opened");
    PracticeSiteBidder bidder(m_clock, m_scratch.Folder(), std::chrono::seconds{1});
    bidder::ConnectionWarmUp warmUp(bidder.Web(), m_clock);
    const auto deadline = steady_clock::now() + 2500ms;
    warmUp.Start(PlacementConnectionUrls(bidder.GetSettings()), m_clock.BootNow() + 2500ms, c.kind);
    // The gap itself is what is waited for: the idle limit is the site's, on its real clock.
    while (steady_clock::now() < deadline) std::this_thread::sleep_for(10ms);
    warmUp.Abandon();  // at the fire instant

    EXPECT_EQ(bidder.Place(kOpenItem, "25.00"), kBidHighBidder);
    std::set<int> warmPorts;
    std::vector<int> placementPorts;
    for (const RequestLogEntry& entry : bidder.Site().RequestLog()) {
      if (entry.request == "other") {
        EXPECT_EQ(entry.method, "HEAD");
        warmPorts.insert(entry.port);
      } else {
        placementPorts.push_back(entry.port);
      }
    }
    ASSERT_EQ(placementPorts.size(), 4u);
    for (const int port : placementPorts) {
      EXPECT_EQ(warmPorts.contains(port), c.placementOnWarmConnections) << port;
    }
  }
}

}  // namespace
}  // namespace kestrim::testing

#endif  // KESTRIM_HAVE_SANDBOX
