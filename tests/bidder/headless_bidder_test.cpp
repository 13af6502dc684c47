// The headless bidder's run: the real window and scheduler on the event loop without a
// display, in simulated time. A stop for want of a connection is tried again a minute later;
// a REST folder's protocol is told once.

#include "bidder/headless_bidder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bidder_harness.h"
#include "manual_loop_waiter.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;
using kestrim::testing::BidderHarness;
using kestrim::testing::ManualLoopWaiter;
using ::testing::HasSubstr;

// Keeps each line with the boot-clock instant it was written at, and lets the test act on it.
class TimedLog final : public StatusLog {
 public:
  explicit TimedLog(PcClock& pc) : m_pc(pc) {}
  void Write(LogPriority priority, const std::string& text) override {
    lines.push_back({priority, text, m_pc.BootNow()});
    if (onLine) onLine(text);
  }
  struct Line {
    LogPriority priority;
    std::string text;
    BootInstant at;
  };
  std::vector<Line> lines;
  std::function<void(const std::string&)> onLine;

 private:
  PcClock& m_pc;
};

// A REST folder's site that has nothing to bid on: it is only asked what it is.
class IdleRestSite final : public ForwardingSite {
 public:
  using ForwardingSite::ForwardingSite;
  SiteProtocolKind Kind() const override { return SiteProtocolKind::Rest; }
  std::string RequestSteps() const override { return "PR"; }
  std::string LoadCredentials() override { return ""; }
  std::string CheckCredentials() override { return ""; }
  SiteBidOutcome PlaceBid(const std::string& /*itemNumber*/, Money /*maxBid*/,
                          BootInstant /*budgetEnd*/, SiteRequestRecorder* /*recorder*/) override {
    ADD_FAILURE() << "no bid to place";
    return {};
  }
};

// The bidder's window on the event loop, its log kept, ended three simulated minutes in.
struct HeadlessRun {
  HeadlessRun() {
    waiter.TerminateAt(start + minutes{3});
    context.site = h.context.site;
  }
  int Run() { return RunHeadlessBidder(context, backend, log, windowLog); }

  BidderHarness h;
  ManualLoopWaiter waiter{h.pc};
  const BootInstant start = h.pc.BootNow();
  TimedLog log{h.pc};
  HeadlessWindowLog windowLog{log};
  ui::EventLoopBackend backend{
      "KESTRIM BIDDER", h.pc, waiter, log,
      [this](int id, const std::string& text) { windowLog.TextChanged(id, text); }};
  BidderContext context{{backend, h.launcher, h.web, h.exit, h.settings, h.scratch.Folder(), h.pc},
                        h.siteClock,
                        h.power};
};

TEST(HeadlessBidder, a_stop_for_want_of_a_connection_is_tried_again_a_minute_later) {
  HeadlessRun run;
  BidderHarness& h = run.h;
  TimedLog& log = run.log;
  BidSlots rows;
  rows[0] = h.Row("1000000101", 3600);
  h.WriteRows(rows);
  // The connection is back as soon as the bidder has said it will try again.
  h.siteClock.failing = true;
  log.onLine = [&](const std::string& text) {
    if (text == HeadlessReconnectMessage(h.scratch.Folder())) h.siteClock.failing = false;
  };

  EXPECT_EQ(run.Run(), kHeadlessEndedExitStatus);

  ASSERT_GE(log.lines.size(), 4u);
  EXPECT_EQ(log.lines[0].text, ProtocolDescription(SiteProtocolKind::Classic));
  EXPECT_EQ(log.lines[1].text, kNoConnectionMessage);
  EXPECT_EQ(log.lines[1].priority, LogPriority::Err);
  EXPECT_EQ(log.lines[2].text, HeadlessReconnectMessage(h.scratch.Folder()));
  EXPECT_THAT(log.lines[3].text, HasSubstr("NEXT BID: ITEM 1000000101, MAX 25.00"));
  EXPECT_EQ(log.lines[3].at - run.start, kReconnectAfter);
  EXPECT_TRUE(run.backend.Terminated());
  EXPECT_EQ(kestrim::testing::ScratchDir::ReadFile(h.scratch.File("bid.txt")).substr(0, 10),
            "1000000101")
      << "the row stays";
}

TEST(HeadlessBidder, a_rest_folder_is_named_once_over_passes) {
  HeadlessRun run;
  BidderHarness& h = run.h;
  TimedLog& log = run.log;
  IdleRestSite site(*h.context.site);
  run.context.site = &site;
  h.WriteRows(BidSlots{});
  // A second pass: the list changes once the bidder waits for it.
  int waits = 0;
  log.onLine = [&](const std::string& text) {
    if (text == HeadlessWaitingMessage(h.scratch.Folder()) && ++waits == 1) h.WriteRows(BidSlots{});
  };

  EXPECT_EQ(run.Run(), kHeadlessEndedExitStatus);

  const std::string rest = ProtocolDescription(SiteProtocolKind::Rest);
  ASSERT_FALSE(log.lines.empty());
  EXPECT_EQ(log.lines[0].text, rest);
  EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                          [&](const TimedLog::Line& line) { return line.text == rest; }),
            1);
  EXPECT_EQ(waits, 2) << "two passes";
}

}  // namespace
}  // namespace kestrim::bidder
