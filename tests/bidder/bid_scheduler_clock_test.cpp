// The scheduler's site-clock refinement in simulated time, through the real history reports:
// the bid is timed by what the readings of the site clock agree on, a refinement cut short by a
// near fire instant keeps the best so far, nothing moves the anchor in the last ten seconds,
// and a refinement without answers changes nothing.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bidder/attempt_history.h"
#include "bidder/bid_scheduler.h"
#include "bidder/desktop_reports.h"
#include "bidder_harness.h"
#include "recording_notifier.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using testing::BidderHarness;
using testing::SchedulerRunner;
using testing::ScratchDir;
using Scripted = testing::FakeSiteClock::ScriptedExchange;

// The value of one name=value field of a history line, "<none>" without it.
std::string HistoryValue(const std::string& line, const std::string& name) {
  std::istringstream in(line);
  for (std::string field; std::getline(in, field, '\t');) {
    if (field.starts_with(name + "=")) return field.substr(name.size() + 1);
  }
  return "<none>";
}

TEST(BidSchedulerClock, bid_is_timed_by_what_the_readings_agree_on_before_the_last_ten_seconds) {
  struct Case {
    const char* name;
    int endIn;  // seconds from the load; fires 17 s before (lead time 15 + 2)
    std::vector<std::optional<Scripted>> exchanges;
    nanoseconds anchorError;     // of the anchor the bid is timed by
    int asked;                   // exchanges made
    milliseconds answerAfter{};  // how long each exchange takes to return
    const char* offset;          // the history's clock fields
    const char* delay;
    const char* readings;
  };
  // Every reading of the site clock itself (the load's, the countdown's) is 15 ms ahead of the
  // true time with a 40 ms round trip: the truth lies between 5 ms behind and 35 ms ahead of
  // it. Readings a few seconds old widen by a few hundredths of a millisecond.
  const Case cases[] = {
      // The countdown begins right after the load: both readings' exchanges are asked, six in
      // all, two seconds apart.
      {.name = "the bounds of all readings cut each other down",
       .endIn = 60,
       // [-25, 5], [-1, 7], [-2, 18]: the anchor's error lies in [-1, 5]; then [-1, 2]
       .exchanges = {Scripted{-10ms, 30ms}, Scripted{3ms, 8ms}, Scripted{8ms, 20ms}, std::nullopt,
                     std::nullopt, Scripted{500us, 3ms}},
       .anchorError = 500us,
       .asked = 6,
       .offset = "+0.5ms",
       .delay = "3.0ms",
       .readings = "+15.0ms/40.0ms,+15.0ms/40.0ms,-10.0ms/30.0ms,+3.0ms/8.0ms,+8.0ms/20.0ms,-,-,"
                   "+0.5ms/3.0ms"},
      // Fire 16 s after the countdown's reading, quiet from 6 s: two exchanges, and the third,
      // the best of all, is never asked.
      {.name = "a near fire instant cuts the refinement, the best so far stays",
       .endIn = 33,
       // [-20, 4], then [-29.5, 5.5] which cuts nothing: [-5, 4]
       .exchanges = {Scripted{-8ms, 24ms}, Scripted{-12ms, 35ms}, Scripted{1ms, 1ms}},
       .anchorError = -500us,
       .asked = 2,
       .offset = "-0.5ms",
       .delay = "9.0ms",
       .readings = "+15.0ms/40.0ms,+15.0ms/40.0ms,-8.0ms/24.0ms,-12.0ms/35.0ms"},
      // Fire 18 s after the countdown's reading, quiet from 8 s, and each exchange returns a
      // second after it was asked: at 4 s, at 6 s, and at 8 s, the quiet time's start, for the
      // one asked at 7 s (past its time-out, as a thread held up by a busy machine). That last
      // one, the best, is kept for later readings but does not move the anchor.
      {.name = "an answer that comes in only at the quiet time moves nothing",
       .endIn = 35,
       .exchanges = {Scripted{0ms, 6ms}, std::nullopt, Scripted{1ms, 2ms}},
       .anchorError = 0ms,  // [-3, 3]
       .asked = 3,
       .answerAfter = 1s,
       .offset = "+0.0ms",
       .delay = "6.0ms",
       .readings = "+15.0ms/40.0ms,+15.0ms/40.0ms,+0.0ms/6.0ms,-,+1.0ms/2.0ms"},
      {.name = "no answer changes nothing",
       .endIn = 60,
       .exchanges = {},
       .anchorError = 15ms,
       .asked = 6,
       .offset = "+15.0ms",
       .delay = "40.0ms",
       .readings = "+15.0ms/40.0ms,+15.0ms/40.0ms,-,-,-,-,-,-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    BidderHarness h;
    RecordingNotifier notifier;
    DesktopReports reports(h.pc, notifier, h.scratch.Folder());
    h.context.attempts = &reports;
    h.siteClock.nowError = 15ms;
    h.siteClock.nowDelay = 40ms;
    h.siteClock.exchanges.assign(c.exchanges.begin(), c.exchanges.end());
    h.siteClock.duringExchange = [&] { h.pc.Advance(c.answerAfter); };
    std::optional<BootInstant> firstRequest;
    h.fakeWeb.ServeBy([&](const std::string& url) -> std::optional<std::string> {
      if (!firstRequest) firstRequest = h.pc.BootNow();
      if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
      return std::string("Welcome to eBay\n");
    });
    const DateTime planned = h.siteClock.SiteNow() + DateTimeSpan(c.endIn - 17);
    BidSlots rows;
    rows[0] = h.Row("1111111111", c.endIn, 25, 0, 15);
    h.WriteRows(rows);
    // The true boot instant of the planned site second.
    const BootInstant trueFire = h.siteClock.Exact().BootAt(planned);
    std::vector<BootInstant> firesPlannedInQuietTime;
    SchedulerRunner run(h);
    ASSERT_TRUE(run.RunUntil(
        [&] {
          if (h.pc.BootNow() >= trueFire - seconds{11} && !firstRequest) {
            firesPlannedInQuietTime.push_back(run.Scheduler().PlannedFireAt());
          }
          return !notifier.shown.empty();
        },
        minutes{2}));

    EXPECT_EQ(h.siteClock.exchangeCalls, c.asked);
    ASSERT_TRUE(firstRequest.has_value());
    // An anchor ahead of the true time by e fires e early.
    EXPECT_LE(abs(*firstRequest - trueFire + c.anchorError), 100us);
    // From a second before the quiet time on, the planned instant never moved.
    ASSERT_FALSE(firesPlannedInQuietTime.empty());
    for (const BootInstant fire : firesPlannedInQuietTime) {
      EXPECT_EQ(fire, firesPlannedInQuietTime.back());
    }
    const std::string line = ScratchDir::ReadFile(h.scratch.File(kHistoryFileName));
    EXPECT_EQ(HistoryValue(line, "outcome"), "SUCCESSFUL BID ON ITEM 1111111111");
    EXPECT_EQ(HistoryValue(line, "clock.offset"), c.offset);
    EXPECT_EQ(HistoryValue(line, "clock.delay"), c.delay);
    EXPECT_EQ(HistoryValue(line, "clock.readings"), std::string(c.readings) + "\n");
  }
}

// The site clock's notice (a time server it did not believe) reaches the status line once and
// the history line of the bid timed after it.
TEST(BidSchedulerClock, the_site_clocks_notice_is_shown_once_and_kept_in_the_history) {
  const std::string notice =
      "THE TIME SERVER DISAGREES WITH EBAY'S CLOCK BY 946080000 S - USING EBAY'S CLOCK";
  BidderHarness h;
  RecordingNotifier notifier;
  DesktopReports reports(h.pc, notifier, h.scratch.Folder());
  h.context.attempts = &reports;
  h.siteClock.notice = notice;
  h.fakeWeb.ServeBy([](const std::string& url) -> std::optional<std::string> {
    if (url.find("?uiid=") != std::string::npos) return std::string("AcceptBid_HighBidder\n");
    return std::string("Welcome to eBay\n");
  });
  BidSlots rows;
  rows[0] = h.Row("1111111111", 30, 25, 0, 15);
  h.WriteRows(rows);
  int passesShowingIt = 0;
  SchedulerRunner run(h);
  ASSERT_TRUE(run.RunUntil(
      [&] {
        if (run.Scheduler().Display().statusLine == notice) ++passesShowingIt;
        return !notifier.shown.empty();
      },
      minutes{2}));
  EXPECT_GE(passesShowingIt, 1) << "the notice never reached the status line";
  EXPECT_EQ(h.siteClock.notice, "") << "taken";
  const std::string line = ScratchDir::ReadFile(h.scratch.File(kHistoryFileName));
  EXPECT_EQ(HistoryValue(line, "outcome"), "SUCCESSFUL BID ON ITEM 1111111111");
  EXPECT_EQ(HistoryValue(line, "clock.notice"), notice + "\n");
}

}  // namespace
}  // namespace kestrim::bidder
