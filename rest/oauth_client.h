#pragma once
// eBay's OAuth from the suite's side: the consent address the user opens, the address eBay
// sends the user back to (pasted into the program), and the three grants of the token
// endpoint:
//
//   https://AUTH/oauth2/authorize?client_id=ID&redirect_uri=RUNAME&response_type=code
//       &scope=https%3A%2F%2Fapi.ebay.com%2Foauth%2Fapi_scope%20...buy.offer.auction&state=S
//   pasted back: https://accept.example/ok?state=S&code=v%5E1.1%23i%5E1...&expires_in=299
//   POST https://API/identity/v1/oauth2/token, Basic ID:SECRET,
//       grant_type=authorization_code&code=..&redirect_uri=RUNAME   -> user tokens
//       grant_type=refresh_token&refresh_token=..&scope=..          -> a new user access token
//       grant_type=client_credentials&scope=..api_scope             -> an application token
//
// Every failure comes back as a ConnectFailure with words for the user; nothing here throws
// for a network failure or a refusal. Runs on the calling thread; one request per call, each
// within the client's deadlines.

#include <chrono>
#include <optional>
#include <string>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "rest_hosts.h"

namespace kestrim::rest {

// A developer keyset: the application's client ID and secret, and its RuName (the name eBay
// knows the application's return address by).
struct Keyset {
  std::string clientId;
  std::string clientSecret;
  std::string ruName;
};

enum class ConnectFailure {
  None,
  NotAnAddress,   // the pasted text is no http(s) address with a query
  NoCode,         // the address carries no code (the consent page was left early)
  Declined,       // the address says access was denied
  StateMismatch,  // the address belongs to another connect attempt
  InvalidGrant,   // eBay refused the code or refresh token (used, expired, revoked)
  InvalidClient,  // eBay refused the client ID or secret
  NoNetwork,      // no answer from eBay (name lookup, connection, time-out)
  ServerError,    // any other answer
};

// The words the user reads for a failure; "" for None.
std::string ConnectFailureText(ConnectFailure failure);

// Shown wherever a bid or a lookup needs the account connected again.
inline constexpr const char* kConnectAgainMessage = "PLEASE CONNECT YOUR EBAY ACCOUNT AGAIN";

// 32 random hexadecimal characters for the state of one connect attempt.
std::string NewState();

std::string AuthorizeUrl(const RestHosts& hosts, const Keyset& keyset, const std::string& state);

struct PastedAddress {
  ConnectFailure failure = ConnectFailure::None;
  std::string code;  // decoded, when failure is None
};

// Reads the address the user pasted: its state must be `expectedState`, and it must carry a
// code. Blanks around it (as copied from a browser) are ignored.
PastedAddress ReadPastedAddress(const std::string& address, const std::string& expectedState);

struct Tokens {
  std::string accessToken;
  PcClock::TimePoint accessExpires;  // UTC on the PC clock
  std::string refreshToken;          // only from the code exchange
  PcClock::TimePoint refreshExpires;
};

struct TokenOutcome {
  ConnectFailure failure = ConnectFailure::None;
  Tokens tokens;
  int status = 0;      // of the answer, 0 without one
  std::string detail;  // the network's error text or eBay's error, for logs and the history
};

class OAuthClient {
 public:
  OAuthClient(WebClient& web, RestHosts hosts, PcClock& clock)
      : m_web(web), m_hosts(std::move(hosts)), m_clock(clock) {}

  TokenOutcome ExchangeCode(const Keyset& keyset, const std::string& code);
  // A new user access token; `tokens.refreshToken` stays empty.
  TokenOutcome Refresh(const Keyset& keyset, const std::string& refreshToken);
  TokenOutcome ApplicationToken(const Keyset& keyset);

 private:
  TokenOutcome Grant(const Keyset& keyset, const std::string& form);

  WebClient& m_web;
  RestHosts m_hosts;
  PcClock& m_clock;
};

// The application token of one keyset, kept until shortly before it expires, so that item
// lookups ask the token endpoint once every two hours rather than for every item.
class AppTokenCache {
 public:
  // A token valid for at least this long is used as it is.
  static constexpr std::chrono::minutes kMargin{5};

  // The cached token, or a new one; nullopt (with the outcome in `failure`) when eBay gave none.
  std::optional<std::string> Token(OAuthClient& client, const Keyset& keyset, PcClock& clock,
                                   TokenOutcome& failure);
  // Forgets the token (eBay refused it).
  void Drop() { m_token.reset(); }

 private:
  std::optional<std::string> m_token;
  PcClock::TimePoint m_expires{};
};

}  // namespace kestrim::rest
