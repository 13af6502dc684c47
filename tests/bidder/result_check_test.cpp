// The result of each attempted auction after its end, in simulated time: read a few seconds
// after the end, again while the site does not show it ended, given up after the last time;
// told on the status line, in a notification and in the history; finished after a restart;
// never in the way of the next bid.

#include "bidder/result_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "bidder/bidder_templates.h"
#include "check_pages.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::CheckingHarness;
using testing::EndedItemPage;
using testing::LiveItemPage;
using testing::ScratchDir;
using testing::ScriptedWebClient;
using testing::TextLines;

constexpr const char* kItem = "1000000001";

TEST(ResultCheck, result_after_the_end_is_told_in_our_words_everywhere) {
  struct Case {
    const char* name;
    std::string winner;  // on the ended page; "" nobody
    bool early;
    std::string expected;
  };
  const Case cases[] = {
      {.name = "won",
       .winner = "Buyer",
       .early = false,
       .expected = "WON ITEM 1000000001 AT $12.50"},
      {.name = "lost to a late rival",
       .winner = "late_bidder",
       .early = false,
       .expected = "LOST ITEM 1000000001 - SOLD AT $12.50"},
      {.name = "ended early by the seller",
       .winner = "",
       .early = true,
       .expected = "ITEM 1000000001 WAS ENDED EARLY BY THE SELLER - NOT SOLD"},
      {.name = "no bid reached it",
       .winner = "",
       .early = false,
       .expected = "ITEM 1000000001 ENDED WITHOUT A SALE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckingHarness t;
    auto& h = t.h;
    BidSlots rows;
    rows[0] = h.Row(kItem, 120, 25, 0, 15);
    const DateTime end = rows[0].EndTime();
    h.WriteRows(rows);
    // The site shows the auction ended only ten seconds after its end.
    h.checkWeb.Script([&](ScriptedWebClient& pages) {
      pages.ServeBy([&h, end, c](const std::string&) -> std::optional<std::string> {
        if (h.siteClock.SiteNow() < end + DateTimeSpan(10)) return LiveItemPage(kItem, end);
        return EndedItemPage(kItem, end, c.winner, "12.50", c.early);
      });
    });
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return w.Text(kIdStatusLine) == c.expected; }, minutes{5}));
      w.PressEscape();
    });
    CBidderDlg dialog(h.context);
    h.checks = &dialog.Scheduler().Checks();
    dialog.DoModal(h.windows);

    EXPECT_EQ(t.Shown(),
              (std::vector<std::string>{"SUCCESSFUL BID ON ITEM 1000000001", c.expected}));
    const std::vector<std::string> lines =
        TextLines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName)));
    ASSERT_EQ(lines.size(), 2U);
    EXPECT_NE(lines[0].find("\toutcome=SUCCESSFUL BID ON ITEM 1000000001"
                            "\tend=2026-06-15 12:02:00\t"),
              std::string::npos)
        << lines[0];
    EXPECT_EQ(lines[1], "item=1000000001\tend=2026-06-15 12:02:00\tresult=" + c.expected);
    // Read 5 s after the end, then 15 s after it, when the site showed the end.
    const auto requests = h.checkWeb.Requests();
    ASSERT_EQ(requests.size(), 2U);
    const auto endUtc = sys_days{year{2026} / June / 15} + hours{19} + seconds{120};
    EXPECT_EQ(requests[0].at, endUtc + seconds{5});
    EXPECT_EQ(requests[1].at, endUtc + seconds{15});
    EXPECT_EQ(requests[0].url, "http://cgi.ebay.com/ws/eBayISAPI.dll?ViewItem&item=1000000001");
    EXPECT_TRUE(OwedResultChecks(h.scratch.File(kHistoryFileName)).empty());
  }
}

// A site that never shows the end, or cannot be reached: nine reads over 30 minutes, then the
// bidder says it has no result, and owes nothing more.
TEST(ResultCheck, result_pages_that_never_come_are_given_up_after_thirty_minutes) {
  for (const bool reachable : {true, false}) {
    SCOPED_TRACE(reachable ? "always live" : "unreachable");
    CheckingHarness t;
    auto& h = t.h;
    BidSlots rows;
    rows[0] = h.Row(kItem, 120, 25, 0, 15);
    const DateTime end = rows[0].EndTime();
    h.WriteRows(rows);
    if (reachable) {
      h.checkWeb.Script([&](ScriptedWebClient& pages) {
        pages.ServeBy(
            [end](const std::string&) { return std::optional(LiveItemPage(kItem, end)); });
      });
    }
    const std::string expected = "NO RESULT FOR ITEM 1000000001 - SEE ITS PAGE ON EBAY";
    CBidderDlg dialog(h.context);
    h.checks = &dialog.Scheduler().Checks();
    h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
      ASSERT_TRUE(h.RunUntil(
          w, [&] { return w.Text(kIdStatusLine) == expected; }, hours{1}));
      // Nothing more is owed: the window's timer stops.
      w.RunTimers();
      EXPECT_FALSE(dialog.Scheduler().NextPassAt().has_value());
      w.PressEscape();
    });
    dialog.DoModal(h.windows);

    const auto requests = h.checkWeb.Requests();
    ASSERT_EQ(requests.size(), std::size(kResultCheckTimes));
    const auto endUtc = sys_days{year{2026} / June / 15} + hours{19} + seconds{120};
    for (std::size_t i = 0; i < requests.size(); ++i) {
      EXPECT_EQ(requests[i].at, endUtc + kResultCheckTimes[i]) << i;
    }
    EXPECT_EQ(t.Shown().back(), expected);
    EXPECT_EQ(TextLines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName))).back(),
              "item=1000000001\tend=2026-06-15 12:02:00\tresult=" + expected);
  }
}

// The bidder was closed before the result was known: started again, with nothing left to bid
// on, it reads the result the history still owes and writes it there.
TEST(ResultCheck, restarted_bidder_finishes_the_check_the_history_still_owes) {
  CheckingHarness t;
  auto& h = t.h;
  h.WriteRows(BidSlots{});
  const DateTime end = h.siteClock.SiteNow() - DateTimeSpan(600);
  AttemptRecord attempt{.item = kItem, .planned = end - DateTimeSpan(17), .auctionEnd = end};
  attempt.outcome = "SUCCESSFUL BID ON ITEM 1000000001";
  AttemptRecord testItem{.item = kTestItemNumber, .planned = end, .auctionEnd = std::nullopt};
  testItem.outcome = "SUCCESSFUL BID ON ITEM 9999999999";
  ASSERT_TRUE(AppendHistoryLine(HistoryLine(attempt), h.scratch.File(kHistoryFileName)));
  ASSERT_TRUE(AppendHistoryLine(HistoryLine(testItem), h.scratch.File(kHistoryFileName)));
  ASSERT_EQ(OwedResultChecks(h.scratch.File(kHistoryFileName)),
            (std::vector<OwedResult>{{kItem, end}}));
  h.checkWeb.Script([&](ScriptedWebClient& pages) {
    pages.Serve("http://cgi.ebay.com/", EndedItemPage(kItem, end, "buyer", "31.00"));
  });
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    w.RunTimers(1);
    EXPECT_EQ(w.Text(kIdStatusLine), "NO ITEM TO BID ON");
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return w.Text(kIdStatusLine) == "WON ITEM 1000000001 AT $31.00"; }, minutes{1}));
    w.PressEscape();
  });
  CBidderDlg dialog(h.context);
  h.checks = &dialog.Scheduler().Checks();
  dialog.DoModal(h.windows);
  EXPECT_EQ(t.Shown(), std::vector<std::string>{"WON ITEM 1000000001 AT $31.00"});
  ASSERT_EQ(h.checkWeb.Requests().size(), 1U);
  EXPECT_TRUE(OwedResultChecks(h.scratch.File(kHistoryFileName)).empty());
  EXPECT_EQ(TextLines(ScratchDir::ReadFile(h.scratch.File(kHistoryFileName))).size(), 3U);
}

// The classic item page read for the result and ahead of the bid, one table of pages.
TEST(ResultCheck, classic_item_page_tells_phase_end_winner_and_price) {
  using Phase = AuctionState::Phase;
  using Sale = AuctionState::Sale;
  const DateTime end(2026, 6, 15, 12, 2, 0);
  struct Case {
    const char* name;
    std::string page;
    std::string userId;
    Phase phase;
    Sale sale;
    std::string price;
  };
  const Case cases[] = {
      {"live", LiveItemPage(kItem, end), "buyer", Phase::Live, Sale::None, ""},
      {"won", EndedItemPage(kItem, end, "buyer", "12.50"), "buyer", Phase::Ended, Sale::ToUs,
       "12.50"},
      {"won, other letter case", EndedItemPage(kItem, end, "BUYER", "12.50"), "buyer", Phase::Ended,
       Sale::ToUs, "12.50"},
      {"lost", EndedItemPage(kItem, end, "buyer2", "12.50"), "buyer", Phase::Ended, Sale::ToOther,
       "12.50"},
      {"masked, may be us", EndedItemPage(kItem, end, "b***r", "9.00"), "buyer", Phase::Ended,
       Sale::ToUnknown, "9.00"},
      {"masked, not us", EndedItemPage(kItem, end, "s***e", "9.00"), "buyer", Phase::Ended,
       Sale::ToOther, "9.00"},
      {"no stored user", EndedItemPage(kItem, end, "buyer", "12.50"), "", Phase::Ended,
       Sale::ToUnknown, "12.50"},
      {"unsold", EndedItemPage(kItem, end, "", ""), "buyer", Phase::Ended, Sale::None, ""},
      {"winner without a price", EndedItemPage(kItem, end, "buyer", "12"), "buyer", Phase::Unknown,
       Sale::None, ""},
      {"not listed", "<html><head><title>Invalid Item</title></head>\n", "buyer", Phase::NotListed,
       Sale::None, ""},
      {"no item page", "<html><head><title>Sign in</title></head>\n", "buyer", Phase::Unknown,
       Sale::None, ""},
  };
  ManualPcClock clock{sys_days{year{2026} / 6 / 15}};
  for (const Case& c : cases) {
    auto web = std::make_unique<ScriptedWebClient>();
    web->AddPage(c.page);
    ClassicSiteChecks checks(std::move(web), testing::DefaultSettings(), {.userId = c.userId},
                             clock);
    const AuctionState state = checks.ReadAuction(kItem, BootInstant::max(), {});
    EXPECT_EQ(state.phase, c.phase) << c.name;
    EXPECT_EQ(state.sale, c.sale) << c.name;
    EXPECT_EQ(state.price, c.price) << c.name;
    if (c.phase == Phase::Live || c.phase == Phase::Ended) {
      EXPECT_EQ(state.end, std::optional(end)) << c.name;
    }
  }
}

// What a history file owes: attempts with an end and no result line after them, each once;
// lines that are cut, malformed or of an older bidder owe nothing.
TEST(ResultCheck, history_owes_the_attempts_without_a_result_line) {
  ScratchDir scratch;
  const std::string attempt = "item=1000000001\tplanned=2026-06-15 11:00:43.000\toutcome=X";
  ScratchDir::WriteFile(
      scratch.File(kHistoryFileName),
      attempt + "\n" +                               // no end: an older bidder
          attempt + "\tend=2026-06-15 11:01:00\n" +  // owed
          attempt + "\tend=2026-06-15 11:01:00\n" +  // the same, once
          "item=1000000002\tplanned=x\toutcome=Y\tend=2026-06-15 11:02:00\n" +  // settled below
          "item=1000000003\tplanned=x\toutcome=Z\tend=2026-02-30 11:03:00\n" +  // no such day
          "item=1000000002\tend=2026-06-15 11:02:00\tresult=WON ITEM 1000000002 AT $1.00\n" +
          "item=1000000004\tplanned=x\toutcome=W\tend=2026-06-15 11:0");  // cut short
  EXPECT_EQ(OwedResultChecks(scratch.File(kHistoryFileName)),
            (std::vector<OwedResult>{{"1000000001", DateTime(2026, 6, 15, 11, 1, 0)}}));
  EXPECT_TRUE(OwedResultChecks(scratch.File("no-such-file.txt")).empty());
}

// A result due a few seconds before the next row's fire instant waits until that bid is out.
TEST(ResultCheck, result_read_waits_until_the_next_bid_is_out) {
  CheckingHarness t;
  auto& h = t.h;
  BidSlots rows;
  rows[0] = h.Row(kItem, 120, 25, 0, 15);         // fires at 103 s, result due at 125 s
  rows[1] = h.Row("1000000002", 157, 25, 0, 15);  // fires at 140 s
  const DateTime start = h.siteClock.SiteNow();
  h.WriteRows(rows);
  h.checkWeb.Script([&](ScriptedWebClient& pages) {
    pages.ServeBy([start](const std::string& url) {
      return std::optional(EndedItemPage(url.substr(url.size() - 10), start, "buyer", "1.00"));
    });
  });
  h.windows.OnNextModal([&](ui::HeadlessWindow& w) {
    ASSERT_TRUE(h.RunUntil(
        w, [&] { return w.Text(kIdStatusLine) == "WON ITEM 1000000001 AT $1.00"; }, minutes{5}));
    w.PressEscape();
  });
  CBidderDlg dialog(h.context);
  h.checks = &dialog.Scheduler().Checks();
  dialog.DoModal(h.windows);
  ASSERT_EQ(t.confirmedAt.size(), 2U);
  EXPECT_EQ(t.confirmedAt[0], start + DateTimeSpan(103));
  EXPECT_EQ(t.confirmedAt[1], start + DateTimeSpan(140));
  const auto requests = h.checkWeb.Requests();
  ASSERT_FALSE(requests.empty());
  const auto startUtc = sys_days{year{2026} / June / 15} + hours{19};
  // Right after that bid, in the pass that placed it.
  EXPECT_GE(requests[0].at, startUtc + seconds{140});
}

}  // namespace
}  // namespace kestrim::bidder
