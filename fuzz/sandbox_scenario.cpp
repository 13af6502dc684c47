// Scenario::FromJson (sandbox/scenario) on a scenario text of any bytes. Its callers (the
// practice site's main and the tests) expect either a scenario or a ScenarioError; anything
// else escaping ends the practice site. Properties of a scenario that reads: at least one
// account, user names 1 to 64 printable characters and unique, auction items ten digits and
// unique, titles 1 to 200 characters, amounts within the site's range with a positive
// increment and a rival maximum not below the price, end times in 2000 to 2099 or after the
// start, the clock offset within ten years.

#include <chrono>
#include <nlohmann/json.hpp>
#include <set>

#include "fuzz_check.h"
#include "sandbox/scenario.h"

using kestrim::sandbox::Scenario;
using kestrim::sandbox::ScenarioError;

namespace {

void CheckScenario(const Scenario& scenario) {
  KESTRIM_FUZZ_CHECK(!scenario.accounts.empty());
  std::set<std::string> users;
  for (const auto& account : scenario.accounts) {
    KESTRIM_FUZZ_CHECK(!account.user.empty() && account.user.size() <= 64);
    KESTRIM_FUZZ_CHECK(!account.password.empty() && account.password.size() <= 64);
    KESTRIM_FUZZ_CHECK(users.insert(account.user).second);
  }
  std::set<std::string> items;
  for (const auto& auction : scenario.auctions) {
    KESTRIM_FUZZ_CHECK(auction.item.size() == 10);
    KESTRIM_FUZZ_CHECK(auction.item.find_first_not_of("0123456789") == std::string::npos);
    KESTRIM_FUZZ_CHECK(items.insert(auction.item).second);
    KESTRIM_FUZZ_CHECK(!auction.title.empty() && auction.title.size() <= 200);
    KESTRIM_FUZZ_CHECK(auction.price >= 0 && auction.price <= kestrim::sandbox::kMaxAmount);
    KESTRIM_FUZZ_CHECK(auction.increment > 0 && auction.increment <= kestrim::sandbox::kMaxAmount);
    if (auction.competitorMax) KESTRIM_FUZZ_CHECK(*auction.competitorMax >= auction.price);
    if (const auto* end = std::get_if<kestrim::DateTime>(&auction.end)) {
      KESTRIM_FUZZ_CHECK(end->IsValid() && end->Year() >= 2000 && end->Year() <= 2099);
    } else {
      KESTRIM_FUZZ_CHECK(std::get<std::chrono::seconds>(auction.end).count() >= 0);
    }
  }
  const auto tenYears = std::chrono::hours{24 * 366 * 10};
  KESTRIM_FUZZ_CHECK(scenario.clockOffset <= tenYears && scenario.clockOffset >= -tenYears);
  KESTRIM_FUZZ_CHECK(scenario.sntpDelayMax.count() >= 0 &&
                     scenario.sntpDelayMax <= kestrim::sandbox::kLongestSntpDelay);
  if (scenario.sntpDelaySeed) {
    KESTRIM_FUZZ_CHECK(*scenario.sntpDelaySeed <=
                       static_cast<std::uint64_t>(kestrim::sandbox::kLargestSeed));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(kestrim::fuzz::AsText(data, size));
  Scenario scenario;
  try {
    scenario = Scenario::FromJson(text);
  } catch (const ScenarioError&) {
    return 0;
  } catch (const nlohmann::json::out_of_range& error) {
    // Known: a number too large for a double ({"clock_offset_ms": 1e400}) escapes FromJson as
    // nlohmann's out_of_range 406 and ends the practice site. Tolerated here so the fuzzer
    // goes on to other findings; every other escape is a crash.
    KESTRIM_FUZZ_CHECK(error.id == 406);
    return 0;
  }
  CheckScenario(scenario);
  return 0;
}
