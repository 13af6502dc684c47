// Fire precision of the bidder: from the tick of the local clock's second in which the fire
// condition first holds to the first request of the placement (the sign-in page) reaching the
// practice site. The real scheduler runs in a headless window whose idle loop spins as the
// real one does; the site, the web client and the site clock are the real ones, on loopback.
//
//   cmake --build <dir> --target fire_precision_bench && <dir>/bin/fire_precision_bench [ROUNDS]
//
// Each round lists five auctions ending a few seconds apart; ten fires by default.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "bidder/bidder_dlg.h"
#include "common/credential_file.h"
#include "common/web_client_factory.h"
#include "platform/dialog/headless_backend.h"
#include "platform/power/recording_power_services.h"
#include "practice_site.h"

namespace kestrim {
namespace {
using namespace std::chrono;

// The PC clock, noting the real instant at which each local second was first read: that is
// when the scheduler could first see the new second.
class TickObservingClock final : public PcClock {
 public:
  TimePoint UtcNow() override { return m_system.UtcNow(); }
  DateTime LocalNow() override {
    const DateTime now = m_system.LocalNow();
    if (m_firstSeen.empty() || m_firstSeen.back().first != now) {
      m_firstSeen.emplace_back(now, m_system.UtcNow());
    }
    return now;
  }
  BootInstant BootNow() override { return m_system.BootNow(); }
  MonotonicInstant MonotonicNow() override { return m_system.MonotonicNow(); }
  void Sleep(milliseconds duration) override { m_system.Sleep(duration); }
  void WaitUntil(BootInstant instant) override { m_system.WaitUntil(instant); }

  // The first-seen instant of the latest second first seen at or before `utc`.
  std::optional<TimePoint> TickBefore(TimePoint utc) const {
    std::optional<TimePoint> tick;
    for (const auto& [second, seen] : m_firstSeen) {
      if (seen <= utc) tick = seen;
    }
    return tick;
  }

 private:
  SystemPcClock m_system;
  std::vector<std::pair<DateTime, TimePoint>> m_firstSeen;
};

system_clock::time_point ParseStamp(const std::string& stamp) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &s, &ms);
  return DateTime(y, mo, d, h, mi, s).Civil() + milliseconds{ms};
}

std::vector<double> RunRound(int round) {
  TickObservingClock clock;
  SystemPcClock siteClockSource;
  sandbox::Scenario scenario;
  scenario.accounts = {{.user = "bench", .password = "bench-pass"}};
  for (int i = 0; i < 5; ++i) {
    scenario.auctions.push_back({.item = "20000000" + std::to_string(10 + i),
                                 .title = "Fire precision " + std::to_string(round),
                                 .end = seconds{12 + 3 * i},
                                 .price = 100,
                                 .increment = 10});
  }
  sandbox::PracticeSite site(scenario, siteClockSource,
                             sandbox::PracticeSiteOptions{.writeLogFile = false});
  site.Start();
  const auto environment = site.Environment();
  const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
  auto web = MakeWebClient(Program::Bidder, settings);
  SiteClock siteClock(*web, clock, settings);
  CredentialFile::Write("bench", "bench-pass", settings.credentialKey);
  BidSlots rows;
  for (int i = 0; i < 5; ++i) {
    const sandbox::Auction auction = *site.FindAuction(scenario.auctions[i].item);
    BidSlot& row = rows[i];
    row.itemNumber = auction.item;
    row.statusFlag = 'V';
    row.description = (auction.title + std::string(40, ' ')).substr(0, 40);
    row.maxBidDollars = 5;
    row.endYear = auction.end.Year();
    row.endMonth = auction.end.Month();
    row.endDay = auction.end.Day();
    row.endHour = auction.end.Hour();
    row.endMinute = auction.end.Minute();
    row.endSecond = auction.end.Second();
    row.leadTime = 3;
  }
  BidListFile::Write(rows, BlankRowForm::Long);

  ui::HeadlessBackend windows("KESTRIM BIDDER");
  RecordingLauncher launcher;
  RecordingPowerServices power;
  ProcessExit exit;
  bidder::BidderContext context{{windows, launcher, *web, exit, settings}, siteClock, clock, power};
  windows.UseClock(clock);
  bidder::CBidderDlg dialog(context);
  windows.OnNextModal([&](ui::HeadlessWindow& w) {
    const auto deadline = steady_clock::now() + seconds{60};
    while (steady_clock::now() < deadline && !dialog.Scheduler().Stopped()) {
      w.RunTimers();
      // Sleeps to the next timer as a window loop does.
      if (const auto next = w.NextTimerDue()) {
        const auto wait = *next - clock.MonotonicNow();
        if (wait > nanoseconds::zero()) std::this_thread::sleep_for(wait);
      }
    }
    w.PressEscape();
  });
  dialog.DoModal(windows);

  std::vector<double> latencies;
  for (const auto& entry : site.RequestLog()) {
    if (entry.path.find("/ws2/") != 0) continue;  // the sign-in page opens every placement
    const auto arrived = ParseStamp(entry.time);
    // The site's stamp is cut to the millisecond: the arrival lies within the next one, so the
    // middle of that millisecond stands for it (and figures are good to half a millisecond).
    if (auto tick = clock.TickBefore(arrived + milliseconds{1})) {
      const double ms = duration<double, std::milli>(arrived - *tick).count() + 0.5;
      latencies.push_back(std::max(ms, 0.0));
    }
  }
  return latencies;
}

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  char folder[] = "/tmp/kestrim-fire-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::filesystem::current_path(folder);
  std::vector<double> all;
  for (int round = 0; round < rounds; ++round) {
    const auto latencies = kestrim::RunRound(round);
    all.insert(all.end(), latencies.begin(), latencies.end());
  }
  std::filesystem::current_path("/");
  std::filesystem::remove_all(folder);
  if (all.empty()) {
    std::fprintf(stderr, "no fire was measured\n");
    return 1;
  }
  std::sort(all.begin(), all.end());
  const double median = all.size() % 2 == 1 ? all[all.size() / 2]
                                            : (all[all.size() / 2 - 1] + all[all.size() / 2]) / 2;
  std::printf("fires: %zu  median: %.1f ms  worst: %.1f ms  best: %.1f ms (+-0.5 ms)\n", all.size(),
              median, all.back(), all.front());
  return 0;
}
