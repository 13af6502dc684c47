#pragma once
// The suite's settings: compiled-in constants with real-world defaults, each of which an
// environment variable KESTRIM_<NAME> may override (how tests and the practice site point the
// suite at loopback). A malformed override stops the program with a clear message.

#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace kestrim {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

inline constexpr std::chrono::milliseconds kDefaultRequestDeadline{30000};
inline constexpr std::chrono::seconds kDefaultPreBidCheckLead{300};

struct Settings {
  std::string ebayItemHost;      // KESTRIM_EBAY_ITEM_HOST, host[:port]
  std::string ebaySignInHost;    // KESTRIM_EBAY_SIGN_IN_HOST
  std::string ebayBidHost;       // KESTRIM_EBAY_BID_HOST
  std::string ebayHomeAddress;   // KESTRIM_EBAY_HOME_ADDRESS, scheme://host
  std::string timeServerHost;    // KESTRIM_TIME_SERVER_HOST, host[:port] (port 123 by default)
  std::string credentialKey;     // KESTRIM_CREDENTIAL_KEY, 28 printable ASCII characters
  std::string versionFileUrl;    // KESTRIM_VERSION_FILE_URL
  std::string updateWebAddress;  // KESTRIM_UPDATE_WEB_ADDRESS
  std::string caFile;            // KESTRIM_CA_FILE: extra PEM certificates to trust
  std::vector<std::string> connectTo;  // KESTRIM_CONNECT_TO: HOST:PORT:TO-HOST:TO-PORT,...
  // KESTRIM_REQUEST_DEADLINE_MS: the longest any one web request may take, opening and
  // reading together, in milliseconds (1 to 600000).
  std::chrono::milliseconds requestDeadline = kDefaultRequestDeadline;
  // KESTRIM_PRE_BID_CHECK_SECONDS: how long before each bid the bidder checks that it can go
  // (the item is still live, the stored sign-in still works), in seconds; 0 checks nothing,
  // else 60 to 86400.
  std::chrono::seconds preBidCheckLead = kDefaultPreBidCheckLead;
  // KESTRIM_OUTCOME_COMMAND: a program the bidder runs after each bid attempt with the item
  // and the outcome (an absolute path, run directly, never through a shell); empty: none.
  std::string outcomeCommand;
  // eBay's REST APIs. The hosts are those of the connected account's environment
  // (api.ebay.com and auth.ebay.com, or api.sandbox.ebay.com and auth.sandbox.ebay.com) unless
  // these override them ("" when not set).
  std::string ebayApiHost;                // KESTRIM_EBAY_API_HOST, host[:port]
  std::string ebayAuthHost;               // KESTRIM_EBAY_AUTH_HOST, host[:port]
  std::string bidCurrency = "USD";        // KESTRIM_BID_CURRENCY: three capital letters
  std::string marketplaceId = "EBAY_US";  // KESTRIM_MARKETPLACE_ID: capitals and "_"

  // Defaults overridden by the variables that `lookup` finds (nullptr: not set).
  // Throws SettingsError naming the variable when an override is malformed.
  static Settings FromEnvironment(const std::function<const char*(const char*)>& lookup);
};

}  // namespace kestrim
