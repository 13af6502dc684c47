// The site clock's refinement in simulated time: after a reading, up to three more exchanges
// two seconds apart, the least round-trip delay wins, nothing is asked or handed out in the
// quiet time before a fire instant, and exchanges without an answer change nothing.

#include "common/site_clock_refinement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "fake_site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim {
namespace {

using namespace std::chrono;
using Scripted = testing::FakeSiteClock::ScriptedExchange;

struct RefinementFixture {
  ManualPcClock pc{sys_days{year{2026} / June / 15} + hours{19}};
  testing::FakeSiteClock site{pc, hours{-7}};
  SiteClockRefinement refinement{site, pc, ExchangeThread::Caller};

  // Passes once a second for `span` from now, as the scheduler's passes come; the error of
  // every reading handed out, in order.
  std::vector<nanoseconds> PassFor(seconds span, BootInstant quietFrom) {
    std::vector<nanoseconds> handedOut;
    for (const BootInstant end = pc.BootNow() + span; pc.BootNow() < end; pc.Advance(1s)) {
      if (const std::optional<SiteTime> better = refinement.Pass(quietFrom)) {
        handedOut.push_back(better->offset);
      }
    }
    return handedOut;
  }
};

TEST(SiteClockRefinement, the_reading_with_the_least_round_trip_delay_becomes_the_anchor) {
  struct Case {
    std::string name;
    std::optional<milliseconds> firstDelay;  // none: the first reading had no answer
    std::vector<std::optional<Scripted>> exchanges;
    std::vector<nanoseconds> handedOut;  // errors of the readings handed out, in order
    milliseconds bestError;
  };
  const Case cases[] = {
      {.name = "lowest delay wins, a later higher one does not replace it",
       .firstDelay = 40ms,
       .exchanges = {Scripted{-10ms, 30ms}, Scripted{3ms, 6ms}, Scripted{20ms, 12ms}},
       .handedOut = {-10ms, 3ms},
       .bestError = 3ms},
      {.name = "the first reading is the best: nothing moves",
       .firstDelay = 5ms,
       .exchanges = {Scripted{-10ms, 30ms}, Scripted{3ms, 20ms}, Scripted{20ms, 10ms}},
       .handedOut = {},
       .bestError = 30ms},
      {.name = "an equal delay does not replace the reading before it",
       .firstDelay = 10ms,
       .exchanges = {Scripted{-4ms, 10ms}, std::nullopt, Scripted{8ms, 11ms}},
       .handedOut = {},
       .bestError = 30ms},
      {.name = "no answer at all changes nothing",
       .firstDelay = 40ms,
       .exchanges = {std::nullopt, std::nullopt, std::nullopt},
       .handedOut = {},
       .bestError = 30ms},
      {.name = "answers between silences still count",
       .firstDelay = 40ms,
       .exchanges = {std::nullopt, Scripted{-2ms, 25ms}, std::nullopt},
       .handedOut = {-2ms},
       .bestError = -2ms},
      {.name = "an answer claiming a negative round trip is not trusted",
       .firstDelay = 40ms,
       .exchanges = {Scripted{-200ms, -5ms}, Scripted{4ms, 39ms}, std::nullopt},
       .handedOut = {4ms},
       .bestError = 4ms},
      {.name = "any answer beats a first reading on the uncorrected PC clock",
       .firstDelay = std::nullopt,
       .exchanges = {std::nullopt, Scripted{7ms, 90ms}, Scripted{-1ms, 95ms}},
       .handedOut = {7ms},
       .bestError = 7ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefinementFixture f;
    f.site.nowError = 30ms;
    f.site.nowDelay = c.firstDelay;
    f.site.exchanges.assign(c.exchanges.begin(), c.exchanges.end());
    const SiteTime first = *f.site.Now();
    f.refinement.Begin(first);
    EXPECT_EQ(f.PassFor(10s, f.pc.BootNow() + 1h), c.handedOut);
    EXPECT_TRUE(f.refinement.Finished());
    EXPECT_EQ(f.site.exchangeCalls, kRefiningExchanges);
    EXPECT_EQ(f.refinement.Best().offset, c.bestError);
    // The best reading ties the true site time to the boot clock, off by its own error only.
    const SiteTime truth = f.site.Exact();
    EXPECT_EQ(f.refinement.Best().BootAt(truth.civil) - truth.BootAt(truth.civil), -c.bestError);
    ASSERT_EQ(f.refinement.Readings().size(), 4u);
    EXPECT_EQ(f.refinement.Readings()[0]->roundTripDelay, first.roundTripDelay);
    for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
      EXPECT_EQ(f.refinement.Readings()[i + 1].has_value(), c.exchanges[i].has_value()) << i;
    }
  }
}

TEST(SiteClockRefinement, exchanges_come_two_seconds_apart_and_stop_at_the_quiet_time) {
  RefinementFixture f;
  f.site.nowError = 30ms;
  f.site.nowDelay = 40ms;
  // The third would be the best, but it would fall into the quiet time.
  f.site.exchanges = {Scripted{12ms, 35ms}, Scripted{-5ms, 15ms}, Scripted{1ms, 2ms}};
  std::vector<nanoseconds> askedAt;
  std::vector<milliseconds> timeouts;
  f.refinement.Begin(*f.site.Now());
  const BootInstant begun = f.pc.BootNow();
  f.site.duringExchange = [&] {
    askedAt.push_back(f.pc.BootNow() - begun);
    timeouts.push_back(f.site.lastExchangeTimeout);
  };
  const BootInstant quietFrom = begun + 4500ms;

  EXPECT_EQ(f.PassFor(20s, quietFrom), (std::vector<nanoseconds>{12ms, -5ms}));
  EXPECT_EQ(askedAt, (std::vector<nanoseconds>{2s, 4s}));
  // Each answer is awaited only until the quiet time begins, at most the usual five seconds.
  EXPECT_EQ(timeouts, (std::vector<milliseconds>{2500ms, 500ms}));
  EXPECT_TRUE(f.refinement.Finished());
  EXPECT_EQ(f.refinement.Best().offset, -5ms);
  EXPECT_EQ(f.refinement.Readings().size(), 3u);

  // Far from any fire instant, the reply time-out is the usual one.
  RefinementFixture far;
  far.site.exchanges = {Scripted{1ms, 1ms}};
  far.refinement.Begin(*far.site.Now());
  far.PassFor(3s, far.pc.BootNow() + 1h);
  EXPECT_EQ(far.site.lastExchangeTimeout, 5000ms);
}

TEST(SiteClockRefinement, an_answer_that_comes_in_inside_the_quiet_time_moves_nothing) {
  RefinementFixture f;
  f.site.nowError = 30ms;
  f.site.nowDelay = 40ms;
  f.site.exchanges = {Scripted{-3ms, 1ms}};
  f.refinement.Begin(*f.site.Now());
  const BootInstant quietFrom = f.pc.BootNow() + 3s;
  // The exchange starts 2 s after the reading and its answer takes 1.5 s to come.
  f.site.duringExchange = [&] { f.pc.Advance(1500ms); };

  EXPECT_TRUE(f.PassFor(10s, quietFrom).empty());
  EXPECT_EQ(f.refinement.Best().offset, 30ms);
  EXPECT_EQ(f.site.exchangeCalls, 1);
}

TEST(SiteClockRefinement, a_new_reading_starts_a_new_refinement_and_abandon_ends_it) {
  RefinementFixture f;
  f.site.exchanges = {Scripted{9ms, 1ms}, Scripted{4ms, 1ms}};
  f.refinement.Begin(*f.site.Now());
  f.PassFor(3s, f.pc.BootNow() + 1h);
  EXPECT_EQ(f.refinement.Best().offset, 9ms);

  f.site.nowError = 50ms;
  f.site.nowDelay = 60ms;
  f.refinement.Begin(*f.site.Now());
  EXPECT_EQ(f.refinement.Best().offset, 50ms);
  ASSERT_EQ(f.refinement.Readings().size(), 1u);

  f.refinement.Abandon();
  EXPECT_TRUE(f.PassFor(10s, f.pc.BootNow() + 1h).empty());
  EXPECT_EQ(f.site.exchangeCalls, 1);
  EXPECT_EQ(f.refinement.Best().offset, 50ms);
}

}  // namespace
}  // namespace kestrim
