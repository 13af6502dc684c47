// The bidder from end to end against the practice site, in simulated time: the real web
// client, site clock and placement talk to the site on loopback while the test moves the one
// clock that both sides read.

#ifdef KESTRIM_HAVE_SANDBOX

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

#include "bidder/bidder_dlg.h"
#include "bidder/bidder_templates.h"
#include "common/web_client_factory.h"
#include "platform/dialog/headless_backend.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "sandbox/practice_site.h"
#include "scratch_dir.h"
#include "site/folder_site.h"
#include "throwing_exit.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;

sandbox::Scenario ThreeAuctions() {
  sandbox::Scenario scenario;
  scenario.accounts = {{.user = "demo", .password = "p&ss word"}};
  scenario.auctions = {
      {.item = "1000000001",
       .title = "Brass ship's clock",
       .end = seconds{420},
       .price = 1250,
       .increment = 50},
      {.item = "1000000002",
       .title = "Walnut writing slope",
       .end = seconds{300},
       .price = 2000,
       .increment = 100,
       .competitorMax = 9000},
      {.item = "1000000003",
       .title = "Signed first edition",
       .end = seconds{540},
       .price = 500,
       .increment = 50},
  };
  return scenario;
}

class BidderAgainstPracticeSite : public testing::InScratchDir {
 protected:
  BidderAgainstPracticeSite() {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    // The result checks ask the site too (classic pages, a web client of their own); the
    // check ahead of each bid is tried elsewhere.
    m_settings.preBidCheckLead = seconds{0};
    m_web = MakeWebClient(Program::Bidder, m_settings);
    m_siteClock = std::make_unique<SiteClock>(*m_web, m_pc, m_settings);
    m_context = std::make_unique<BidderContext>(
        BidderContext{{m_windows, m_launcher, *m_web, m_exit, m_settings, m_scratch.Folder(), m_pc},
                      *m_siteClock,
                      m_power});
    m_auctionSite = site::MakeAuctionSite({.web = *m_web,
                                           .settings = m_settings,
                                           .folder = m_scratch.Folder(),
                                           .pc = m_pc,
                                           .retry = m_retry});
    m_context->site = m_auctionSite.get();
    m_windows.UseClock(m_pc);
  }

  BidSlot RowFor(const std::string& item, int dollars, int leadTime) {
    // The test item is no auction of the site; the bidder gives it its own end time.
    const sandbox::Auction auction = m_site.FindAuction(item).value_or(
        sandbox::Auction{.item = item, .title = "TEST", .end = DateTime(2029, 9, 9, 9, 9, 9)});
    BidSlot slot;
    slot.itemNumber = item;
    slot.statusFlag = 'V';
    slot.description = (auction.title + std::string(40, ' ')).substr(0, 40);
    slot.maxBidDollars = dollars;
    slot.end = auction.end;
    slot.leadTime = leadTime;
    return slot;
  }

  // Runs the window in simulated time until `done` holds, moving the clock to each timer.
  template <typename Done>
  bool RunUntil(ui::HeadlessWindow& w, Done done, seconds limit) {
    const auto end = m_pc.MonotonicNow() + limit;
    for (;;) {
      w.RunTimers();
      if (done()) return true;
      // A check runs on a thread of its own, in real time: simulated time waits for it.
      const auto waitLimit = steady_clock::now() + seconds{10};
      while (m_checks != nullptr && m_checks->Running() && steady_clock::now() < waitLimit) {
        std::this_thread::sleep_for(milliseconds{1});
      }
      const auto next = w.NextTimerDue();
      if (!next || *next > end || w.Ended()) return false;
      if (*next > m_pc.MonotonicNow()) m_pc.Advance(*next - m_pc.MonotonicNow());
    }
  }

  std::vector<sandbox::RequestLogEntry> Confirmations() {
    std::vector<sandbox::RequestLogEntry> found;
    for (const auto& entry : m_site.RequestLog()) {
      if (entry.query.find("uiid=") == 0) found.push_back(entry);
    }
    return found;
  }

  ManualPcClock m_pc{sys_days{year{2026} / June / 15} + hours{19}};
  sandbox::PracticeSite m_site{
      ThreeAuctions(), m_pc,
      sandbox::PracticeSiteOptions{.workFolder = m_scratch.Path(), .writeLogFile = false}};
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<WebClient> m_web;
  std::unique_ptr<SiteClock> m_siteClock;
  ui::HeadlessBackend m_windows{"KESTRIM BIDDER"};
  RecordingLauncher m_launcher;
  RecordingPowerServices m_power;
  ThrowingExit m_exit;
  NetworkRetry m_retry{m_pc};
  std::unique_ptr<AuctionSite> m_auctionSite;
  std::unique_ptr<BidderContext> m_context;
  const BidderChecks* m_checks = nullptr;  // of the window under test, once it is made
};

TEST_F(BidderAgainstPracticeSite, bids_on_every_listed_auction_in_order_at_its_lead_time) {
  CredentialFile::Write(m_scratch.Folder(), "demo", "p&ss word", m_settings.credentialKey);
  BidSlots rows;
  rows[0] = RowFor("1000000001", 40, 15);
  rows[1] = RowFor("1000000002", 60, 15);  // a rival holds 90.00: outbid
  rows[3] = RowFor("1000000003", 20, 15);
  rows[4] = RowFor("9999999999", 1, 15);  // the test item, ending 45 s after the load
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));

  std::vector<std::string> statuses;
  m_windows.OnNextModal([&](ui::HeadlessWindow& w) {
    std::string last;
    const auto allDone = [&] {
      const std::string status = w.Text(kIdStatusLine);
      if (status != last) statuses.push_back(last = status);
      return statuses.size() == 7;
    };
    ASSERT_TRUE(RunUntil(w, allDone, seconds{600}));
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(*m_context);
  m_checks = &dialog.Scheduler().Checks();
  dialog.DoModal(m_windows);

  // Each outcome, and a few seconds after each auction's end what the site says became of it.
  EXPECT_EQ(statuses,
            (std::vector<std::string>{
                "SUCCESSFUL BID ON ITEM 9999999999", "YOU WERE OUTBIDDED ON ITEM 1000000002",
                "LOST ITEM 1000000002 - SOLD AT $61.00", "SUCCESSFUL BID ON ITEM 1000000001",
                "WON ITEM 1000000001 AT $12.50", "SUCCESSFUL BID ON ITEM 1000000003",
                "WON ITEM 1000000003 AT $5.00"}));
  const auto confirmations = Confirmations();
  ASSERT_EQ(confirmations.size(), 3u);
  for (const auto& entry : confirmations) EXPECT_TRUE(entry.session) << entry.query;
  EXPECT_EQ(m_site.FindAuction("1000000001")->highBidder, "demo");
  EXPECT_EQ(m_site.FindAuction("1000000003")->highBidder, "demo");
  // Every placement went the whole way: sign-in page, sign-in over HTTPS, form, confirmation.
  int signIns = 0;
  for (const auto& entry : m_site.RequestLog()) {
    if (entry.scheme == "https" && entry.query.find("userid=demo&pass=") != std::string::npos) {
      ++signIns;
      EXPECT_EQ(entry.query.find("p&ss"), std::string::npos);  // never in clear in the log
    }
  }
  EXPECT_EQ(signIns, 3);
  std::string blank5;
  for (int i = 0; i < 5; ++i) blank5 += std::string(10, ' ') + "\r\n";
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("bid.txt")), blank5);
}

// "2026-06-15T19:04:43.000Z" as an instant of the PC clock.
system_clock::time_point FromStamp(const std::string& stamp) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, sec = 0, ms = 0;
  std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &sec, &ms);
  return DateTime(y, mo, d, h, mi, sec).Civil() + milliseconds{ms};
}

// Three bids, each warmed up ten seconds ahead: the first while the site's root pages answer,
// the second while they never answer, the third while they trickle. Each placement is the same
// four requests and leaves exactly at its planned instant (end - (lead time + 2)); the warm-up
// held at the site does not hold the bid.
TEST_F(BidderAgainstPracticeSite, root_pages_that_never_answer_or_trickle_do_not_hold_the_bid) {
  const system_clock::time_point pcStart = m_pc.UtcNow();
  const DateTime siteStart = m_site.SiteNow();
  CredentialFile::Write(m_scratch.Folder(), "demo", "p&ss word", m_settings.credentialKey);
  BidSlots rows;
  rows[0] = RowFor("1000000002", 60, 15);  // ends first; a rival holds 90.00: outbid
  rows[1] = RowFor("1000000001", 40, 15);
  rows[2] = RowFor("1000000003", 20, 15);
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
  // The roots of the second warm-up never answer, those of the third trickle.
  m_site.AddFault({.kind = sandbox::FaultKind::NoAnswer,
                   .request = sandbox::RequestKind::Other,
                   .skip = 3,
                   .count = 3});
  m_site.AddFault({.kind = sandbox::FaultKind::Trickle,
                   .request = sandbox::RequestKind::Other,
                   .duration = minutes{1},
                   .length = 1,
                   .skip = 6});
  const auto roots = [&] {
    std::vector<sandbox::RequestLogEntry> found;
    for (const auto& entry : m_site.RequestLog()) {
      if (entry.request == "other") found.push_back(entry);
    }
    return found;
  };

  CBidderDlg dialog(*m_context);
  std::vector<std::string> statuses;
  m_windows.OnNextModal([&](ui::HeadlessWindow& w) {
    std::string last;
    int warmUpsSeen = 0;
    const auto allDone = [&] {
      // Once a warm-up has started, simulated time stands still until its three requests have
      // reached the site, so that the fire instant finds them at the site (held, for the
      // second).
      const int starts = dialog.Scheduler().WarmUp().Starts();
      if (starts > warmUpsSeen) {
        warmUpsSeen = starts;
        const auto limit = steady_clock::now() + seconds{60};
        while (roots().size() < 3u * static_cast<std::size_t>(starts) &&
               steady_clock::now() < limit) {
          std::this_thread::sleep_for(milliseconds{5});
        }
      }
      const std::string status = w.Text(kIdStatusLine);
      if (status != last) statuses.push_back(last = status);
      return statuses.size() == 6;
    };
    ASSERT_TRUE(RunUntil(w, allDone, seconds{600}));
    w.Click(kIdMenu);
  });
  m_checks = &dialog.Scheduler().Checks();
  dialog.DoModal(m_windows);

  EXPECT_EQ(statuses,
            (std::vector<std::string>{
                "YOU WERE OUTBIDDED ON ITEM 1000000002", "LOST ITEM 1000000002 - SOLD AT $61.00",
                "SUCCESSFUL BID ON ITEM 1000000001", "WON ITEM 1000000001 AT $12.50",
                "SUCCESSFUL BID ON ITEM 1000000003", "WON ITEM 1000000003 AT $5.00"}));
  const std::vector<sandbox::RequestLogEntry> warmed = roots();
  ASSERT_EQ(warmed.size(), 9u);
  for (std::size_t i = 0; i < warmed.size(); ++i) {
    EXPECT_EQ(warmed[i].method, "HEAD") << i;
    EXPECT_EQ(warmed[i].fault, i < 3 ? "" : i < 6 ? "no_answer" : "trickle") << i;
  }

  std::vector<sandbox::RequestLogEntry> placements;
  for (const auto& entry : m_site.RequestLog()) {
    if (entry.request == "sign_in_page" || entry.request == "sign_in" ||
        entry.request == "bid_form" || entry.request == "confirm") {
      placements.push_back(entry);
    }
  }
  ASSERT_EQ(placements.size(), 12u);
  const char* const items[] = {"1000000002", "1000000001", "1000000003"};
  const char* const kinds[] = {"sign_in_page", "sign_in", "bid_form", "confirm"};
  const char* const schemes[] = {"http", "https", "http", "http"};
  for (std::size_t bid = 0; bid < 3; ++bid) {
    for (std::size_t step = 0; step < 4; ++step) {
      const sandbox::RequestLogEntry& entry = placements[4 * bid + step];
      EXPECT_EQ(entry.request, kinds[step]) << items[bid];
      EXPECT_EQ(entry.scheme, schemes[step]) << items[bid];
      EXPECT_EQ(entry.method, "GET") << items[bid];
    }
    const DateTime end = m_site.FindAuction(items[bid])->end;
    const system_clock::time_point planned =
        pcStart + seconds{(end - siteStart).TotalSeconds()} - seconds{15 + 2};
    // The fire pass waits out the planned instant on the simulated clock: the first request
    // goes out at that instant, whatever the warm-up met.
    const system_clock::time_point sent = FromStamp(placements[4 * bid].time);
    EXPECT_EQ(sent, planned) << items[bid];
  }
}

TEST_F(BidderAgainstPracticeSite, unreachable_site_at_load_stops_with_the_message) {
  m_site.Stop();
  BidSlots rows;
  rows[0] = RowFor("1000000001", 40, 15);
  ASSERT_TRUE(BidListFile::Write(m_scratch.Folder(), rows, BlankRowForm::Long));
  m_windows.OnNextModal([&](ui::HeadlessWindow& w) {
    w.RunTimers();
    EXPECT_EQ(w.Text(kIdStatusLine), "unable to connect to internet");
    w.Click(kIdMenu);
  });
  CBidderDlg dialog(*m_context);
  dialog.DoModal(m_windows);
  EXPECT_TRUE(dialog.Scheduler().Stopped());
}

}  // namespace
}  // namespace kestrim::bidder

#endif  // KESTRIM_HAVE_SANDBOX
