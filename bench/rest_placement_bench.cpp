// Wall time of one REST placement against the practice site on loopback, with a delay D before
// every answer and every new connection (standing for a distant site), next to the classic
// placement's floor of four answers (4 x D, placebid_bench): the REST bid is one request, so
// its floor is 1 x D. Placements follow one another through one web client (warm: connections
// and TLS sessions kept), as the bidder's are after its warm-up.
//
//   rest_placement_bench [PLACEMENTS_PER_DELAY]
//
// Prints, for D = 0, 20 and 50 ms: the median time of the placement request (sent to answered,
// what decides whether the bid is in) and of the whole Place call (placement plus the read of
// the result), and each over D.
//
// Then the bidder's case at a site that closes connections left idle for 5 s, D = 50 ms: the
// warm-up starts ten seconds before the planned instant of each placement, which leaves at that
// instant (on the boot clock, as the scheduler fires); "opened" only opens the connection at the
// start (the site has closed it by the bid), "kept warm" keeps it warm until a second before.
// Besides the placement's time over D it prints how far from the planned instant the placement
// reached the site (its request log, in milliseconds): median and worst.

#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "common/web_client_factory.h"
#include "practice_site.h"
#include "rest/offer_bid.h"
#include "rest/rest_reply.h"
#include "site_client.h"

namespace kestrim {
namespace {

using namespace std::chrono;

constexpr const char* kItem = "110000000001";

sandbox::Scenario BenchScenario(milliseconds delay) {
  sandbox::Scenario scenario;
  scenario.accounts = {{"bench", "bench-pass"}};
  scenario.keysets = {
      {"bench-client", "bench-secret", "bench-runame", "https://www.sandbox.test/connected"}};
  scenario.auctions = {{.item = "1000000001",
                        .title = "Benchmark clock",
                        .end = hours{24},
                        .price = 1000,
                        .increment = 50,
                        .longItem = kItem}};
  if (delay.count() > 0) {
    scenario.faults = {{.kind = sandbox::FaultKind::Delay, .duration = delay},
                       {.kind = sandbox::FaultKind::ConnectDelay, .duration = delay}};
  }
  return scenario;
}

// Times the placement request: sent to answered.
class PlacementTimer final : public SiteRequestRecorder {
 public:
  void RequestSent(char step) override {
    if (step == 'P') m_sent = steady_clock::now();
  }
  void AnswerArrived(char step, const std::string& /*dateHeader*/) override {
    if (step == 'P') last = steady_clock::now() - m_sent;
  }
  duration<double, std::milli> last{0};

 private:
  steady_clock::time_point m_sent;
};

// The user's access token, through the consent form as a browser sends it.
std::string UserToken(const std::map<std::string, std::string>& environment, WebClient& web,
                      const rest::RestHosts& hosts, PcClock& clock) {
  const rest::Keyset keyset{"bench-client", "bench-secret", "bench-runame"};
  const std::string state = rest::NewState();
  sandbox::SiteClient browser(environment, 60000);
  const std::string form =
      "client_id=bench-client&redirect_uri=bench-runame&response_type=code&scope=" +
      EncodeQueryValue(std::string(rest::kApplicationScope) + " " + rest::kBuyOfferAuctionScope) +
      "&state=" + state + "&userid=bench&pass=bench-pass&decision=accept";
  const auto consent = browser.Send("POST", "https://" + hosts.auth + "/oauth2/authorize",
                                    {"Content-Type: application/x-www-form-urlencoded"}, form);
  const auto pasted = rest::ReadPastedAddress(consent.location, state);
  rest::OAuthClient oauth(web, hosts, clock);
  return oauth.ExchangeCode(keyset, pasted.code).tokens.accessToken;
}

// "2026-06-15T18:00:43.002Z", the site's log stamp, as an instant.
system_clock::time_point LogInstant(const std::string& stamp) {
  std::tm parts{};
  int millis = 0;
  if (std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &parts.tm_year, &parts.tm_mon,
                  &parts.tm_mday, &parts.tm_hour, &parts.tm_min, &parts.tm_sec, &millis) != 7) {
    return {};
  }
  parts.tm_year -= 1900;
  parts.tm_mon -= 1;
  return system_clock::from_time_t(timegm(&parts)) + milliseconds{millis};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// A practice site with delay D and the bidder's side of it: a web client, the user's token and
// the Offer API, whose first placement has opened the connection, as the bidder's warm-up does.
class RestBench {
 public:
  RestBench(milliseconds delay, const std::filesystem::path& workFolder, seconds idleLimit)
      : m_site(BenchScenario(delay), m_clock,
               {.workFolder = workFolder, .writeLogFile = false, .idleLimit = idleLimit}) {
    m_site.Start();
    const auto environment = m_site.Environment();
    const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
    m_web = MakeWebClient(Program::Bidder, settings);
    m_hosts = rest::HostsFor(settings, rest::RestEnvironment::Sandbox);
    m_token = UserToken(environment, *m_web, m_hosts, m_clock);
    m_offer = std::make_unique<rest::OfferBid>(*m_web, m_hosts, &m_timer);
    m_offer->Place({kItem, 25, 0, m_token});
  }

  // One placement; false when it did not end as high bidder.
  bool Place() {
    return m_offer->Place({kItem, 25, 0, m_token}).outcome == rest::RestBidOutcome::HighBidder;
  }
  // The placement request's time, sent to answered, of the last placement.
  double PlacementMs() const { return m_timer.last.count(); }
  SystemPcClock& Clock() { return m_clock; }
  WebClient& Web() { return *m_web; }
  const rest::RestHosts& Hosts() const { return m_hosts; }
  const sandbox::PracticeSite& Site() const { return m_site; }

 private:
  SystemPcClock m_clock;
  sandbox::PracticeSite m_site;
  std::unique_ptr<WebClient> m_web;
  rest::RestHosts m_hosts;
  std::string m_token;
  PlacementTimer m_timer;
  std::unique_ptr<rest::OfferBid> m_offer;
};

// The sites keep their certificates in `workFolder`.
int Run(int placements, const std::filesystem::path& workFolder) {
  std::printf("%-6s %-14s %-8s %-14s %-8s\n", "D_ms", "placement_ms", "x_D", "whole_ms", "x_D");
  for (const int delayMs : {0, 20, 50}) {
    RestBench bench(milliseconds{delayMs}, workFolder, sandbox::kDefaultIdleLimit);
    std::vector<double> placement;
    std::vector<double> whole;
    for (int i = 0; i < placements; ++i) {
      const auto start = steady_clock::now();
      const bool high = bench.Place();
      whole.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
      placement.push_back(bench.PlacementMs());
      if (!high) {
        std::fprintf(stderr, "placement %d did not end as high bidder\n", i);
        return 1;
      }
    }
    const double d = delayMs;
    std::printf("%-6d %-14.1f %-8.2f %-14.1f %-8.2f\n", delayMs, Median(placement),
                d > 0 ? Median(placement) / d : 0.0, Median(whole),
                d > 0 ? Median(whole) / d : 0.0);
  }
  return 0;
}

// The placement after an idle gap, `placements` times, the connection kept warm or not.
int RunIdleGap(int placements, const std::filesystem::path& workFolder) {
  constexpr int kDelayMs = 50;
  std::printf("\nidle limit 5 s, gap 10 s, D = %d ms\n", kDelayMs);
  std::printf("%-10s %-14s %-8s %-18s %-18s\n", "warm-up", "placement_ms", "x_D",
              "reached_median_ms", "reached_worst_ms");
  for (const bool keepWarm : {false, true}) {
    RestBench bench(milliseconds{kDelayMs}, workFolder, seconds{5});
    SystemPcClock& clock = bench.Clock();
    const std::vector<std::string> urls = {"https://" + bench.Hosts().api + "/"};
    std::vector<double> placement;
    std::vector<double> reached;
    for (int i = 0; i < placements; ++i) {
      const BootInstant planned = clock.BootNow() + seconds{10};
      const auto warmUntil = steady_clock::now() +
                             duration_cast<steady_clock::duration>(planned - clock.BootNow()) -
                             seconds{1};
      if (keepWarm) {
        bench.Web().KeepConnectionsWarm(urls, warmUntil, {});
      } else {
        bench.Web().WarmUpConnections(urls, warmUntil, {});
      }
      // Woken a little ahead, the rest waited out on the boot clock, as the fire pass does.
      std::this_thread::sleep_for(duration_cast<nanoseconds>(planned - clock.BootNow()) -
                                  milliseconds{3});
      clock.WaitUntil(planned);
      const system_clock::time_point plannedUtc = clock.UtcNow();
      if (!bench.Place()) {
        std::fprintf(stderr, "placement %d did not end as high bidder\n", i);
        return 1;
      }
      placement.push_back(bench.PlacementMs());
      for (const sandbox::RequestLogEntry& entry : bench.Site().RequestLog()) {
        const system_clock::time_point at = LogInstant(entry.time);
        if (entry.request == "place_proxy_bid" && at >= plannedUtc - seconds{1}) {
          reached.push_back(duration<double, std::milli>(at - plannedUtc).count());
          break;
        }
      }
    }
    double worst = 0;
    for (const double r : reached) worst = std::max(worst, std::abs(r));
    std::printf("%-10s %-14.1f %-8.2f %-18.1f %-18.1f\n", keepWarm ? "kept warm" : "opened",
                Median(placement), Median(placement) / kDelayMs, Median(reached), worst);
  }
  return 0;
}

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  const int placements = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char folder[] = "/tmp/kestrim-rest-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  int status = kestrim::Run(placements, folder);
  if (status == 0) status = kestrim::RunIdleGap(std::max(1, placements / 4), folder);
  std::filesystem::remove_all(folder);
  return status;
}
