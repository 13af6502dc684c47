// ItemLookup and the update pass through the real web page reader against the practice site
// on 127.0.0.1, with simulated PC time: the retry's 5-second wait never sleeps.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bid_entry/bid_entry_app.h"
#include "bid_entry/bid_entry_templates.h"
#include "bid_entry_harness.h"
#include "bid_list_lines.h"
#include "common/copy_file_cap.h"
#include "common/web_client_factory.h"
#include "fatal_network_message.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "site/classic/item_lookup.h"
#include "site/test_item_site.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {

using namespace std::chrono;
using testing::ScratchDir;

// 2026-06-01 12:00:00 UTC: site time 05:00:00 PDT.
const PcClock::TimePoint kStart = sys_days{year{2026} / June / 1} + hours{12};

// Three auctions for three outcomes. The first is open; the second is open with a title longer
// than 40 characters; the third has a fixed end at 04:00:00, one hour before the site time at the
// start, so it has already ended. The first two ends are durations, so tests ask the site for the
// resulting time. Item 1234567890 is left out on purpose of the list and serves as the unknown
// one.
sandbox::Scenario LookupScenario() {
  sandbox::Scenario scenario;
  scenario.accounts = {{.user = "demo", .password = "demo-pass"}};
  scenario.auctions = {
      {.item = "1000000001",
       .title = "Brass ship clock",
       .end = seconds{3600},
       .price = 1250,
       .increment = 50},
      {.item = "1000000002",
       .title = "Antique mahogany ship wheel with brass hub and ten spokes",
       .end = seconds{7200},
       .price = 4000,
       .increment = 100},
      {.item = "1000000003",
       .title = "Storm lantern",
       .end = DateTime(2026, 6, 1, 4, 0, 0),
       .price = 500,
       .increment = 25},
  };
  return scenario;
}

class PracticeSiteLookup : public testing::InScratchDir {
 protected:
  // The order matters: the site starts, its environment is taken, the settings are read from that
  // environment, and the client is made from the settings.
  PracticeSiteLookup() {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = MakeWebClient(Program::BidEntry, m_settings);
  }

  // As every program looks items up: inside the test item's wrapper.
  ItemLookupResult Lookup(const std::string& item) {
    const ItemLookupRequest request{.itemNumber = item, .maxBid = {25, 0}, .now = m_site.SiteNow()};
    return site::WithTestItem(
        request,
        ItemLookup(
            {.web = *m_web, .settings = m_settings, .folder = m_scratch.Folder(), .retry = m_retry},
            request));
  }

  // Counts requests as the site saw them, repeats included. The log is held in one local object so
  // that begin and end belong to the same list.
  int ItemViewRequests() const {
    const auto log = m_site.RequestLog();
    return static_cast<int>(std::count_if(
        log.begin(), log.end(), [](const auto& entry) { return entry.request == "item_view"; }));
  }

  ManualPcClock m_pcClock{kStart};
  sandbox::PracticeSite m_site{LookupScenario(), m_pcClock, {.workFolder = m_scratch.Path()}};
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  ui::HeadlessBackend m_backend{"KESTRIM BID ENTRY"};
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_pcClock};
};

// Each test stops its own site, which waits for the reader's idle connection to time out:
// the cases are grouped into few tests.
TEST_F(PracticeSiteLookup, listed_unknown_test_ended_and_long_titled_items) {
  const ItemLookupResult listed = Lookup("1000000001");
  EXPECT_EQ(listed.code, LookupResult::Ok);
  EXPECT_EQ(listed.statusFlag, 'V');
  EXPECT_EQ(listed.description, "Brass ship clock " + std::string(23, ' '));
  EXPECT_EQ(listed.endTime, m_site.FindAuction("1000000001")->end);
  const std::string copy = ScratchDir::ReadFile(m_scratch.File(kVerifyFileName));
  EXPECT_NE(copy.find("><title>eBay: Brass ship clock ("), std::string::npos);
  EXPECT_EQ(copy.find('\r'), std::string::npos);

  struct Case {
    const char* item;
    LookupResult result;
    char flag;
    std::string description;
  };
  const Case cases[] = {
      {"1234567890", LookupResult::NotListed, ' ', std::string(40, ' ')},
      {"9999999999", LookupResult::Ok, 'V', "***THIS IS A TEST***THIS IS A TEST******"},
      {"1000000003", LookupResult::Ended, 'V', "Storm lantern " + std::string(26, ' ')},
      {"1000000002", LookupResult::Ok, 'V', "Antique mahogany ship wheel with brass h"},
  };
  for (const Case& c : cases) {
    const ItemLookupResult found = Lookup(c.item);
    EXPECT_EQ(found.code, c.result) << c.item;
    EXPECT_EQ(found.statusFlag, c.flag) << c.item;
    EXPECT_EQ(found.description, c.description) << c.item;
  }
  EXPECT_EQ(ItemViewRequests(), 5);
  EXPECT_EQ(m_pcClock.UtcNow(), kStart) << "no retry wait";
}

TEST_F(PracticeSiteLookup, one_retry_per_run_then_the_second_failure_ends_with_status_1) {
  // The first answer breaks after its first 40 bytes: one whole line is read, then the failure.
  m_site.AddFault({.kind = sandbox::FaultKind::Reset,
                   .request = sandbox::RequestKind::ItemView,
                   .length = 40,
                   .count = 1});
  const ItemLookupResult first = Lookup("1000000001");
  EXPECT_EQ(first.code, LookupResult::Ok);
  EXPECT_EQ(first.statusFlag, 'V');
  EXPECT_TRUE(m_retry.Used());
  EXPECT_EQ(ItemViewRequests(), 2);
  EXPECT_GE(m_pcClock.UtcNow() - kStart, seconds{5});
  EXPECT_LT(m_pcClock.UtcNow() - kStart, seconds{7});
  // verify.data holds the pieces of both attempts.
  const std::string copy = ScratchDir::ReadFile(m_scratch.File(kVerifyFileName));
  const std::string firstLine = copy.substr(0, copy.find('\n') + 1);
  ASSERT_FALSE(firstLine.empty());
  EXPECT_EQ(copy.find(firstLine, 1), firstLine.size()) << copy;
  EXPECT_NE(copy.find("Brass ship clock ("), std::string::npos);
  EXPECT_TRUE(m_backend.MessageBoxes().empty());

  // From now on the site reads every item request and closes without an answer. Every one:
  // libcurl itself repeats a request once when a reused connection closes unanswered.
  m_site.AddFault({.kind = sandbox::FaultKind::NoAnswer,
                   .request = sandbox::RequestKind::ItemView,
                   .duration = milliseconds{20}});
  const std::string text = testing::FatalNetworkMessage([&] { Lookup("1000000002"); });
  EXPECT_TRUE(text.starts_with("Ebay server error - ") && text.size() > 20) << text;
  EXPECT_GE(ItemViewRequests(), 3);
}

TEST_F(PracticeSiteLookup, trickling_or_endless_page_fails_within_the_deadline_and_the_cap) {
  // Short, so that a trickle meets it soon; the endless page meets the 4 MiB answer cap.
  m_settings.requestDeadline = milliseconds{300};
  m_web = MakeWebClient(Program::BidEntry, m_settings);
  const sandbox::FaultKind faults[] = {sandbox::FaultKind::Trickle, sandbox::FaultKind::Endless};
  for (const sandbox::FaultKind fault : faults) {
    SCOPED_TRACE(sandbox::FaultKindName(fault));
    m_site.AddFault({.kind = fault,
                     .request = sandbox::RequestKind::ItemView,
                     .item = "1000000001",
                     .duration = milliseconds{100}});
    m_retry.Clear();
    // Both attempts failed: the second failure is fatal.
    EXPECT_TRUE(testing::FatalNetworkMessage([&] {
                  Lookup("1000000001");
                }).starts_with("Ebay server error - "));
    EXPECT_LE(ScratchDir::SizeOrZero(m_scratch.File(kVerifyFileName)), kCopyFileCap);
  }
}

TEST_F(PracticeSiteLookup, update_pass_saves_verified_rows_from_the_site) {
  testing::FakeSiteClock siteTime(m_pcClock);
  siteTime.fixed = m_site.SiteNow();
  RecordingLauncher launcher;
  const BidEntryContext context{.services = {.windows = m_backend,
                                             .launcher = launcher,
                                             .web = *m_web,
                                             .exit = m_exit,
                                             .settings = m_settings,
                                             .folder = m_scratch.Folder(),
                                             .pc = m_pcClock},
                                .siteClock = siteTime};
  m_backend.OnNextModal([](ui::HeadlessWindow& w) {
    w.Type(1010, "1000000001");
    w.Type(1013, "30");
    w.Type(1012, "9999999999");
    w.Type(1014, "1.00");
    w.ClearText(1037);
    w.Type(1037, "8");
    w.PressEnter();
    EXPECT_EQ(w.Text(1043), " ");
    w.Click(bid_entry::kMenuId);
  });
  CBidEntryApp app(context);
  app.Run();

  const DateTime end = m_site.FindAuction("1000000001")->end;
  const std::string endFields = std::to_string(end.Year()) + "^" + std::to_string(end.Month()) +
                                "^" + std::to_string(end.Day()) + "^" + std::to_string(end.Hour()) +
                                "^" + std::to_string(end.Minute()) + "^" +
                                std::to_string(end.Second()) + "^";
  EXPECT_EQ(
      testing::BidFile(m_scratch),
      testing::BidFileText(
          {"1000000001" + testing::Padded40("Brass ship clock ") + "V^30^0^" + endFields + "8^",
           "9999999999***THIS IS A TEST***THIS IS A TEST******V^1^0^2029^9^9^9^9^9^8^",
           testing::LongBlankLine(), testing::LongBlankLine(), testing::LongBlankLine()}));
  EXPECT_EQ(launcher.started, std::vector<Program>{Program::Menu});
}

}  // namespace
}  // namespace kestrim
