// The practice site's time server on a jittery path: each request and each answer held back by
// a seeded random delay of its own, seen through the real site clock's exchanges on the real
// clock, and the refinement on a thread of its own anchoring where the readings agree.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <thread>
#include <vector>

#include "common/settings.h"
#include "common/site_clock.h"
#include "common/site_clock_refinement.h"
#include "path_delay.h"
#include "platform/net/curl_web_client.h"
#include "platform/net/sntp_client.h"
#include "platform/pc_clock.h"
#include "practice_site.h"
#include "scenario.h"
#include "scratch_dir.h"

namespace kestrim::sandbox {
namespace {

using namespace std::chrono;

TEST(SandboxPathDelay, draws_are_within_the_maximum_independent_and_repeated_by_the_seed) {
  PathDelay first(50ms, 1234);
  PathDelay again(50ms, 1234);
  PathDelay other(50ms, 1235);
  std::set<std::int64_t> seen;
  int differentDirections = 0;
  int differentSeeds = 0;
  for (int i = 0; i < 200; ++i) {
    const PathDelays draw = first.Next();
    const PathDelays repeated = again.Next();
    const PathDelays otherDraw = other.Next();
    EXPECT_EQ(draw.request, repeated.request);
    EXPECT_EQ(draw.answer, repeated.answer);
    for (const microseconds delay : {draw.request, draw.answer}) {
      EXPECT_GE(delay, 0us);
      EXPECT_LE(delay, 50ms);
      seen.insert(std::min<std::int64_t>(delay.count() / 10'000, 4));  // which fifth of the range
    }
    differentDirections += draw.request != draw.answer ? 1 : 0;
    differentSeeds += draw.request != otherDraw.request ? 1 : 0;
  }
  EXPECT_EQ(seen.size(), 5u);  // the whole range is drawn
  EXPECT_GE(differentDirections, 190);
  EXPECT_GE(differentSeeds, 190);

  // A seed the site picks can be given again (the option and the scenario take 63 bits).
  for (int i = 0; i < 64; ++i) EXPECT_LE(FreshSeed(), static_cast<std::uint64_t>(kLargestSeed));

  PathDelay none(0ms, 1234);
  const PathDelays nothing = none.Next();
  EXPECT_EQ(nothing.request, 0us);
  EXPECT_EQ(nothing.answer, 0us);
}

// What the site's draws must show in an exchange: the round trip holds both delays, and the
// offset is the site's own plus half their difference, off by no more than half of the rest of
// the round trip (the two directions' remaining times are both positive).
void ExpectReadingOfDraws(const SiteTime& reading, const PathDelays& draw,
                          milliseconds siteOffset) {
  ASSERT_TRUE(reading.roundTripDelay.has_value());
  const nanoseconds delays = draw.request + draw.answer;
  const nanoseconds rest = *reading.roundTripDelay - delays;
  EXPECT_GE(rest, -1us) << "round trip shorter than the delays drawn";
  const nanoseconds expected = siteOffset + (draw.request - draw.answer) / 2;
  EXPECT_LE(abs(reading.offset - expected), rest / 2 + 1us)
      << "offset " << reading.offset.count() << " ns, expected " << expected.count() << " ns";
}

struct JitterySite {
  explicit JitterySite(milliseconds offset) : site(JitteryScenario(offset), pc, Options()) {
    site.Start();
    settings.timeServerHost = "127.0.0.1:" + std::to_string(site.SntpPort());
  }
  static Scenario JitteryScenario(milliseconds offset) {
    Scenario scenario = Scenario::Demo();
    scenario.clockOffset = offset;
    scenario.sntpDelayMax = kMax;
    scenario.sntpDelaySeed = kSeed;
    return scenario;
  }
  PracticeSiteOptions Options() const {
    return {.workFolder = scratch.Path(), .writeLogFile = false};
  }

  static constexpr milliseconds kMax{30};
  static constexpr std::uint64_t kSeed = 20261217;
  testing::ScratchDir scratch;
  SystemPcClock pc;
  PracticeSite site;
  Settings settings;
  CurlWebClient web{{.agentName = "KESTRIM TEST"}};
  SiteClock clock{web, pc, settings};
  PathDelay draws{kMax, kSeed};  // the site's draws, repeated
};

TEST(SandboxJitteryTimeServer, each_direction_is_held_back_by_its_own_seeded_draw) {
  JitterySite s(milliseconds{1250});
  EXPECT_EQ(s.site.GetScenario().sntpDelaySeed, JitterySite::kSeed);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const std::optional<SiteTime> reading = s.clock.Exchange(kSntpReplyTimeout, {});
    ASSERT_TRUE(reading.has_value());
    ExpectReadingOfDraws(*reading, s.draws.Next(), milliseconds{1250});
  }
}

TEST(SandboxJitteryTimeServer, refinement_on_its_own_thread_anchors_where_the_readings_agree) {
  constexpr milliseconds kSiteOffset{-400};
  JitterySite s(kSiteOffset);
  SiteClockRefinement refinement(s.clock, s.pc, ExchangeThread::Own, milliseconds{20});
  const std::optional<SiteTime> first = s.clock.Exchange(kSntpReplyTimeout, {});
  ASSERT_TRUE(first.has_value());
  refinement.Begin(*first, EarlierReadings::Drop);
  std::vector<SiteTime> handedOut;
  while (!refinement.Finished()) {  // the passes of a scheduler, on the real clock
    if (const auto better = refinement.Pass(s.pc.BootNow() + hours{1}))
      handedOut.push_back(*better);
    std::this_thread::sleep_for(milliseconds{5});
  }

  const auto& readings = refinement.Readings();
  ASSERT_EQ(readings.size(), 1u + kRefiningExchanges);
  const SiteTime* least = nullptr;
  for (const std::optional<SiteTime>& reading : readings) {
    ASSERT_TRUE(reading.has_value());
    ExpectReadingOfDraws(*reading, s.draws.Next(), kSiteOffset);
    if (least == nullptr || *reading->roundTripDelay < *least->roundTripDelay) least = &*reading;
  }
  // The anchor lies within the least-delay reading's own bound, in a bound no wider, and the
  // site's true offset lies within it.
  const SiteTime& anchor = refinement.Best();
  ASSERT_TRUE(anchor.roundTripDelay.has_value());
  EXPECT_LE(*anchor.roundTripDelay, *least->roundTripDelay);
  EXPECT_LE(abs(anchor.offset - least->offset), *least->roundTripDelay / 2);
  EXPECT_LE(abs(anchor.offset - kSiteOffset), *anchor.roundTripDelay / 2 + 1us);
  // Each anchor handed out was narrower than every one before it.
  for (std::size_t i = 1; i < handedOut.size(); ++i) {
    EXPECT_LT(*handedOut[i].roundTripDelay, *handedOut[i - 1].roundTripDelay);
  }
}

}  // namespace
}  // namespace kestrim::sandbox
