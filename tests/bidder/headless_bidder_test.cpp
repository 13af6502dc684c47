// The headless bidder's run: the real window and scheduler on the event loop without a
// display, in simulated time. A stop for want of a connection is tried again a minute later.

#include "bidder/headless_bidder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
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

TEST(HeadlessBidder, a_stop_for_want_of_a_connection_is_tried_again_a_minute_later) {
  BidderHarness h;
  BidSlots rows;
  rows[0] = h.Row("1000000101", 3600);
  h.WriteRows(rows);
  ManualLoopWaiter waiter(h.pc);
  const BootInstant start = h.pc.BootNow();
  waiter.TerminateAt(start + minutes{3});
  TimedLog log(h.pc);
  HeadlessWindowLog windowLog(log);
  ui::EventLoopBackend backend(
      "KESTRIM BIDDER", h.pc, waiter, log,
      [&](int id, const std::string& text) { windowLog.TextChanged(id, text); });
  BidderContext context{{backend, h.launcher, h.web, h.exit, h.settings, h.scratch.Folder(), h.pc},
                        h.siteClock,
                        h.power};
  context.site = h.context.site;
  // The connection is back as soon as the bidder has said it will try again.
  h.siteClock.failing = true;
  log.onLine = [&](const std::string& text) {
    if (text == HeadlessReconnectMessage()) h.siteClock.failing = false;
  };

  EXPECT_EQ(RunHeadlessBidder(context, backend, log, windowLog), kHeadlessEndedExitStatus);

  ASSERT_GE(log.lines.size(), 3u);
  EXPECT_EQ(log.lines[0].text, kNoConnectionMessage);
  EXPECT_EQ(log.lines[0].priority, LogPriority::Err);
  EXPECT_EQ(log.lines[1].text, HeadlessReconnectMessage());
  EXPECT_THAT(log.lines[2].text, HasSubstr("NEXT BID: ITEM 1000000101, MAX 25.00"));
  EXPECT_EQ(log.lines[2].at - start, kReconnectAfter);
  EXPECT_TRUE(backend.Terminated());
  EXPECT_EQ(kestrim::testing::ScratchDir::ReadFile(h.scratch.File("bid.txt")).substr(0, 10),
            "1000000101")
      << "the row stays";
}

}  // namespace
}  // namespace kestrim::bidder
