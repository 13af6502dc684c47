// Fire precision of the bidder: from the tick of the second in which the fire condition first
// holds to the first request of the placement (the sign-in page) reaching the practice site.
// The site's clock is the PC's here (no offset), so that tick is the start of a whole second of
// the PC clock. The real scheduler runs in a headless window whose loop sleeps to each window
// timer as the real one does; the site, the web client and the site clock are the real ones,
// on loopback.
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
#include "headless_bidder_run.h"
#include "platform/dialog/headless_backend.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "site/folder_site.h"

namespace kestrim {
namespace {
using namespace std::chrono;

std::vector<double> RunRound(int round, const DataFolder& folder) {
  SystemPcClock clock;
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
  sandbox::PracticeSite site(
      scenario, siteClockSource,
      sandbox::PracticeSiteOptions{.workFolder = folder.Path(), .writeLogFile = false});
  site.Start();
  const auto environment = site.Environment();
  const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
  auto web = MakeWebClient(Program::Bidder, settings);
  SiteClock siteClock(*web, clock, settings);
  CredentialFile::Write(folder, "bench", "bench-pass", settings.credentialKey);
  BidSlots rows;
  for (int i = 0; i < 5; ++i) {
    const sandbox::Auction auction = *site.FindAuction(scenario.auctions[i].item);
    BidSlot& row = rows[i];
    row.itemNumber = auction.item;
    row.statusFlag = 'V';
    row.description = (auction.title + std::string(40, ' ')).substr(0, 40);
    row.maxBidDollars = 5;
    row.end = auction.end;
    row.leadTime = 3;
  }
  BidListFile::Write(folder, rows, BlankRowForm::Long);

  ui::HeadlessBackend windows("KESTRIM BIDDER");
  RecordingLauncher launcher;
  RecordingPowerServices power;
  ProcessExit exit;
  bidder::BidderContext context{
      {windows, launcher, *web, exit, settings, folder, clock}, siteClock, power};
  NetworkRetry retry(clock);
  const std::unique_ptr<AuctionSite> auctionSite = site::MakeAuctionSite(
      {.web = *web, .settings = settings, .folder = folder, .pc = clock, .retry = retry});
  context.site = auctionSite.get();
  windows.UseClock(clock);
  bidder::CBidderDlg dialog(context);
  bench::RunBidderUntilStopped(windows, dialog, clock, seconds{60});

  std::vector<double> latencies;
  for (const auto& entry : site.RequestLog()) {
    if (entry.path.find("/ws2/") != 0) continue;  // the sign-in page opens every placement
    const auto arrived = bench::ParseLogStamp(entry.time);
    // The site's stamp is cut to the millisecond: the arrival lies within the next one, so the
    // middle of that millisecond stands for it (and figures are good to half a millisecond).
    // Measured from the nearest whole second, negative when early: the site clock's reading of
    // the offset (zero here) is itself good to a fraction of a millisecond only.
    const auto stamp = arrived + microseconds{500};
    latencies.push_back(
        duration<double, std::milli>(stamp - std::chrono::round<seconds>(stamp)).count());
  }
  return latencies;
}

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2;
  char folder[] = "/tmp/kestrim-fire-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const kestrim::DataFolder dataFolder(folder);
  std::vector<double> all;
  for (int round = 0; round < rounds; ++round) {
    const auto latencies = kestrim::RunRound(round, dataFolder);
    all.insert(all.end(), latencies.begin(), latencies.end());
  }
  std::filesystem::remove_all(folder);
  if (all.empty()) {
    std::fprintf(stderr, "no fire was measured\n");
    return 1;
  }
  std::sort(all.begin(), all.end());
  const double median = all.size() % 2 == 1 ? all[all.size() / 2]
                                            : (all[all.size() / 2 - 1] + all[all.size() / 2]) / 2;
  const double worst = std::max(-all.front(), all.back());
  std::printf(
      "fires: %zu  median: %+.1f ms  earliest: %+.1f ms  latest: %+.1f ms  worst distance: "
      "%.1f ms (+-0.5 ms)\n",
      all.size(), median, all.front(), all.back(), worst);
  return 0;
}
