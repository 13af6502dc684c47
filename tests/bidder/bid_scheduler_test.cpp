// The scheduler in simulated time, run without a window (SchedulerRunner): loading, watching,
// the switch to the countdown, the fire condition, outcomes, what each pass shows, and the
// rewrite of bid.txt.

#include "bidder/bid_scheduler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "bidder_harness.h"
#include "list_stand_ins.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;
using testing::CheckStandIn;
using testing::IsStandIn;
using testing::kListStandIns;
using testing::ListStandInCase;
using testing::MakeStandIn;
using testing::SchedulerRunner;
using testing::ScratchDir;

// Ten spaces and CRLF, twelve bytes for one blank row. The tests compare the file byte for byte,
// so the width and the line ending both count.
const std::string kShortBlank = std::string(10, ' ') + "\r\n";

// Serves a confirmation page that says "high bidder" and remembers, for each confirmation,
// the site time at which it was asked.
struct ConfirmingSite {
  // The handler captures `this`, so the object must stay where it was built and outlive the last
  // request the harness serves. The tests declare it right after the harness and keep it to the
  // end of the test.
  explicit ConfirmingSite(BidderHarness& h) : harness(h) {
    h.fakeWeb.ServeBy([this](const std::string& url) -> std::optional<std::string> {
      // A URL containing "?uiid=" is taken for the confirmation. Any other request, the sign-in
      // page included, gets the welcome page, so the placement can go on to its last step.
      if (url.find("?uiid=") != std::string::npos) {
        // The site time is noted before the answer goes out. Simulated time stands still during a
        // placement, so this is also the second in which the bid was fired.
        confirmations.push_back({url, harness.siteClock.SiteNow()});
        return std::string("<html>AcceptBid_HighBidder</html>\n");
      }
      return std::string("<html>Welcome to eBay key=1</html>\n");
    });
  }
  struct Confirmation {
    std::string url;
    DateTime siteTime;
  };
  BidderHarness& harness;
  std::vector<Confirmation> confirmations;
};

// With nothing attempted the bidder has nothing to change in the list: it leaves the file as
// the user made it, whatever it holds.
TEST(BidScheduler, five_blank_rows_show_no_item_and_leave_the_file_as_it_was) {
  for (const std::string& contents :
       {std::string(), std::string("V^-5^-3^\r\n"), std::string(100, ' ') + "^\r\n"}) {
    BidderHarness h;
    ScratchDir::WriteFile(h.scratch.File("bid.txt"), contents);
    SchedulerRunner run(h);
    run.RunDue();
    EXPECT_TRUE(run.Scheduler().Stopped());
    EXPECT_EQ(run.Display().statusLine, "NO ITEM TO BID ON");
    EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")), contents);
  }
}

TEST(BidScheduler, test_item_is_counted_down_over_45_seconds_and_reported) {
  BidderHarness h;
  h.pc.Advance(seconds{5});  // site second 5
  BidSlots rows;
  rows[0] = h.Row("9999999999", 3600, 1, 0, 15);
  h.WriteRows(rows);
  std::optional<DateTime> firedAt;
  const DateTime loadedAt = h.siteClock.SiteNow();
  SchedulerRunner run(h);
  ASSERT_TRUE(run.RunUntil([](const BidderDisplay& shown) { return !shown.statusLine.empty(); },
                           minutes{2}));
  firedAt = h.siteClock.SiteNow();
  EXPECT_EQ(run.Display().statusLine, "SUCCESSFUL BID ON ITEM 9999999999");
  EXPECT_EQ(run.Display().seconds, 15);  // the lead time that was used
  // Ends 45 s after the load; fires when 17 s (lead time + 2) remain.
  ASSERT_TRUE(firedAt.has_value());
  EXPECT_EQ((*firedAt - loadedAt).TotalSeconds(), 45 - 17);
  EXPECT_TRUE(h.fakeWeb.Urls().empty());  // the test item sends nothing
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")).substr(0, 12),
            std::string(10, ' ') + "\r\n");
}

TEST(BidScheduler, live_rows_are_bid_on_in_order_of_their_end_each_at_its_lead_time) {
  BidderHarness h;
  ConfirmingSite site(h);
  const DateTime start = h.siteClock.SiteNow();
  BidSlots rows;
  rows[0] = h.Row("1111111111", 900, 30, 5, 20);  // ends last
  rows[2] = h.Row("3333333333", 300, 12, 0, 10);  // ends first
  rows[4] = h.Row("5555555555", 600, 7, 50, 5);
  h.WriteRows(rows);
  SchedulerRunner run(h);
  ASSERT_TRUE(run.RunUntil([&] { return site.confirmations.size() == 3; }, minutes{20}));
  run.RunDue();
  EXPECT_EQ(run.Display().statusLine, "SUCCESSFUL BID ON ITEM 1111111111");

  struct Expected {
    const char* item;
    const char* amount;
    int endOffset, lead;
  };
  const Expected expected[] = {{"3333333333", "12.00", 300, 10},
                               {"5555555555", "7.50", 600, 5},
                               {"1111111111", "30.05", 900, 20}};
  ASSERT_EQ(site.confirmations.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    const auto& c = site.confirmations[i];
    EXPECT_NE(c.url.find(std::string("&item=") + expected[i].item), std::string::npos) << c.url;
    EXPECT_NE(c.url.find(std::string("&maxbid=") + expected[i].amount), std::string::npos) << c.url;
    // Fired in the second in which lead time + 2 seconds remain.
    const auto left = (start + DateTimeSpan(expected[i].endOffset) - c.siteTime).TotalSeconds();
    EXPECT_EQ(left, expected[i].lead + 2) << expected[i].item;
  }
  std::string five;
  for (int i = 0; i < 5; ++i) five += kShortBlank;
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")), five);
  EXPECT_TRUE(run.Scheduler().Stopped());
}

// Only the attempted row goes: the others, an unverified one included, are written back as
// they are in the file (the bid-entry program owns them).
TEST(BidScheduler, attempt_removes_only_its_row_and_keeps_the_others_as_they_are) {
  BidderHarness h;
  ConfirmingSite site(h);
  BidSlots rows;
  rows[0] = h.Row("1111111111", 3600);
  rows[1] = h.Row("2222222222", 100);
  rows[2] = h.Row("3333333333", 7200);
  rows[3] = h.Row("4444444444", 50);
  rows[3].statusFlag = ' ';  // never bid on, and kept
  h.WriteRows(rows);
  SchedulerRunner run(h);
  ASSERT_TRUE(run.RunUntil([&] { return site.confirmations.size() == 1; }, minutes{5}));
  const std::string expected =
      BidListFile::FormatLine(rows[0], BlankRowForm::Short, kClassicBidList) + "\r\n" +
      kShortBlank + BidListFile::FormatLine(rows[2], BlankRowForm::Short, kClassicBidList) +
      "\r\n" + BidListFile::FormatLine(rows[3], BlankRowForm::Short, kClassicBidList) + "\r\n" +
      kShortBlank;
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")), expected);
}

// A row that cannot be read is named once on the status line, never bid on, and goes back
// byte for byte when the attempted row is removed.
TEST(BidScheduler, unreadable_rows_are_told_and_kept_byte_for_byte_through_attempts) {
  BidderHarness h;
  ConfirmingSite site(h);
  BidSlots rows;
  rows[0] = h.Row("1111111111", 100);
  rows[2] = h.Row("3333333333", 300);
  const std::string damaged =
      "2222222222Old pocket watch                        V^40^0^2026^7^30^20^0^0^100^";
  const std::string garbage = std::string(10, '\0') + "\x01\xff";
  ScratchDir::WriteFile(h.scratch.File("bid.txt"),
                        BidListFile::FormatLine(rows[0], BlankRowForm::Long, kClassicBidList) +
                            "\r\n" + damaged + "\r\n" +
                            BidListFile::FormatLine(rows[2], BlankRowForm::Long, kClassicBidList) +
                            "\r\n" + garbage + "\r\n");
  SchedulerRunner run(h);
  std::vector<std::string> shown;
  run.Scheduler().SetShowNow(
      [&shown](const bidder::BidderDisplay& display) { shown.push_back(display.statusLine); });
  ASSERT_TRUE(run.RunUntil([&] { return site.confirmations.size() == 2; }, minutes{10}));
  run.RunDue();
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")),
            kShortBlank + damaged + "\r\n" + kShortBlank + garbage + "\r\n" + kShortBlank);
  const std::string told =
      "ROW 2 OF bid.txt CANNOT BE READ - KEPT AS IT IS; ROW 4 OF bid.txt CANNOT BE READ - KEPT "
      "AS IT IS";
  int tellings = 0;  // the times the status line turned to it
  for (std::size_t i = 0; i < shown.size(); ++i) {
    if (shown[i] == told && (i == 0 || shown[i - 1] != told)) ++tellings;
  }
  EXPECT_EQ(tellings, 1) << "told once, at the first load";
  for (const auto& confirmation : site.confirmations) {
    EXPECT_EQ(confirmation.url.find("2222222222"), std::string::npos) << confirmation.url;
  }
}

TEST(BidScheduler, clock_failure_at_load_stops_with_the_message) {
  BidderHarness h;
  BidSlots rows;
  rows[0] = h.Row("1111111111", 600);
  h.WriteRows(rows);
  const std::string before = ScratchDir::ReadFile(h.scratch.File("bid.txt"));
  h.siteClock.failing = true;
  SchedulerRunner run(h);
  run.RunDue();
  EXPECT_EQ(run.Display().statusLine, "unable to connect to internet");
  EXPECT_TRUE(run.Scheduler().Stopped());
  EXPECT_EQ(h.siteClock.calls, 1);
  EXPECT_EQ(ScratchDir::ReadFile(h.scratch.File("bid.txt")), before);
}

TEST(BidScheduler, clock_failure_at_the_switch_still_fires_the_bid) {
  BidderHarness h;
  ConfirmingSite site(h);
  h.power.connectionFlags = 0;
  BidSlots rows;
  rows[0] = h.Row("1111111111", 250);  // 4:10 left
  h.WriteRows(rows);
  SchedulerRunner run(h);
  run.RunDue(1);  // the load, with a working clock
  h.siteClock.failing = true;
  const auto stopped = [](const BidderDisplay& shown) {
    return shown.statusLine == "unable to connect to internet";
  };
  ASSERT_TRUE(run.RunUntil(stopped, minutes{1}));
  // The stop does not end the countdown: its passes go on.
  ASSERT_TRUE(run.RunUntil([&] { return !site.confirmations.empty(); }, minutes{5}));
  ASSERT_EQ(site.confirmations.size(), 1u);
  EXPECT_NE(site.confirmations[0].url.find("&item=1111111111"), std::string::npos);
  EXPECT_TRUE(run.Scheduler().Stopped());
}

TEST(BidScheduler, auction_that_ended_while_the_machine_slept_is_dropped_for_the_next) {
  BidderHarness h;
  ConfirmingSite site(h);
  BidSlots rows;
  rows[0] = h.Row("1111111111", 600);
  rows[1] = h.Row("2222222222", 1800);
  h.WriteRows(rows);
  SchedulerRunner run(h);
  run.RunDue();
  EXPECT_EQ(run.Display().currentItem, "1111111111");
  h.pc.Advance(seconds{700});  // suspended past the end
  run.RunDue();
  EXPECT_EQ(run.Display().currentItem, "2222222222");
  ASSERT_TRUE(run.RunUntil([&] { return !site.confirmations.empty(); }, minutes{30}));
  ASSERT_EQ(site.confirmations.size(), 1u);
  EXPECT_NE(site.confirmations[0].url.find("&item=2222222222"), std::string::npos);
  EXPECT_EQ(h.power.wakeTimes.size(), 2u);
}

TEST(BidScheduler, wake_timer_is_set_five_minutes_before_the_end_and_machine_kept_awake) {
  BidderHarness h;
  BidSlots rows;
  rows[0] = h.Row("1111111111", 3600);
  h.WriteRows(rows);
  const auto start = h.pc.UtcNow();
  SchedulerRunner run(h);
  run.RunDue(1);
  ASSERT_EQ(h.power.wakeTimes.size(), 1u);
  EXPECT_EQ(h.power.wakeTimes[0], start + seconds{3600} - minutes{5});
  EXPECT_GE(h.power.keepAwakeCalls, 1);
}

TEST(BidScheduler, modem_line_is_hung_up_only_when_the_auction_is_five_minutes_away) {
  struct Case {
    int secondsLeft;
    int hangUps;
  };
  for (const Case c : {Case{5 * 60, 1}, Case{5 * 60 + 59, 1}, Case{4 * 60 + 59, 0}}) {
    BidderHarness h;
    h.power.connectionFlags = kConnectionModem;
    BidSlots rows;
    rows[0] = h.Row("1111111111", c.secondsLeft);
    h.WriteRows(rows);
    SchedulerRunner run(h);
    run.RunDue(1);
    EXPECT_EQ(h.power.hangUps, c.hangUps) << c.secondsLeft;
  }
}

TEST(BidScheduler, local_network_is_warmed_up_at_half_past_4_24_and_44_minutes_on_the_last_day) {
  struct Case {
    std::int64_t startLeft;   // seconds left at the load
    std::int64_t secondLeft;  // the second whose passes are watched
    bool queries;
  };
  const Case cases[] = {
      {.startLeft = 24 * 60 + 40, .secondLeft = 24 * 60 + 30, .queries = true},
      {.startLeft = 3600 + 44 * 60 + 40, .secondLeft = 3600 + 44 * 60 + 30, .queries = true},
      {.startLeft = 5 * 60 + 40, .secondLeft = 5 * 60 + 30, .queries = false},
      {.startLeft = 86400 + 24 * 60 + 40, .secondLeft = 86400 + 24 * 60 + 30, .queries = false},
  };
  for (const Case& c : cases) {
    BidderHarness h;
    h.power.connectionFlags = kConnectionLan;
    BidSlots rows;
    rows[0] = h.Row("1111111111", c.startLeft);
    h.WriteRows(rows);
    SchedulerRunner run(h);
    run.RunDue(1);
    h.pc.Advance(seconds{c.startLeft - c.secondLeft - 1});
    run.RunDue();
    const int before = h.siteClock.calls;
    h.pc.Advance(seconds{1});  // into the watched second
    const int passes = run.RunDue();
    const int during = h.siteClock.calls - before;
    h.pc.Advance(seconds{1});
    run.RunDue();
    EXPECT_EQ(h.siteClock.calls - before, during) << c.startLeft;  // nothing the next second
    EXPECT_EQ(during, c.queries ? 2 * passes : 0) << c.startLeft;
  }
}

// The stop names a list that is no regular file as such, and is never followed by blank rows
// in its place.
TEST(BidScheduler, unreadable_bid_list_is_reported_and_never_replaced_by_blank_rows) {
  for (const ListStandInCase& c : kListStandIns) {
    BidderHarness h;
    h.scratch.SetProtocol(c.protocol);
    const std::filesystem::path list = BidListFile::PathIn(h.scratch.Folder());
    MakeStandIn(list, c.standIn);
    const std::string wrong = CheckStandIn(h.scratch.Path(), c.standIn, [&]() -> std::string {
      SchedulerRunner run(h);
      run.RunDue();
      if (run.Display().statusLine != c.told) return "stopped with " + run.Display().statusLine;
      h.pc.Advance(hours{1});
      if (run.RunDue() != 0) return "went on after the stop";
      return "";
    });
    EXPECT_EQ(wrong, "") << c.name;
    EXPECT_TRUE(IsStandIn(list, c.standIn)) << c.name;
  }
}

TEST(BidScheduler, failed_rewrite_after_an_attempt_is_shown_and_the_scheduler_goes_on) {
  BidderHarness h;
  BidSlots rows;
  rows[0] = h.Row("9999999999", 0, 1, 0, 15);
  rows[1] = h.Row("2222222222", 3600);
  h.WriteRows(rows);
  SchedulerRunner run(h);
  run.RunDue(1);  // loaded
  std::filesystem::remove(h.scratch.File("bid.txt"));
  std::filesystem::create_directory(h.scratch.File("bid.txt"));
  ASSERT_TRUE(run.RunUntil([](const BidderDisplay& shown) { return !shown.statusLine.empty(); },
                           minutes{2}));
  EXPECT_EQ(run.Display().statusLine,
            std::string("SUCCESSFUL BID ON ITEM 9999999999") + kListNotSavedSuffix);
  run.RunDue();
  EXPECT_EQ(run.Display().currentItem, "2222222222");  // held in memory, still watched
}

// Notes, for each placement request, how long it was given on the steady clock.
class BudgetRecordingWeb final : public testing::ScriptedWebClient {
 public:
  // Records the time limit of each request and then answers it through OpenUrl without applying
  // the limit, so the tests see what the scheduler allowed and not how a client enforces it.
  std::unique_ptr<WebAnswer> OpenUrlBefore(const std::string& url,
                                           steady_clock::time_point end) override {
    // The largest time point means no limit and is kept as nullopt. Any other end is turned into
    // the time remaining at the moment of the request.
    budgets.push_back(end == steady_clock::time_point::max()
                          ? std::nullopt
                          : std::optional(duration_cast<milliseconds>(end - steady_clock::now())));
    return OpenUrl(url);
  }
  std::vector<std::optional<milliseconds>> budgets;  // nullopt: no budget
};

// A placement may run until the next row's fire instant, never past it; a row whose fire
// instant comes before the chosen one's (a longer lead time) does not cut it short.
TEST(BidScheduler, placement_ends_by_the_fire_instant_of_the_next_row) {
  struct Case {
    const char* name;
    std::optional<std::int64_t> otherEnd;  // seconds after the chosen row's end
    int otherLead;
    std::optional<seconds> budget;  // of each request, seen from the pass that sends it
  };
  const Case cases[] = {
      {.name = "next row a minute later", .otherEnd = 60, .otherLead = 15, .budget = seconds{60}},
      {.name = "next row fires 20 s after", .otherEnd = 30, .otherLead = 25, .budget = seconds{20}},
      {.name = "other row fires first", .otherEnd = 30, .otherLead = 50, .budget = std::nullopt},
      {.name = "no other row", .otherEnd = std::nullopt, .otherLead = 0, .budget = std::nullopt},
  };
  for (const Case& c : cases) {
    BudgetRecordingWeb web;
    BidderHarness h(&web);
    web.ServeBy([](const std::string& url) -> std::optional<std::string> {
      if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
      return std::string("Welcome to eBay\n");
    });
    BidSlots rows;
    rows[0] = h.Row("1111111111", 120, 25, 0, 15);
    if (c.otherEnd) rows[2] = h.Row("2222222222", 120 + *c.otherEnd, 25, 0, c.otherLead);
    h.WriteRows(rows);
    SchedulerRunner run(h);
    // A row left behind is bid on at once after the first placement: the first four requests
    // are the chosen row's.
    ASSERT_TRUE(run.RunUntil([&] { return web.budgets.size() >= 4; }, minutes{5})) << c.name;
    ASSERT_GE(web.budgets.size(), 4u) << c.name;
    EXPECT_NE(web.Urls()[2].find("item=1111111111"), std::string::npos) << web.Urls()[2];
    web.budgets.resize(4);
    for (const std::optional<milliseconds>& budget : web.budgets) {
      ASSERT_EQ(budget.has_value(), c.budget.has_value()) << c.name;
      if (!budget) continue;
      // Simulated time stands still during the placement; the steady clock runs on a little.
      EXPECT_LE(*budget, *c.budget) << c.name;
      EXPECT_GT(*budget, *c.budget - seconds{2}) << c.name;
    }
  }
}

TEST(BidScheduler, placement_connections_are_opened_ten_seconds_before_the_fire_second) {
  BidderHarness h;
  std::vector<std::pair<std::string, DateTime>> asked;  // URL and site time
  h.fakeWeb.ServeBy([&](const std::string& url) -> std::optional<std::string> {
    asked.emplace_back(url, h.siteClock.SiteNow());
    if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
    return std::string("Welcome to eBay\n");
  });
  const DateTime start = h.siteClock.SiteNow();
  BidSlots rows;
  rows[0] = h.Row("1111111111", 120, 25, 0, 15);
  rows[1] = h.Row("9999999999", 3600, 1, 0, 15);  // the test item: never any traffic
  h.WriteRows(rows);
  std::optional<DateTime> warmUpStarted;  // site time of the pass that started it
  SchedulerRunner run(h);
  // The test item ends 45 s after the load and goes first, the auction after it.
  ASSERT_TRUE(run.RunUntil(
      [&](const BidderDisplay& shown) {
        if (!warmUpStarted && run.Scheduler().WarmUp().Starts() > 0) {
          warmUpStarted = h.siteClock.SiteNow();
        }
        return shown.statusLine == "SUCCESSFUL BID ON ITEM 1111111111";
      },
      minutes{5}));

  // One warm-up, of the three roots, on its own thread; 120 s to the end, fire at 17 s left,
  // connections at 27 s left.
  EXPECT_EQ(run.Scheduler().WarmUp().Starts(), 1);
  EXPECT_EQ(h.fakeWeb.WarmedUrls(),
            (std::vector<std::string>{"http://signin.ebay.com/", "https://signin.ebay.com/",
                                      "http://offer.ebay.com/"}));
  ASSERT_TRUE(warmUpStarted.has_value());
  EXPECT_EQ((start + DateTimeSpan(120) - *warmUpStarted).TotalSeconds(), 17 + 10);
  ASSERT_EQ(asked.size(), 4u);  // the placement alone: the test item sends nothing
  EXPECT_TRUE(asked[0].first.find("/ws2/eBayISAPI.dll?SignIn") != std::string::npos);
  EXPECT_EQ((start + DateTimeSpan(120) - asked[0].second).TotalSeconds(), 17);
  EXPECT_FALSE(h.retry.Used());
}

// The PC's local time follows `zone` (a POSIX TZ rule) while it lives.
class ProcessZone {
 public:
  // TZ belongs to the whole process, so the old value is copied into a string before setenv, which
  // may invalidate the pointer from getenv. The C library takes up the new rule at tzset.
  explicit ProcessZone(const char* zone) {
    if (const char* old = std::getenv("TZ")) m_old = old;
    setenv("TZ", zone, 1);
    tzset();
  }
  // A variable that was not set before is removed again and not left as an empty string, since the
  // two can mean different zones.
  ~ProcessZone() {
    if (m_old) {
      setenv("TZ", m_old->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }
  // A copy would restore the old zone a second time, possibly in the middle of another test's
  // zone.
  ProcessZone(const ProcessZone&) = delete;
  ProcessZone& operator=(const ProcessZone&) = delete;

 private:
  std::optional<std::string> m_old;
};

TEST(BidScheduler, every_bid_leaves_at_its_planned_instant_whatever_the_pc_clock_does) {
  enum class Event { None, StepUtc, Suspend };
  // Daylight-saving switches of the PC's own zone, in UTC.
  const auto berlinSpring = sys_days{year{2026} / March / 29} + hours{1};
  const auto berlinAutumn = sys_days{year{2026} / October / 25} + hours{1};
  const auto newYorkSpring = sys_days{year{2026} / March / 8} + hours{7};
  const auto newYorkAutumn = sys_days{year{2026} / November / 1} + hours{6};
  const auto sydneyAutumn = sys_days{year{2026} / April / 4} + hours{16};
  const auto june = sys_days{year{2026} / June / 15} + hours{19};
  constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
  constexpr const char* kNewYork = "EST5EDT,M3.2.0,M11.1.0";
  constexpr const char* kSydney = "AEST-10AEDT,M10.1.0,M4.1.0/3";
  struct Case {
    const char* name;
    const char* zone = "UTC0";
    system_clock::time_point start;  // PC clock (UTC) at the load
    seconds endIn;                   // from the load to the auction's end
    int lead = 15;
    milliseconds siteAhead{0};  // how far the site's clock leads the PC's
    Event event = Event::None;
    seconds eventAfter{0};  // simulated time from the load to the event
    nanoseconds amount{0};  // the step or the length of the suspend
    bool zoneSwitches = false;
    bool endedDuringSuspend = false;
  };
  const Case cases[] = {
      {.name = "Berlin springs forward, auction two hours away",
       .zone = kBerlin,
       .start = berlinSpring - minutes{10},
       .endIn = hours{2},
       .siteAhead = milliseconds{300},
       .zoneSwitches = true},
      {.name = "Berlin springs forward, auction 20 minutes away",
       .zone = kBerlin,
       .start = berlinSpring - minutes{10},
       .endIn = minutes{20},
       .lead = 0,
       .zoneSwitches = true},
      {.name = "Berlin falls back, auction two hours away",
       .zone = kBerlin,
       .start = berlinAutumn - minutes{10},
       .endIn = hours{2},
       .siteAhead = milliseconds{700},
       .zoneSwitches = true},
      {.name = "Berlin falls back, auction 20 minutes away",
       .zone = kBerlin,
       .start = berlinAutumn - minutes{10},
       .endIn = minutes{20},
       .zoneSwitches = true},
      {.name = "New York springs forward, auction 70 minutes away",
       .zone = kNewYork,
       .start = newYorkSpring - minutes{5},
       .endIn = minutes{70},
       .lead = 5,
       .zoneSwitches = true},
      {.name = "New York falls back, auction 15 minutes away",
       .zone = kNewYork,
       .start = newYorkAutumn - minutes{5},
       .endIn = minutes{15},
       .siteAhead = milliseconds{900},
       .zoneSwitches = true},
      {.name = "Sydney falls back, auction 90 minutes away",
       .zone = kSydney,
       .start = sydneyAutumn - minutes{1},
       .endIn = minutes{90},
       .siteAhead = milliseconds{100},
       .zoneSwitches = true},
      {.name = "PC clock stepped 5 minutes ahead while watching",
       .zone = kBerlin,
       .start = june,
       .endIn = minutes{20},
       .siteAhead = milliseconds{400},
       .event = Event::StepUtc,
       .eventAfter = seconds{90},
       .amount = minutes{5}},
      {.name = "PC clock stepped 5 minutes back while watching",
       .start = june,
       .endIn = minutes{20},
       .siteAhead = milliseconds{600},
       .event = Event::StepUtc,
       .eventAfter = seconds{90},
       .amount = -minutes{5}},
      {.name = "PC clock stepped 2 minutes ahead in the countdown",
       .start = june,
       .endIn = minutes{3},
       .siteAhead = milliseconds{200},
       .event = Event::StepUtc,
       .eventAfter = seconds{30},
       .amount = minutes{2}},
      {.name = "PC clock stepped 3 minutes back in the countdown",
       .zone = kNewYork,
       .start = june,
       .endIn = minutes{3},
       .lead = 0,
       .siteAhead = milliseconds{800},
       .event = Event::StepUtc,
       .eventAfter = seconds{100},
       .amount = -minutes{3}},
      {.name = "ten minutes of suspend while watching",
       .start = june,
       .endIn = minutes{30},
       .siteAhead = milliseconds{500},
       .event = Event::Suspend,
       .eventAfter = seconds{60},
       .amount = minutes{10}},
      {.name = "auction ends during ten minutes of suspend",
       .start = june,
       .endIn = minutes{5},
       .event = Event::Suspend,
       .eventAfter = seconds{30},
       .amount = minutes{10},
       .endedDuringSuspend = true},
      {.name = "site 0.0 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{0}},
      {.name = "site 0.1 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{100}},
      {.name = "site 0.2 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{200}},
      {.name = "site 0.3 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{300}},
      {.name = "site 0.4 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{400}},
      {.name = "site 0.5 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{500}},
      {.name = "site 0.6 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{600}},
      {.name = "site 0.7 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{700}},
      {.name = "site 0.8 s ahead",
       .start = june,
       .endIn = minutes{5},
       .siteAhead = milliseconds{800}},
      {.name = "site 0.9 s ahead, lead time 0",
       .start = june,
       .endIn = minutes{5},
       .lead = 0,
       .siteAhead = milliseconds{900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProcessZone zone(c.zone);
    BidderHarness h;
    h.pc.Set(c.start);
    h.pc.FollowProcessZone();
    h.siteClock.SetOffset(hours{-7} + c.siteAhead);
    h.siteClock.Resync();
    // The first request of the placement, on the boot clock.
    std::optional<BootInstant> firstPlacementRequest;
    int requests = 0;
    h.fakeWeb.ServeBy([&](const std::string& url) -> std::optional<std::string> {
      ++requests;
      if (url.find("?SignIn") != std::string::npos && !firstPlacementRequest) {
        firstPlacementRequest = h.pc.BootNow();
      }
      if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
      return std::string("Welcome to eBay\n");
    });
    const SiteTime loaded = h.siteClock.Exact();
    const DateTime end = loaded.civil + DateTimeSpan(c.endIn.count());
    // The start of the site second in which lead time + 2 seconds remain.
    const BootInstant planned = loaded.BootAt(end - DateTimeSpan(c.lead + 2));
    BidSlots rows;
    rows[0] = h.Row("1111111111", c.endIn.count(), 25, 0, c.lead);
    h.WriteRows(rows);
    const DateTime localAtLoad = h.pc.LocalNow();
    const auto utcAtLoad = h.pc.UtcNow();
    SchedulerRunner run(h);
    if (c.event != Event::None) {
      run.RunFor(c.eventAfter);
      if (c.event == Event::StepUtc) h.pc.StepUtc(c.amount);
      if (c.event == Event::Suspend) h.pc.Suspend(c.amount);
    }
    const auto stopped = [&](const BidderDisplay& shown) {
      return shown.statusLine != "" || run.NextDue() == std::nullopt;
    };
    ASSERT_TRUE(run.RunUntil(stopped, hours{3}));
    // One pass per site second and a few more at the changes of mode: nothing polls.
    const auto elapsed = duration_cast<seconds>(h.pc.BootNow() - loaded.boot).count();
    const auto suspended = c.event == Event::Suspend ? duration_cast<seconds>(c.amount).count() : 0;
    EXPECT_LE(run.passes, elapsed - suspended + 8);
    EXPECT_GE(run.passes, elapsed - suspended - 2);
    if (c.zoneSwitches) {
      // The PC's local time really jumped by an hour against UTC meanwhile.
      const auto localMoved = (h.pc.LocalNow() - localAtLoad).TotalSeconds();
      const auto utcMoved = duration_cast<seconds>(h.pc.UtcNow() - utcAtLoad).count();
      EXPECT_EQ(std::abs(localMoved - utcMoved), 3600);
    }
    if (c.endedDuringSuspend) {
      EXPECT_EQ(requests, 0);
      EXPECT_FALSE(firstPlacementRequest.has_value());
      EXPECT_TRUE(run.Scheduler().Stopped());
      continue;
    }
    ASSERT_TRUE(firstPlacementRequest.has_value());
    EXPECT_EQ(duration_cast<microseconds>(*firstPlacementRequest - planned).count(), 0);
    EXPECT_EQ(run.Scheduler().Mode(), SchedulerMode::Load);
  }
}

// A pass that places a bid blocks the window's thread: the window is shown the countdown of the
// fire second first, brought to the front once, and the outcome after the placement.
TEST(BidScheduler, countdown_is_shown_and_the_window_brought_forward_before_the_placement) {
  BidderHarness h;
  std::vector<BidderDisplay> shown;  // each show in the middle of a pass
  std::optional<std::size_t> shownAtFirstRequest;
  h.fakeWeb.ServeBy([&](const std::string& url) -> std::optional<std::string> {
    if (!shownAtFirstRequest) shownAtFirstRequest = shown.size();
    if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
    return std::string("Welcome to eBay\n");
  });
  BidSlots rows;
  rows[0] = h.Row("1111111111", 120, 25, 0, 15);
  h.WriteRows(rows);
  SchedulerRunner run(h);
  run.Scheduler().SetShowNow([&](const BidderDisplay& display) { shown.push_back(display); });
  ASSERT_TRUE(run.RunUntil([](const BidderDisplay& display) { return !display.statusLine.empty(); },
                           minutes{5}));

  ASSERT_TRUE(shownAtFirstRequest.has_value());
  ASSERT_GE(*shownAtFirstRequest, 1u);
  const BidderDisplay& beforePlacement = shown[*shownAtFirstRequest - 1];
  EXPECT_TRUE(beforePlacement.bringToFront);
  EXPECT_EQ(beforePlacement.currentItem, "1111111111");
  EXPECT_EQ(beforePlacement.minutes, 0);
  EXPECT_EQ(beforePlacement.seconds, 17);  // lead time + 2
  EXPECT_EQ(beforePlacement.statusLine, "");
  EXPECT_EQ(beforePlacement.itemNumber[0], "1111111111");
  EXPECT_EQ(beforePlacement.maxBid[0], "25.00");
  EXPECT_EQ(std::count_if(shown.begin(), shown.end(),
                          [](const BidderDisplay& display) { return display.bringToFront; }),
            1);
  EXPECT_EQ(shown.back().statusLine, "SUCCESSFUL BID ON ITEM 1111111111");
  EXPECT_EQ(shown.back().seconds, 15);  // the lead time that was used
  EXPECT_FALSE(shown.back().bringToFront);
  EXPECT_EQ(run.Display().statusLine, "SUCCESSFUL BID ON ITEM 1111111111");
  EXPECT_FALSE(run.Display().bringToFront);
}

TEST(OutcomeMessages, every_result_code_has_its_exact_text) {
  struct Case {
    int result;
    std::optional<std::string> text;
  };
  const std::string item = "1234567890";
  // The texts are compared exactly, so their spelling and trailing spaces count. Some codes name
  // the item and others do not, and a code without a text, such as 2 or -1, must give nullopt and
  // not an empty string.
  const Case cases[] = {
      {0, "MAY BE BAD BID ON ITEM 1234567890"},
      {1, "ITEM 1234567890 MAX BID TO LOW"},
      {3, "EBAY PASSWORD ERROR   "},
      {4, "EBAY USERID INVALID  "},
      {5, "PARSE ERROR      "},
      {6, "KEY ERROR        "},
      {7, "ITEM 1234567890 BID PLACED LATE - INCREASE SUBMIT TIME "},
      {8, "INVALID PASSWORD OR EBAY ID        "},
      {9, "YOU WERE OUTBIDDED ON ITEM 1234567890"},
      {98, "BID PLACED ON ITEM 1234567890"},
      {99, "SUCCESSFUL BID ON ITEM 1234567890"},
      {2, std::nullopt},
      {42, std::nullopt},
      {-1, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(OutcomeMessage(c.result, item), c.text) << c.result;
}

}  // namespace
}  // namespace kestrim::bidder
