#pragma once
// A practice scenario: the accounts, auctions, clock offset, version file and faults of one
// run of the practice site, read from JSON (sandbox/example-scenario.json uses every key). Every
// key is optional except where noted; an unknown key is an error, so a misspelt one cannot pass
// unnoticed.
//
// {
//   "hosts": {"item": "cgi.sandbox.test", "sign_in": "signin.sandbox.test",
//             "bid": "offer.sandbox.test", "home": "http://www.sandbox.test",
//             "version": "www.sandbox.test", "cookie_domain": "sandbox.test",
//             "api": "api.sandbox.test", "auth": "auth.sandbox.test"},
//   "clock_offset_ms": 1500,          // time server and auctions run this far ahead of the PC
//   "time_server_offset_ms": 0,       // the time server alone this much further ahead of the
//                                     // site's clock (a broken or forged one), up to 50 years
//   "sntp_delay_max_ms": 50,          // time server's request and answer each held back by a
//                                     // random 0 to 50 ms of their own (path_delay.h)
//   "sntp_delay_seed": 1234,          // the draws' seed; without one a fresh seed, reported
//   "version_file": "2.3.0\n",        // body of /version.txt; null answers 404
//   "accounts": [{"user": "demo", "password": "demo-pass"}],          // required
//   "keysets": [{                     // developer keysets for the REST APIs (rest_api.h)
//     "client_id": "demo-client", "client_secret": "demo-secret", "ru_name": "demo-runame",
//     "accept_url": "https://www.sandbox.test/connected",  // where the RuName sends the user
//     "access_token_s": 7200,         // lifetime of access tokens (user and application)
//     "refresh_token_s": 47304000     // lifetime of refresh tokens
//   }],
//   "auctions": [{                                                    // required
//     "item": "1000000001",           // ten digits, unique
//     "long_item": "110000000001",    // optional: twelve digits, unique; the REST APIs know the
//                                     // auction by either number
//     "buying_options": ["AUCTION"],  // optional, as Browse lists them; without AUCTION the
//                                     // REST APIs refuse bids (the classic pages ignore it)
//     "title": "Brass ship's clock",
//     "end": "+300",                  // seconds after the site starts, or "2026-12-24 18:30:00"
//                                     // in site time (US Pacific)
//     "price": "12.50",               // current price; the opening bid when nobody bids yet
//     "increment": "0.50",
//     "competitor_max": "30.00",      // optional: a rival holds the high bid with this maximum
//     "late_bid": {"max": "40.00", "seconds_before_end": 1},  // optional: a rival bids this
//                                     // maximum so long before the end (1 s when not given),
//                                     // after a sniper's bid at the usual lead times
//     "ends_early": "+240",           // optional: the seller ends the listing then (as "end")
//     "faults": [...]                 // optional: faults for this item's requests
//   }],
//   "faults": [{"fault": "http_500", "request": "bid_form", "item": "1000000001",
//               "scheme": "http", "ms": 0, "length": 0, "text": "", "skip": 0, "count": 1}]
// }

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "amount.h"
#include "fault.h"
#include "platform/date_time.h"
#include "site_hosts.h"

namespace kestrim::sandbox {

// One line naming the file (when there is one), the place in the JSON and what is wrong:
// "auctions[1].item: must be exactly 10 digits (got \"12345\")".
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct Account {
  std::string user;
  std::string password;
};

// A developer keyset of the REST APIs: the application's client ID and secret and its RuName
// (the name of the address the consent page sends the user back to).
struct Keyset {
  std::string clientId;
  std::string clientSecret;
  std::string ruName;
  std::string acceptUrl;
  std::chrono::seconds accessTokenLifetime{7200};
  std::chrono::seconds refreshTokenLifetime{47304000};
};

struct AuctionSpec {
  std::string item;
  std::string title;
  // Absolute site time, or seconds after the site's start.
  std::variant<DateTime, std::chrono::seconds> end = std::chrono::seconds{0};
  Cents price = 0;
  Cents increment = 0;
  std::optional<Cents> competitorMax;
  struct LateBid {
    Cents max = 0;
    std::chrono::seconds beforeEnd{1};
  };
  std::optional<LateBid> lateBid;
  std::optional<std::variant<DateTime, std::chrono::seconds>> endsEarly;
  std::string longItem;  // "" when none
  std::vector<std::string> buyingOptions{"AUCTION"};
};

// The longest random delay the time server may add to each direction: both together stay
// well inside a client's five-second wait.
inline constexpr std::chrono::milliseconds kLongestSntpDelay{2000};
inline constexpr std::int64_t kLargestSeed = INT64_MAX;

struct Scenario {
  SiteHosts hosts;
  std::vector<Account> accounts;
  std::vector<Keyset> keysets;
  std::vector<AuctionSpec> auctions;
  std::chrono::milliseconds clockOffset{0};
  std::chrono::milliseconds timeServerOffset{0};  // of the time server to the site's clock
  std::chrono::milliseconds sntpDelayMax{0};      // 0: answers at once
  std::optional<std::uint64_t> sntpDelaySeed;
  std::optional<std::string> versionFile = std::string("2.3.0\n");
  std::vector<FaultRule> faults;

  // Throw ScenarioError.
  static Scenario FromJson(const std::string& text);
  static Scenario FromFile(const std::filesystem::path& path);
  // Three auctions ending 3, 5 and 7 minutes after the start (the second one held by a rival
  // with a higher maximum, so that it is lost), also known by the twelve-digit numbers
  // 110000000001 to 110000000003, the account demo / demo-pass, and the keyset demo-client /
  // demo-secret with RuName demo-runame.
  static Scenario Demo();
};

}  // namespace kestrim::sandbox
