// Fire precision against a site whose clock leads the PC's by a fraction of a second: the
// practice site's time server (and its auction clock) runs 0.0, 0.1, ... 0.9 s ahead of the
// PC, and each bid's first request (the sign-in page) is timed at the site against its planned
// instant, the start of the site second end - (lead time + 2), mapped to the PC's clock.
// Negative figures are early. Each bid is watched from a new start of the bidder, begun at a
// chosen point of the PC's second (0.0, 0.2, ... 0.8 s past it by default), since where the
// bidder first reads the site clock within the PC's second decides how far off a whole-second
// reading puts it. The real scheduler runs in a headless window whose idle loop
// spins as the real one does; the site, the web client and the site clock are the real ones,
// on loopback. Only the bidder's window class and its context are used, so the benchmark
// runs unchanged on any scheduler behind them.
//
//   cmake --build <dir> --target site_offset_precision_bench
//   <dir>/bin/site_offset_precision_bench [STARTS_PER_OFFSET]    (5 by default, about 6 min)
//
// On a jittery path: the time server holds back each request and each answer by its own random
// delay up to DELAY_MAX_MS, seeded with SEED + the bid's number, so that two runs with the same
// seed see the same draws. "first" times each bid by the first exchange of each reading alone
// (the refining exchanges get no answer), "best" by the refined anchor: what the load's and the
// countdown's readings and their refining exchanges agree on. The auction ends END_S seconds
// after the bidder's start (24 by default, 20 to 230), so the bidder counts down from its load
// at once; this stands for a bidder started that long before the end. Exchanges two seconds
// apart and none in the last ten seconds: 24 s leaves room for three refining exchanges before
// the quiet time (two when the bidder's start falls late in its second), 40 s for all six of
// the two readings.
//
//   <dir>/bin/site_offset_precision_bench STARTS_PER_OFFSET DELAY_MAX_MS first|best [SEED [END_S]]
//
// Besides the fire error it prints each bid's reading's error against the site's clock and the
// lateness against that reading (fire error + reading's error), which is the scheduler's and the
// placement's own part.

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "bidder/attempt_observer.h"
#include "bidder/bidder_dlg.h"
#include "common/credential_file.h"
#include "common/site_clock_refinement.h"
#include "common/web_client_factory.h"
#include "headless_bidder_run.h"
#include "platform/dialog/headless_backend.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "recording_power_services.h"
#include "site/folder_site.h"
#include "site_zone.h"

namespace kestrim {
namespace {
using namespace std::chrono;

constexpr int kLeadTime = 3;

struct Path {
  milliseconds delayMax{0};  // 0: a clean path
  bool refine = true;        // false: first exchange only
  std::uint64_t seed = 0;
  int endsAfter = 24;  // seconds from the bidder's start to the end of its auction
};

// The real site clock whose refining exchanges get no answer: each reading is its first
// exchange alone.
class FirstExchangeOnly final : public SiteTimeSource {
 public:
  explicit FirstExchangeOnly(SiteTimeSource& clock) : m_clock(clock) {}
  std::optional<SiteTime> Now() override { return m_clock.Now(); }
  std::optional<SiteTime> Exchange(milliseconds /*timeout*/, std::stop_token /*stop*/) override {
    return std::nullopt;
  }

 private:
  SiteTimeSource& m_clock;
};

// The PC instant at which the site second `siteSecond` (site wall-clock time) starts, for a
// site clock `offset` ahead of the PC. Site time differs from UTC by whole hours, so its
// seconds start where UTC's do.
system_clock::time_point PcInstantOf(const DateTime& siteSecond, milliseconds offset,
                                     SystemPcClock& pc) {
  const system_clock::time_point siteUtc = pc.UtcNow() + offset;
  const DateTime siteNow = sandbox::SiteTimeFromUtc(siteUtc).time;
  return floor<seconds>(siteUtc) + seconds{(siteSecond - siteNow).TotalSeconds()} - offset;
}

// The offset each bid was timed by: the reading's error is that offset less the site's own.
class AnchorLog final : public bidder::BidAttemptObserver {
 public:
  SiteRequestRecorder* AttemptStarting(const std::string& /*item*/, const DateTime& /*planned*/,
                                       const std::optional<DateTime>& /*auctionEnd*/,
                                       const SiteTime& siteTime,
                                       const std::vector<std::optional<SiteTime>>& readings,
                                       const std::string& /*requestSteps*/) override {
    offsets.push_back(siteTime.offset);
    answered.push_back(static_cast<int>(
        std::count_if(readings.begin(), readings.end(),
                      [](const std::optional<SiteTime>& r) { return r && r->roundTripDelay; })));
    return nullptr;
  }
  void AttemptEnded(std::string& /*statusLine*/, const std::string& /*fields*/) override {}
  void PowerChecked(bool /*keptAwake*/, bool /*wakeTimerSet*/, std::string& /*line*/) override {}
  std::vector<nanoseconds> offsets;
  std::vector<int> answered;  // readings with an answer the anchor was agreed from
};

struct Measured {
  std::vector<double> fireErrors;   // ms from the planned instant to the first request
  std::vector<double> clockErrors;  // ms by which the reading the bid was timed by was ahead
  // ms from the instant the bid's own reading put the planned instant at to the first request:
  // the fire error less what the reading's error accounts for (a reading e ahead fires e
  // early), which is the scheduling's and the placement's own lateness.
  std::vector<double> lateness;
  std::vector<int> readings;  // answered readings each bid's anchor was agreed from
};

// Signed milliseconds from the planned instant to each bid's first request at the site, the
// bidder started `phase` past a second of the PC clock, its data files in `folder`.
Measured RunOffset(milliseconds offset, milliseconds phase, int bids, const Path& path,
                   const DataFolder& folder) {
  SystemPcClock pc;
  sandbox::Scenario scenario;
  scenario.clockOffset = offset;
  scenario.sntpDelayMax = path.delayMax;
  scenario.sntpDelaySeed = path.seed;
  const int firstEnd = path.delayMax.count() > 0 ? path.endsAfter : 10;
  scenario.accounts = {{.user = "bench", .password = "bench-pass"}};
  for (int i = 0; i < bids; ++i) {
    scenario.auctions.push_back({.item = "20000000" + std::to_string(10 + i),
                                 .title = "Offset precision " + std::to_string(offset.count()),
                                 .end = seconds{firstEnd + 3 * i},
                                 .price = 100,
                                 .increment = 10});
  }
  sandbox::PracticeSite site(
      scenario, pc,
      sandbox::PracticeSiteOptions{.workFolder = folder.Path(), .writeLogFile = false});
  site.Start();
  const auto environment = site.Environment();
  const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
  auto web = MakeWebClient(Program::Bidder, settings);
  SiteClock realClock(*web, pc, settings);
  FirstExchangeOnly firstOnly(realClock);
  SiteTimeSource& siteClock = path.refine ? static_cast<SiteTimeSource&>(realClock) : firstOnly;
  CredentialFile::Write(folder, "bench", "bench-pass", settings.credentialKey);
  BidSlots rows;
  std::map<std::string, system_clock::time_point> planned;
  for (int i = 0; i < bids; ++i) {
    const sandbox::Auction auction = *site.FindAuction(scenario.auctions[i].item);
    BidSlot& row = rows[i];
    row.itemNumber = auction.item;
    row.statusFlag = 'V';
    row.description = (auction.title + std::string(40, ' ')).substr(0, 40);
    row.maxBidDollars = 5;
    row.end = auction.end;
    row.leadTime = kLeadTime;
    planned[auction.item] = PcInstantOf(auction.end + DateTimeSpan(-(kLeadTime + 2)), offset, pc);
  }
  BidListFile::Write(folder, rows, BlankRowForm::Long);

  ui::HeadlessBackend windows("KESTRIM BIDDER");
  RecordingLauncher launcher;
  RecordingPowerServices power;
  ProcessExit exit;
  AnchorLog anchors;
  bidder::BidderContext context{
      {windows, launcher, *web, exit, settings, folder, pc}, siteClock, power, &anchors};
  NetworkRetry retry(pc);
  const std::unique_ptr<AuctionSite> auctionSite = site::MakeAuctionSite(
      {.web = *web, .settings = settings, .folder = folder, .pc = pc, .retry = retry});
  context.site = auctionSite.get();
  windows.UseClock(pc);
  bidder::CBidderDlg dialog(context);
  std::this_thread::sleep_until(ceil<seconds>(system_clock::now()) + phase);
  bench::RunBidderUntilStopped(windows, dialog, pc, seconds{firstEnd + 20 + 3 * bids});

  // Placements run one after another: each bid form (which names the item) belongs to the
  // sign-in page logged last before it, the placement's first request.
  std::vector<double> errors;
  // A plain pair rather than std::optional: GCC 12 at -O2 warns falsely of an optional's value.
  bool haveSignInPage = false;
  system_clock::time_point signInPage{};
  for (const auto& entry : site.RequestLog()) {
    if (entry.request == "sign_in_page") {
      signInPage = bench::ParseLogStamp(entry.time);
      haveSignInPage = true;
    }
    if (entry.request != "bid_form" || !haveSignInPage) continue;
    const std::size_t at = entry.query.find("item=");
    const auto plan =
        at == std::string::npos ? planned.end() : planned.find(entry.query.substr(at + 5, 10));
    if (plan == planned.end()) continue;
    // The site's stamp is cut to the millisecond: the middle of that millisecond stands for
    // the arrival (figures are good to half a millisecond).
    errors.push_back(duration<double, std::milli>(signInPage - plan->second).count() + 0.5);
    haveSignInPage = false;
  }
  if (static_cast<int>(errors.size()) < bids) {
    std::fprintf(stderr, "offset %lld ms: %zu of %d bids measured\n",
                 static_cast<long long>(offset.count()), errors.size(), bids);
  }
  Measured measured{
      .fireErrors = errors, .clockErrors = {}, .lateness = {}, .readings = anchors.answered};
  for (const nanoseconds anchorOffset : anchors.offsets) {
    measured.clockErrors.push_back(duration<double, std::milli>(anchorOffset - offset).count());
  }
  // Placements and attempts come in the same order, one after another.
  if (measured.clockErrors.size() == errors.size()) {
    for (std::size_t i = 0; i < errors.size(); ++i) {
      measured.lateness.push_back(errors[i] + measured.clockErrors[i]);
    }
  }
  return measured;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double MedianDistance(const std::vector<double>& values) {
  std::vector<double> distances;
  distances.reserve(values.size());
  for (const double value : values) distances.push_back(std::abs(value));
  return Median(distances);
}

// The figure farthest from zero, with its sign.
double Worst(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end(),
                           [](double a, double b) { return std::abs(a) < std::abs(b); });
}

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  using std::chrono::milliseconds;
  const int starts = argc > 1 ? std::clamp(std::atoi(argv[1]), 1, 10) : 5;
  kestrim::Path path;
  if (argc > 3) {
    path.delayMax = milliseconds{std::clamp(std::atoi(argv[2]), 0, 2000)};
    path.refine = std::string(argv[3]) != "first";
    path.seed = argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 1;
    if (argc > 5) path.endsAfter = std::clamp(std::atoi(argv[5]), 20, 230);
    std::printf(
        "time server delay 0-%lld ms each way, %s, seeds %llu + bid, auction ending %d s after "
        "the bidder's start\n\n",
        static_cast<long long>(path.delayMax.count()),
        path.refine ? "refined reading (what the exchanges agree on)" : "first exchange only",
        static_cast<unsigned long long>(path.seed), path.endsAfter);
  }
  char folder[] = "/tmp/kestrim-offset-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const kestrim::DataFolder dataFolder(folder);
  std::vector<double> all;
  std::vector<double> allClock;
  std::vector<double> allLateness;
  std::vector<int> allReadings;
  std::printf(
      "| site clock ahead of the PC by | bids | median | earliest | latest | reading's error: "
      "median distance | worst | lateness: median | latest |\n"
      "|---|---|---|---|---|---|---|---|---|\n");
  for (int tenths = 0; tenths < 10; ++tenths) {
    std::vector<double> errors;
    std::vector<double> clockErrors;
    std::vector<double> lateness;
    for (int start = 0; start < starts; ++start) {
      kestrim::Path bidPath = path;
      bidPath.seed = path.seed + static_cast<std::uint64_t>(tenths * starts + start);
      const auto round = kestrim::RunOffset(
          milliseconds{100 * tenths}, milliseconds{1000 * start / starts}, 1, bidPath, dataFolder);
      errors.insert(errors.end(), round.fireErrors.begin(), round.fireErrors.end());
      clockErrors.insert(clockErrors.end(), round.clockErrors.begin(), round.clockErrors.end());
      lateness.insert(lateness.end(), round.lateness.begin(), round.lateness.end());
      allReadings.insert(allReadings.end(), round.readings.begin(), round.readings.end());
    }
    if (errors.empty() || clockErrors.empty() || lateness.empty()) continue;
    std::printf(
        "| 0.%d s | %zu | %+.1f ms | %+.1f ms | %+.1f ms | %.1f ms | %+.1f ms | %+.1f ms | %+.1f "
        "ms "
        "|\n",
        tenths, errors.size(), kestrim::Median(errors),
        *std::min_element(errors.begin(), errors.end()),
        *std::max_element(errors.begin(), errors.end()), kestrim::MedianDistance(clockErrors),
        kestrim::Worst(clockErrors), kestrim::Median(lateness),
        *std::max_element(lateness.begin(), lateness.end()));
    std::fflush(stdout);
    all.insert(all.end(), errors.begin(), errors.end());
    allClock.insert(allClock.end(), clockErrors.begin(), clockErrors.end());
    allLateness.insert(allLateness.end(), lateness.begin(), lateness.end());
  }
  std::filesystem::remove_all(folder);
  if (all.empty() || allClock.empty()) {
    std::fprintf(stderr, "no bid was measured\n");
    return 1;
  }
  std::printf("all: %zu bids, median distance %.1f ms, worst %+.1f ms (+-0.5 ms)\n", all.size(),
              kestrim::MedianDistance(all), kestrim::Worst(all));
  std::printf("the readings the bids were timed by: median distance %.1f ms, worst %+.1f ms\n",
              kestrim::MedianDistance(allClock), kestrim::Worst(allClock));
  if (!allLateness.empty()) {
    std::printf("lateness against the bids' own readings: median %+.1f ms, latest %+.1f ms\n",
                kestrim::Median(allLateness),
                *std::max_element(allLateness.begin(), allLateness.end()));
  }
  if (!allReadings.empty()) {
    std::printf("answered readings each bid was timed by:");
    for (int n = 0; n <= static_cast<int>(kestrim::kKeptReadings); ++n) {
      const auto bids = std::count(allReadings.begin(), allReadings.end(), n);
      if (bids > 0) std::printf(" %d in %lld bids", n, static_cast<long long>(bids));
    }
    std::printf("\n");
  }
  return 0;
}
