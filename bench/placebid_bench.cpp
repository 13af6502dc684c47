// Wall time of one PlaceBid against the practice site on loopback, with a delay D before every
// answer and before every new connection (standing for a distant site), next to the floor of
// four answers, 4 x D: the four requests follow one another, so no placement can be faster.
//
//   warm  placements one after another through one web client: connections and TLS sessions
//         kept from the placement before can be reused.
//   cold  every placement against a newly started site under new host names: every connection
//         is new, and there is no TLS session to resume (the first bid of a bidder run);
//         with /1, after the warm-up the bidder runs ten seconds before the fire second.
//   idle  the bidder's case at a site that closes connections left idle for 5 s: after a warm
//         placement, the warm-up starts ten seconds before the bid and the bid follows the
//         gap; with /0 the warm-up only opens the connections (which the site has closed by
//         the bid), with /1 it keeps them warm until a second before the bid.
//
// Counters: floor_ms = 4 x D, x_floor = the mean placement time over the floor, and
// sign_in_page_ms, sign_in_ms, bid_form_ms, confirm_ms = the mean time of each request, from
// opening it to the end of its reading.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/web_client_factory.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"
#include "platform/program_exit.h"
#include "practice_site.h"
#include "site/classic/place_bid.h"
#include "site/classic/place_bid_requests.h"
#include "throwing_exit.h"

namespace kestrim {
namespace {
using namespace std::chrono;

constexpr const char* kUser = "bench";
constexpr const char* kPassword = "bench-pass";
constexpr const char* kItem = "1000000001";

sandbox::Scenario BenchScenario(milliseconds delay) {
  static int sites = 0;
  const std::string domain = "site" + std::to_string(++sites) + ".placebid-bench.test";
  sandbox::Scenario scenario;
  scenario.hosts = sandbox::SiteHosts{.item = "cgi." + domain,
                                      .signIn = "signin." + domain,
                                      .bid = "offer." + domain,
                                      .homeAddress = "http://www." + domain,
                                      .version = "www." + domain,
                                      .cookieDomain = domain};
  scenario.accounts = {{kUser, kPassword}};
  scenario.auctions = {{.item = kItem,
                        .title = "Benchmark clock",
                        .end = hours{24},
                        .price = 1000,
                        .increment = 50}};
  if (delay.count() > 0) {
    scenario.faults = {{.kind = sandbox::FaultKind::Delay, .duration = delay},
                       {.kind = sandbox::FaultKind::ConnectDelay, .duration = delay}};
  }
  return scenario;
}

// Times each request from its opening to the end of its reading (the answer's destruction).
class TimingWebClient final : public WebClient {
 public:
  explicit TimingWebClient(std::unique_ptr<WebClient> inner) : m_inner(std::move(inner)) {}

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override {
    const std::size_t slot = m_opened++ % kRequests;
    return std::make_unique<TimedAnswer>(m_inner->OpenUrl(url), m_spent[slot], steady_clock::now());
  }

  static constexpr std::size_t kRequests = 4;
  // Requests through here are not timed.
  WebClient& Inner() { return *m_inner; }
  const std::array<duration<double, std::milli>, kRequests>& Spent() const { return m_spent; }

 private:
  class TimedAnswer final : public WebAnswer {
   public:
    TimedAnswer(std::unique_ptr<WebAnswer> inner, duration<double, std::milli>& spent,
                steady_clock::time_point opened)
        : m_inner(std::move(inner)), m_spent(spent), m_opened(opened) {}
    ~TimedAnswer() override { m_spent += steady_clock::now() - m_opened; }
    bool ReadPiece(std::string& piece) override { return m_inner->ReadPiece(piece); }

   private:
    std::unique_ptr<WebAnswer> m_inner;
    duration<double, std::milli>& m_spent;
    steady_clock::time_point m_opened;
  };

  std::unique_ptr<WebClient> m_inner;
  std::size_t m_opened = 0;
  std::array<duration<double, std::milli>, kRequests> m_spent{};
};

// A practice site and a bidder's web client pointed at it. The site's certificate and the
// placements' page copies go into `folder`.
class BenchSite {
 public:
  BenchSite(PcClock& clock, milliseconds delay, const DataFolder& folder,
            seconds idleLimit = sandbox::kDefaultIdleLimit)
      : m_folder(folder),
        m_site(BenchScenario(delay), clock,
               {.workFolder = folder.Path(), .writeLogFile = false, .idleLimit = idleLimit}) {
    m_site.Start();
    m_environment = m_site.Environment();
    m_settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
    m_web = std::make_unique<TimingWebClient>(MakeWebClient(Program::Bidder, m_settings));
  }

  // The time spent in each of the four requests so far.
  const std::array<duration<double, std::milli>, 4>& Spent() const { return m_web->Spent(); }

  // What the bidder does ten seconds before the fire second.
  void WarmUp() {
    m_web->Inner().WarmUpConnections(PlacementConnectionUrls(m_settings),
                                     steady_clock::now() + seconds{10}, {});
  }

  // The same over `gap`, ending a second before it: kept warm throughout or only opened.
  void WarmUpOver(steady_clock::duration gap, bool keepWarm) {
    const auto end = steady_clock::now() + gap;
    if (keepWarm) {
      m_web->Inner().KeepConnectionsWarm(PlacementConnectionUrls(m_settings), end - seconds{1}, {});
    } else {
      m_web->Inner().WarmUpConnections(PlacementConnectionUrls(m_settings), end - seconds{1}, {});
    }
    std::this_thread::sleep_until(end);
  }

  int Place(NetworkRetry& retry) {
    PlaceBidContext context{*m_web, m_settings, m_folder, retry};
    return PlaceBid(context, kUser, kPassword, kItem, "25.00");
  }

 private:
  const DataFolder& m_folder;
  sandbox::PracticeSite m_site;
  std::map<std::string, std::string> m_environment;
  Settings m_settings;
  std::unique_ptr<TimingWebClient> m_web;
};

struct Bidder {
  SystemPcClock clock;
  ui::HeadlessBackend windows;
  ThrowingExit exit;
  NetworkRetry retry{clock};
};

using Spent = std::array<duration<double, std::milli>, 4>;

void Report(benchmark::State& state, milliseconds delay, duration<double, std::milli> total,
            const Spent& perRequest) {
  const auto placements = static_cast<double>(state.iterations());
  if (placements == 0) return;
  const double mean = total.count() / placements;
  const double floor = 4.0 * static_cast<double>(delay.count());
  state.counters["mean_ms"] = mean;
  state.counters["floor_ms"] = floor;
  if (floor > 0) state.counters["x_floor"] = mean / floor;
  const char* const names[] = {"sign_in_page_ms", "sign_in_ms", "bid_form_ms", "confirm_ms"};
  for (std::size_t i = 0; i < perRequest.size(); ++i) {
    state.counters[names[i]] = perRequest[i].count() / placements;
  }
}

// Placements one after another through one web client, the first one untimed (it opens the
// connections), each timed one after `between`.
template <typename Between>
void TimeWarmPlacements(benchmark::State& state, const DataFolder& folder, seconds idleLimit,
                        Between between) {
  const milliseconds delay{state.range(0)};
  Bidder bidder;
  BenchSite site(bidder.clock, delay, folder, idleLimit);
  if (site.Place(bidder.retry) != kBidHighBidder) {  // first placement opens the connections
    state.SkipWithError("the placement did not end as high bidder");
    return;
  }
  const Spent before = site.Spent();
  duration<double, std::milli> total{0};
  for (auto _ : state) {
    between(site);  // not timed: SetIterationTime below
    const auto start = steady_clock::now();
    const int result = site.Place(bidder.retry);
    const auto elapsed = steady_clock::now() - start;
    state.SetIterationTime(duration<double>(elapsed).count());
    total += elapsed;
    if (result != kBidHighBidder) {
      state.SkipWithError("the placement did not end as high bidder");
      break;
    }
  }
  Spent spent = site.Spent();
  for (std::size_t i = 0; i < spent.size(); ++i) spent[i] -= before[i];
  Report(state, delay, total, spent);
}

void BM_PlaceBidWarm(benchmark::State& state, const DataFolder& folder) {
  TimeWarmPlacements(state, folder, sandbox::kDefaultIdleLimit, [](BenchSite&) {});
}

void BM_PlaceBidCold(benchmark::State& state, const DataFolder& folder) {
  const milliseconds delay{state.range(0)};
  const bool warmedUp = state.range(1) != 0;
  Bidder bidder;
  duration<double, std::milli> total{0};
  Spent spent{};
  for (auto _ : state) {
    BenchSite site(bidder.clock, delay, folder);  // not timed: SetIterationTime below
    if (warmedUp) site.WarmUp();
    const auto start = steady_clock::now();
    const int result = site.Place(bidder.retry);
    const auto elapsed = steady_clock::now() - start;
    state.SetIterationTime(duration<double>(elapsed).count());
    total += elapsed;
    for (std::size_t i = 0; i < spent.size(); ++i) spent[i] += site.Spent()[i];
    if (result != kBidHighBidder) {
      state.SkipWithError("the placement did not end as high bidder");
      break;
    }
  }
  Report(state, delay, total, spent);
}

void BM_PlaceBidAfterIdleGap(benchmark::State& state, const DataFolder& folder) {
  const bool keepWarm = state.range(1) != 0;
  TimeWarmPlacements(state, folder, seconds{5},
                     [keepWarm](BenchSite& site) { site.WarmUpOver(seconds{10}, keepWarm); });
}

// Both run with `folder` as the data folder, which must outlive the run.
void RegisterBenchmarks(const DataFolder& folder) {
  benchmark::RegisterBenchmark(
      "BM_PlaceBidWarm", [&folder](benchmark::State& state) { BM_PlaceBidWarm(state, folder); })
      ->Arg(0)
      ->Arg(20)
      ->Arg(50)
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->MinTime(2.0);
  // Second argument 1: the bidder's warm-up ran before the placement (a new site all the same).
  benchmark::RegisterBenchmark(
      "BM_PlaceBidCold", [&folder](benchmark::State& state) { BM_PlaceBidCold(state, folder); })
      ->Args({0, 0})
      ->Args({20, 0})
      ->Args({50, 0})
      ->Args({50, 1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(10);
  // Second argument 1: kept warm over the ten seconds' gap; 0: only opened at its start.
  benchmark::RegisterBenchmark(
      "BM_PlaceBidAfterIdleGap",
      [&folder](benchmark::State& state) { BM_PlaceBidAfterIdleGap(state, folder); })
      ->Args({50, 0})
      ->Args({50, 1})
      ->UseManualTime()
      ->Unit(benchmark::kMillisecond)
      ->Iterations(4);
}

// The placements write their page copies and the site its certificate into the data folder: a
// folder of our own, removed afterwards.
class ScratchFolder {
 public:
  ScratchFolder() : m_folder(MakeFolder()) {}
  ~ScratchFolder() {
    std::error_code error;
    std::filesystem::remove_all(m_folder.Path(), error);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const DataFolder& Folder() const { return m_folder; }

 private:
  static DataFolder MakeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "placebid-bench-XXXXXX");
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    return DataFolder(pattern);
  }

  DataFolder m_folder;
};

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  try {
    const kestrim::ScratchFolder folder;
    kestrim::RegisterBenchmarks(folder.Folder());
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  } catch (const std::exception& failure) {
    std::cerr << "placebid_bench: " << failure.what() << "\n";
    return 1;
  }
}
