// The check ahead of each bid, in simulated time: made about five minutes before the fire
// instant, what it finds wrong told at once in words that say what to fix and by when, never
// made for a row loaded too close to its bid, and never in the way of the bid.

#include "bidder/pre_bid_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bidder/bidder_templates.h"
#include "check_pages.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::CheckingHarness;
using testing::EndedItemPage;
using testing::LiveItemPage;
using testing::ScriptedWebClient;

constexpr const char* kCheckedItem = "1000000001";

TEST(PreBidCheck, trouble_found_five_minutes_ahead_is_told_at_once_and_the_bid_still_goes) {
  enum class Page { Live, MovedEnd, Ended, NotListed, Unreachable };
  struct Case {
    const char* name;
    Page page;
    bool passwordRefused;
    std::vector<std::string> trouble;
  };
  // The row ends at 12:10:00 site time (19:10:00 on the PC's clock) and fires at 12:09:43.
  const Case cases[] = {
      {.name = "all well", .page = Page::Live, .passwordRefused = false, .trouble = {}},
      {.name = "bad password",
       .page = Page::Live,
       .passwordRefused = true,
       .trouble = {"EBAY REFUSED THE STORED USER ID OR PASSWORD - CORRECT THEM IN KESTRIM PW "
                   "BEFORE 12:09:43 SITE TIME"}},
      {.name = "end moved",
       .page = Page::MovedEnd,
       .passwordRefused = false,
       .trouble = {"ITEM 1000000001 NOW ENDS AT 2026-06-15 12:20:00 SITE TIME - ENTER IT AGAIN IN "
                   "BID ENTRY BEFORE 12:09:43 SITE TIME"}},
      {.name = "ended early and bad password",
       .page = Page::Ended,
       .passwordRefused = true,
       .trouble =
           {"ITEM 1000000001 HAS ENDED EARLY ON EBAY - ITS BID AT 12:09:43 SITE TIME WILL FAIL",
            "EBAY REFUSED THE STORED USER ID OR PASSWORD - CORRECT THEM IN KESTRIM PW "
            "BEFORE 12:09:43 SITE TIME"}},
      {.name = "not listed",
       .page = Page::NotListed,
       .passwordRefused = false,
       .trouble = {"ITEM 1000000001 IS NOT LISTED ON EBAY - CHECK THE ITEM NUMBER BEFORE "
                   "12:09:43 SITE TIME"}},
      {.name = "site unreachable",
       .page = Page::Unreachable,
       .passwordRefused = false,
       .trouble = {"COULD NOT REACH EBAY TO CHECK ITEM 1000000001 - CHECK THE INTERNET "
                   "CONNECTION BEFORE 12:09:43 SITE TIME"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckingHarness t;
    auto& h = t.h;
    h.settings.preBidCheckLead = seconds{300};
    BidSlots rows;
    rows[0] = h.Row(kCheckedItem, 600, 25, 0, 15);
    const DateTime end = rows[0].EndTime();
    h.WriteRows(rows);
    h.checkWeb.Script([&c, end](ScriptedWebClient& pages) {
      pages.ServeBy([&c, end](const std::string& url) -> std::optional<std::string> {
        if (url.find("SignInWelcome") != std::string::npos) {
          return std::string(c.passwordRefused ? "<p>Your user ID or password is not valid.</p>\n"
                                               : "<p>Welcome to eBay, buyer.</p>\n");
        }
        switch (c.page) {
          case Page::Live:
            return LiveItemPage(kCheckedItem, end);
          case Page::MovedEnd:
            return LiveItemPage(kCheckedItem, end + DateTimeSpan(600));
          case Page::Ended:
            return EndedItemPage(kCheckedItem, end - DateTimeSpan(400), "", "", true);
          case Page::NotListed:
            return std::string("<html><head><title>Invalid Item</title></head>\n");
          case Page::Unreachable:
            break;
        }
        return std::nullopt;
      });
    });
    std::vector<std::string> statusWhenChecked;
    CBidderDlg dialog(h.context);
    h.checks = &dialog.Scheduler().Checks();
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return !t.confirmedAt.empty(); }, minutes{15}));
      w.PressEscape();
    });
    dialog.DoModal(h.windows);

    // Asked 300 s before the fire instant: the item page first, then the sign-in.
    const auto requests = h.checkWeb.Requests();
    ASSERT_GE(requests.size(), 1U);
    const auto fireUtc = sys_days{year{2026} / June / 15} + hours{19} + seconds{583};
    EXPECT_EQ(requests[0].at, fireUtc - seconds{300});
    EXPECT_EQ(requests[0].url, "http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1000000001");
    if (c.page != Page::Unreachable) {
      ASSERT_EQ(requests.size(), 2U);
      EXPECT_TRUE(requests[1].url.starts_with("https://signin.ebay.com/")) << requests[1].url;
    }
    // Told at once (critical), then the bid's own outcome: the check changed nothing of it.
    std::vector<std::string> expected = c.trouble;
    expected.push_back("SUCCESSFUL BID ON ITEM 1000000001");
    EXPECT_EQ(t.Shown(), expected);
    for (std::size_t i = 0; i < c.trouble.size(); ++i) {
      EXPECT_EQ(t.notifier.shown[i].urgency, NotificationUrgency::Critical);
    }
    ASSERT_EQ(t.confirmedAt.size(), 1U);
    EXPECT_EQ(t.confirmedAt[0], end - DateTimeSpan(17));
  }
}

TEST(PreBidCheck, row_loaded_less_than_ninety_seconds_before_its_bid_gets_no_check) {
  CheckingHarness t;
  auto& h = t.h;
  h.settings.preBidCheckLead = seconds{300};
  BidSlots rows;
  rows[0] = h.Row(kCheckedItem, 100, 25, 0, 15);  // fires 83 s after the load
  h.WriteRows(rows);
  CBidderDlg dialog(h.context);
  h.checks = &dialog.Scheduler().Checks();
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return !t.confirmedAt.empty(); }, minutes{5}));
    w.PressEscape();
  });
  dialog.DoModal(h.windows);
  EXPECT_TRUE(h.checkWeb.Requests().empty());
}

// A site that holds the check's request past the fire instant: the bid goes at its instant all
// the same, the check is abandoned there, and what it returns afterwards is never told.
TEST(PreBidCheck, check_still_running_at_the_fire_instant_is_abandoned) {
  CheckingHarness t;
  auto& h = t.h;
  h.settings.preBidCheckLead = seconds{60};
  BidSlots rows;
  rows[0] = h.Row(kCheckedItem, 600, 25, 0, 15);
  const DateTime end = rows[0].EndTime();
  h.WriteRows(rows);
  h.checkWeb.Script([](ScriptedWebClient& pages) {
    pages.ServeBy([](const std::string&) -> std::optional<std::string> {
      return std::string("<html><head><title>Invalid Item</title></head>\n");
    });
  });
  h.checkWeb.Hold();
  CBidderDlg dialog(h.context);
  h.checks = &dialog.Scheduler().Checks();
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return !t.confirmedAt.empty(); }, minutes{15}));
    EXPECT_EQ(h.checkWeb.Waiting(), 1);                   // the check's request is still held
    EXPECT_FALSE(dialog.Scheduler().Checks().Running());  // and no longer the bidder's
    h.checkWeb.Release();
    const auto limit = steady_clock::now() + seconds{10};
    while (h.checkWeb.Returned() < 1 && steady_clock::now() < limit) {
      std::this_thread::sleep_for(milliseconds{1});
    }
    h.RunUntil(
        w, [] { return false; }, seconds{3});
    EXPECT_EQ(w.Text(kIdStatusLine), "SUCCESSFUL BID ON ITEM 1000000001");
    w.PressEscape();
  });
  dialog.DoModal(h.windows);
  ASSERT_EQ(t.confirmedAt.size(), 1U);
  EXPECT_EQ(t.confirmedAt[0], end - DateTimeSpan(17));
  EXPECT_EQ(t.Shown(), std::vector<std::string>{"SUCCESSFUL BID ON ITEM 1000000001"});
}

}  // namespace
}  // namespace kestrim::bidder

namespace kestrim::bidder {
namespace {

TEST(PreBidCheck, a_refused_connected_account_is_to_be_connected_again_not_mended_in_kestrim_pw) {
  CheckFindings found;
  found.auction = AuctionState{.phase = AuctionState::Phase::Live};
  found.signIn = SignInAnswer::Refused;
  found.connectedAccount = true;
  EXPECT_EQ(
      TroubleTexts("110000000001", DateTime(2026, 6, 15, 12, 10, 0), "12:09:43 SITE TIME", found),
      std::vector<std::string>{"EBAY REFUSED THE CONNECTED ACCOUNT - CONNECT IT AGAIN IN "
                               "KESTRIM CONNECT BEFORE 12:09:43 SITE TIME"});
}

}  // namespace
}  // namespace kestrim::bidder

namespace kestrim::bidder {
namespace {

TEST(PreBidCheck, the_time_told_is_the_site_second_the_bid_is_planned_for) {
  using namespace std::chrono;
  struct Case {
    const char* name;
    nanoseconds fromPlannedSecond;
  };
  const Case cases[] = {
      {"exactly at its start", 0ns},
      {"a hair before it, as through a later reading", -1ns},
      {"a millisecond before it", -1ms},
      {"just short of half a second after it", 499ms},
  };
  // The reading: 12:00:00.4 site time at 1000 s after boot.
  const SiteTime anchor{.civil = DateTime(2026, 6, 15, 12, 0, 0),
                        .fraction = 400ms,
                        .boot = BootInstant{seconds{1000}}};
  const BootInstant planned = anchor.BootAt(DateTime(2026, 6, 15, 12, 9, 43));
  for (const Case& c : cases) {
    EXPECT_EQ(SiteSecondText(anchor, planned + c.fromPlannedSecond), "12:09:43 SITE TIME")
        << c.name;
  }
}

TEST(PreBidCheck, no_stored_password_asks_for_one_and_signs_in_with_nothing) {
  using namespace std::chrono;
  testing::CheckingHarness t;
  auto& h = t.h;
  h.settings.preBidCheckLead = seconds{300};
  std::filesystem::remove(h.scratch.Folder().File("wor.txt"));
  BidSlots rows;
  rows[0] = h.Row(kCheckedItem, 600, 25, 0, 15);
  const DateTime end = rows[0].EndTime();
  h.WriteRows(rows);
  h.checkWeb.Script([end](testing::ScriptedWebClient& pages) {
    pages.ServeBy([end](const std::string& url) -> std::optional<std::string> {
      if (url.find("SignInWelcome") != std::string::npos) {
        return std::string("<p>Your user ID or password is not valid.</p>\n");
      }
      return testing::LiveItemPage(kCheckedItem, end);
    });
  });
  CBidderDlg dialog(h.context);
  h.checks = &dialog.Scheduler().Checks();
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return t.notifier.shown.size() >= 2; }, minutes{15}));
    w.PressEscape();
  });
  dialog.DoModal(h.windows);

  // The item page alone: no sign-in is tried with empty texts, so nothing is called refused.
  const auto requests = h.checkWeb.Requests();
  ASSERT_EQ(requests.size(), 1U);
  EXPECT_NE(requests[0].url.find("ViewItem"), std::string::npos);
  ASSERT_GE(t.Shown().size(), 1U);
  EXPECT_EQ(t.Shown()[0], "PLEASE PROVIDE PASSWORD IN KESTRIM PW BEFORE 12:09:43 SITE TIME");
}

}  // namespace
}  // namespace kestrim::bidder
