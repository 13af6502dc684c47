// The site clock's refinement in simulated time: after a reading, up to three more exchanges
// two seconds apart, the anchor is what their bounds agree on, nothing is asked or handed out in
// the quiet time before a fire instant, and exchanges without an answer change nothing.

#include "common/site_clock_refinement.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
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

// Readings a few seconds apart widen each other's bounds by their drift allowance, well under
// this.
constexpr nanoseconds kDriftSlack = 100us;

void ExpectNear(const std::vector<nanoseconds>& errors, const std::vector<nanoseconds>& expected) {
  ASSERT_EQ(errors.size(), expected.size());
  for (std::size_t i = 0; i < errors.size(); ++i) {
    EXPECT_LE(abs(errors[i] - expected[i]), kDriftSlack) << i;
  }
}

TEST(SiteClockRefinement, the_anchor_becomes_what_the_readings_agree_on) {
  struct Case {
    std::string name;
    std::optional<milliseconds> firstDelay;  // none: the first reading had no answer
    std::vector<std::optional<Scripted>> exchanges;
    std::vector<nanoseconds> handedOut;  // errors of the anchors handed out, in order
    nanoseconds bestError;
    std::optional<nanoseconds> bestWidth;
  };
  // The first reading stands 15 ms off (30 ms with no answer); each reading bounds the truth
  // within half its round trip: error 15 ms, delay 40 ms -> the anchor's error in [-5, 35] ms.
  const Case cases[] = {
      {.name = "the least-delay bound, cut down by the others",
       .firstDelay = 40ms,  // [-5, 35]
       .exchanges = {Scripted{-10ms, 30ms}, Scripted{3ms, 8ms}, Scripted{8ms, 20ms}},
       .handedOut = {0ms, 2ms},  // [-5, 5], then [-1, 5]; [-2, 18] cuts nothing
       .bestError = 2ms,
       .bestWidth = 6ms},
      {.name = "bounds that hold the first one's move nothing",
       .firstDelay = 40ms,
       .exchanges = {Scripted{15ms, 80ms}, Scripted{10ms, 90ms}, Scripted{20ms, 100ms}},
       .handedOut = {},
       .bestError = 15ms,
       .bestWidth = 40ms},
      {.name = "no answer at all changes nothing",
       .firstDelay = 40ms,
       .exchanges = {std::nullopt, std::nullopt, std::nullopt},
       .handedOut = {},
       .bestError = 15ms,
       .bestWidth = 40ms},
      {.name = "answers between silences still count",
       .firstDelay = 40ms,
       .exchanges = {std::nullopt, Scripted{-2ms, 25ms}, std::nullopt},
       .handedOut = {2750us},  // [-5, 10.5]
       .bestError = 2750us,
       .bestWidth = 15500us},
      {.name = "an answer claiming a negative round trip bounds nothing",
       .firstDelay = 40ms,
       .exchanges = {Scripted{-200ms, -5ms}, Scripted{4ms, 10ms}, std::nullopt},
       .handedOut = {4ms},  // [-1, 9]
       .bestError = 4ms,
       .bestWidth = 10ms},
      {.name = "any answer beats a first reading on the uncorrected PC clock",
       .firstDelay = std::nullopt,
       .exchanges = {std::nullopt, Scripted{7ms, 90ms}, Scripted{-1ms, 95ms}},
       .handedOut = {7ms, 4250us},  // [-38, 52], then [-38, 46.5]
       .bestError = 4250us,
       .bestWidth = 84500us},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefinementFixture f;
    f.site.nowError = c.firstDelay ? 15ms : 30ms;
    f.site.nowDelay = c.firstDelay;
    f.site.exchanges.assign(c.exchanges.begin(), c.exchanges.end());
    const SiteTime first = *f.site.Now();
    f.refinement.Begin(first, EarlierReadings::Drop);
    ExpectNear(f.PassFor(10s, f.pc.BootNow() + 1h), c.handedOut);
    EXPECT_TRUE(f.refinement.Finished());
    EXPECT_EQ(f.site.exchangeCalls, kRefiningExchanges);
    const SiteTime& best = f.refinement.Best();
    EXPECT_LE(abs(best.offset - c.bestError), kDriftSlack);
    ASSERT_EQ(best.roundTripDelay.has_value(), c.bestWidth.has_value());
    if (c.bestWidth) {
      EXPECT_LE(abs(*best.roundTripDelay - *c.bestWidth), 2 * kDriftSlack);
    }
    // The anchor ties the true site time to the boot clock, off by its own error only.
    const SiteTime truth = f.site.Exact();
    EXPECT_EQ(best.BootAt(truth.civil) - truth.BootAt(truth.civil), -best.offset);
    ASSERT_EQ(f.refinement.Readings().size(), 4u);
    EXPECT_EQ(f.refinement.Readings()[0]->roundTripDelay, first.roundTripDelay);
    for (std::size_t i = 0; i < c.exchanges.size(); ++i) {
      EXPECT_EQ(f.refinement.Readings()[i + 1].has_value(), c.exchanges[i].has_value()) << i;
    }
  }
}

TEST(SiteClockRefinement, the_least_delay_reading_wins_and_a_high_delay_one_cannot_pull_it) {
  struct Case {
    std::string name;
    milliseconds firstError;
    milliseconds firstDelay;
    std::vector<std::optional<Scripted>> exchanges;
    nanoseconds bestError;
    nanoseconds bestWidth;
  };
  // The least-delay reading stands 3 ms off with a 4 ms round trip: its anchor's error lies in
  // [1, 5] ms. Readings whose bounds hold all of that leave the anchor at its offset, wherever
  // it comes and however far off their own offsets are; none moves the anchor out of its bound.
  const Case cases[] = {
      {.name = "the first reading, before high-delay answers that hold it",
       .firstError = 3ms,
       .firstDelay = 4ms,
       .exchanges = {Scripted{30ms, 70ms}, Scripted{-20ms, 60ms}, Scripted{10ms, 40ms}},
       .bestError = 3ms,
       .bestWidth = 4ms},
      {.name = "an exchange between high-delay ones",
       .firstError = -25ms,
       .firstDelay = 60ms,  // [-55, 5]
       .exchanges = {Scripted{20ms, 50ms}, Scripted{3ms, 4ms}, Scripted{-30ms, 90ms}},
       .bestError = 3ms,
       .bestWidth = 4ms},
      {.name = "the last exchange, after all the high-delay ones",
       .firstError = 40ms,
       .firstDelay = 90ms,  // [-5, 85]
       .exchanges = {Scripted{-15ms, 50ms}, Scripted{25ms, 80ms}, Scripted{3ms, 4ms}},
       .bestError = 3ms,
       .bestWidth = 4ms},
      {.name = "high-delay readings that share nothing with it leave it alone",
       .firstError = 3ms,
       .firstDelay = 4ms,
       // [50, 110] and [-115, -25]
       .exchanges = {Scripted{80ms, 60ms}, std::nullopt, Scripted{-70ms, 90ms}},
       .bestError = 3ms,
       .bestWidth = 4ms},
      {.name = "one that shares part of its bound moves it within that bound only",
       .firstError = 3ms,
       .firstDelay = 4ms,
       .exchanges = {Scripted{24ms, 45ms}},  // [1.5, 46.5]: the truth in [1.5, 5]
       .bestError = 3250us,
       .bestWidth = 3500us},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefinementFixture f;
    f.site.nowError = c.firstError;
    f.site.nowDelay = c.firstDelay;
    f.site.exchanges.assign(c.exchanges.begin(), c.exchanges.end());
    f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
    f.PassFor(10s, f.pc.BootNow() + 1h);
    const SiteTime& best = f.refinement.Best();
    EXPECT_LE(abs(best.offset - c.bestError), kDriftSlack);
    ASSERT_TRUE(best.roundTripDelay.has_value());
    EXPECT_LE(abs(*best.roundTripDelay - c.bestWidth), 2 * kDriftSlack);
    // Never outside the least-delay reading's own bound.
    EXPECT_LE(abs(best.offset - 3ms), 2ms + kDriftSlack);
  }
}

TEST(SiteClockRefinement, a_reading_beside_a_refinement_under_way_adds_its_exchanges_to_it) {
  RefinementFixture f;
  f.site.nowError = 15ms;
  f.site.nowDelay = 40ms;  // [-5, 35]
  // One answer of each reading's refinement narrows the anchor: [-25, 5], then [-2, 2].
  f.site.exchanges = {Scripted{-10ms, 30ms}, std::nullopt, std::nullopt, std::nullopt,
                      Scripted{0ms, 4ms}};
  std::vector<nanoseconds> askedAt;
  const BootInstant begun = f.pc.BootNow();
  f.site.duringExchange = [&] { askedAt.push_back(f.pc.BootNow() - begun); };
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  ExpectNear(f.PassFor(3s, f.pc.BootNow() + 1h), {0ms});  // the exchange at 2 s: [-5, 5]

  // A second reading at 3 s, as the countdown's after the load's, keeps the refinement going:
  // the two exchanges still owed and its own three, the first two seconds after it, then two
  // seconds apart.
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Keep);
  ExpectNear(f.PassFor(20s, f.pc.BootNow() + 1h), {0ms});  // [-2, 2]: narrower, same middle
  EXPECT_EQ(askedAt, (std::vector<nanoseconds>{2s, 5s, 7s, 9s, 11s, 13s}));
  EXPECT_TRUE(f.refinement.Finished());
  EXPECT_EQ(f.refinement.Readings().size(), 2u + 2 * kRefiningExchanges);
  EXPECT_LE(abs(*f.refinement.Best().roundTripDelay - 4ms), 2 * kDriftSlack);

  // Readings in a row owe no more exchanges than the readings kept beside the latest.
  RefinementFixture many;
  for (int i = 0; i < 4; ++i) many.refinement.Begin(*many.site.Now(), EarlierReadings::Keep);
  many.PassFor(30s, many.pc.BootNow() + 1h);
  EXPECT_EQ(many.site.exchangeCalls, static_cast<int>(kKeptReadings) - 1);

  // Without the earlier readings the refinement under way is given up, its owed exchanges too.
  RefinementFixture dropped;
  dropped.refinement.Begin(*dropped.site.Now(), EarlierReadings::Drop);
  dropped.refinement.Begin(*dropped.site.Now(), EarlierReadings::Drop);
  dropped.PassFor(30s, dropped.pc.BootNow() + 1h);
  EXPECT_EQ(dropped.site.exchangeCalls, kRefiningExchanges);
}

TEST(SiteClockRefinement, earlier_readings_are_kept_across_refinements_until_dropped) {
  RefinementFixture f;
  f.site.nowError = 15ms;
  f.site.nowDelay = 40ms;                      // [-5, 35]
  f.site.exchanges = {Scripted{-10ms, 30ms}};  // [-25, 5]
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  f.PassFor(10s, f.pc.BootNow() + 1h);
  EXPECT_LE(abs(f.refinement.Best().offset), kDriftSlack);  // [-5, 5]

  // A later reading is agreed with the kept ones at once: [-4, 36] narrows them to [-4, 5].
  f.pc.Advance(1s);
  f.site.nowError = 16ms;
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Keep);
  EXPECT_LE(abs(f.refinement.Best().offset - 500us), kDriftSlack);
  EXPECT_EQ(f.refinement.Readings().size(), 2u + kRefiningExchanges);

  // Only the latest kKeptReadings count.
  for (std::size_t i = 0; i < kKeptReadings; ++i) {
    f.refinement.Begin(*f.site.Now(), EarlierReadings::Keep);
  }
  EXPECT_EQ(f.refinement.Readings().size(), kKeptReadings);

  // After a suspend or a step of the PC clock the new reading stands alone.
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  EXPECT_EQ(f.refinement.Best().offset, 16ms);
  EXPECT_EQ(f.refinement.Readings().size(), 1u);
}

TEST(SiteClockRefinement, exchanges_come_two_seconds_apart_and_stop_at_the_quiet_time) {
  RefinementFixture f;
  f.site.nowError = 15ms;
  f.site.nowDelay = 40ms;  // [-5, 35]
  // The third would narrow the anchor most, but it would fall into the quiet time.
  f.site.exchanges = {Scripted{12ms, 35ms}, Scripted{-5ms, 15ms}, Scripted{1ms, 2ms}};
  std::vector<nanoseconds> askedAt;
  std::vector<milliseconds> timeouts;
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  const BootInstant begun = f.pc.BootNow();
  f.site.duringExchange = [&] {
    askedAt.push_back(f.pc.BootNow() - begun);
    timeouts.push_back(f.site.lastExchangeTimeout);
  };
  const BootInstant quietFrom = begun + 4500ms;

  ExpectNear(f.PassFor(20s, quietFrom), {12250us, -1250us});  // [-5, 29.5], then [-5, 2.5]
  EXPECT_EQ(askedAt, (std::vector<nanoseconds>{2s, 4s}));
  // Each answer is awaited only until a pass can still take it before the quiet time begins, at
  // most the usual five seconds.
  EXPECT_EQ(timeouts, (std::vector<milliseconds>{2500ms - kAnswerTakenBeforeQuiet,
                                                 500ms - kAnswerTakenBeforeQuiet}));
  EXPECT_TRUE(f.refinement.Finished());
  EXPECT_LE(abs(f.refinement.Best().offset - -1250us), kDriftSlack);
  EXPECT_EQ(f.refinement.Readings().size(), 3u);

  // Far from any fire instant, the reply time-out is the usual one.
  RefinementFixture far;
  far.site.exchanges = {Scripted{1ms, 1ms}};
  far.refinement.Begin(*far.site.Now(), EarlierReadings::Drop);
  far.PassFor(3s, far.pc.BootNow() + 1h);
  EXPECT_EQ(far.site.lastExchangeTimeout, 5000ms);
}

TEST(SiteClockRefinement, an_exchange_asked_close_to_the_quiet_time_wants_a_pass_before_it) {
  ManualPcClock pc{sys_days{year{2026} / June / 15} + hours{19}};
  testing::FakeSiteClock site{pc, hours{-7}};
  site.nowError = 2ms;
  site.nowDelay = 40ms;  // [-18, 22]
  site.exchanges = {Scripted{1ms, 2ms}};
  std::promise<void> asked;
  std::promise<void> answer;
  std::shared_future<void> answered = answer.get_future().share();
  // On the exchange's own thread: the answer comes only when the test lets it.
  site.duringExchange = [&] {
    asked.set_value();
    answered.wait();
  };
  SiteClockRefinement refinement{site, pc, ExchangeThread::Own};
  refinement.Begin(*site.Now(), EarlierReadings::Drop);
  const BootInstant quietFrom = pc.BootNow() + 2500ms;
  EXPECT_EQ(refinement.NextPassAt(quietFrom), std::nullopt);  // nothing under way

  // Asked at 2 s, too close to the quiet time for the owner's next pass a second later.
  pc.Advance(2s);
  EXPECT_FALSE(refinement.Pass(quietFrom).has_value());
  asked.get_future().wait();
  const BootInstant lastTake = quietFrom - kAnswerTakenBeforeQuiet;
  EXPECT_EQ(refinement.NextPassAt(quietFrom), lastTake);

  // At that pass the answer, in by then, moves the anchor: [0, 2].
  pc.Advance(lastTake - pc.BootNow());
  answer.set_value();
  std::optional<SiteTime> better;
  while (!better) {
    better = refinement.Pass(quietFrom);
    if (!better) std::this_thread::yield();  // until the exchange's thread has returned
  }
  EXPECT_LE(abs(better->offset - 1ms), kDriftSlack);
  EXPECT_EQ(refinement.NextPassAt(quietFrom), std::nullopt);
  EXPECT_EQ(site.lastExchangeTimeout, 500ms - kAnswerTakenBeforeQuiet);
}

TEST(SiteClockRefinement, an_answer_that_comes_in_inside_the_quiet_time_moves_nothing) {
  RefinementFixture f;
  f.site.nowError = 30ms;
  f.site.nowDelay = 40ms;
  f.site.exchanges = {Scripted{-3ms, 1ms}};
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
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
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  f.PassFor(3s, f.pc.BootNow() + 1h);
  EXPECT_EQ(f.refinement.Best().offset, 9ms);

  f.site.nowError = 50ms;
  f.site.nowDelay = 60ms;
  f.refinement.Begin(*f.site.Now(), EarlierReadings::Drop);
  EXPECT_EQ(f.refinement.Best().offset, 50ms);
  ASSERT_EQ(f.refinement.Readings().size(), 1u);

  f.refinement.Abandon();
  EXPECT_TRUE(f.PassFor(10s, f.pc.BootNow() + 1h).empty());
  EXPECT_EQ(f.site.exchangeCalls, 1);
  EXPECT_EQ(f.refinement.Best().offset, 50ms);
}

}  // namespace
}  // namespace kestrim
