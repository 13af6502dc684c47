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

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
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

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The sites keep their certificates in `workFolder`.
int Run(int placements, const std::filesystem::path& workFolder) {
  std::printf("%-6s %-14s %-8s %-14s %-8s\n", "D_ms", "placement_ms", "x_D", "whole_ms", "x_D");
  for (const int delayMs : {0, 20, 50}) {
    SystemPcClock clock;
    sandbox::PracticeSite site(BenchScenario(milliseconds{delayMs}), clock,
                               {.workFolder = workFolder, .writeLogFile = false});
    site.Start();
    const auto environment = site.Environment();
    const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(environment));
    const auto web = MakeWebClient(Program::Bidder, settings);
    const rest::RestHosts hosts = rest::HostsFor(settings, rest::RestEnvironment::Sandbox);
    const std::string token = UserToken(environment, *web, hosts, clock);
    PlacementTimer timer;
    rest::OfferBid offer(*web, hosts, &timer);
    // The first placement opens the connection, as the bidder's warm-up does.
    offer.Place({kItem, 25, 0, token});
    std::vector<double> placement;
    std::vector<double> whole;
    for (int i = 0; i < placements; ++i) {
      const auto start = steady_clock::now();
      const rest::RestBidResult result = offer.Place({kItem, 25, 0, token});
      whole.push_back(duration<double, std::milli>(steady_clock::now() - start).count());
      placement.push_back(timer.last.count());
      if (result.outcome != rest::RestBidOutcome::HighBidder) {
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

}  // namespace
}  // namespace kestrim

int main(int argc, char** argv) {
  const int placements = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  char folder[] = "/tmp/kestrim-rest-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  const int status = kestrim::Run(placements, folder);
  std::filesystem::remove_all(folder);
  return status;
}
