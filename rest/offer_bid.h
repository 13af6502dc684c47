#pragma once
// OfferBid: one maximum bid through eBay's Offer API, and the user token it needs.
//
// At the fire instant exactly one request goes out:
//   POST https://API/buy/offer/v1_beta/bidding/v1%7C110000000001%7C0/place_proxy_bid
//   Authorization: Bearer <user access token>
//   Content-Type: application/json
//   X-EBAY-C-MARKETPLACE-ID: EBAY_US
//   {"maxAmount":{"currency":"USD","value":"25.50"}}
// and, once it was taken (200 with a proxy bid id), one more for the result:
//   GET  https://API/buy/offer/v1_beta/bidding/v1%7C110000000001%7C0   -> "highBidder"
//
// The token is never refreshed on that path: UserTokenKeeper refreshes it ahead, off the bid's
// path, and the placement takes the access token it holds.
//
// Outcomes and the status line's texts (`n` the item number):
// A bid was taken only when the placement's answer is 200 with a JSON object holding a
// non-empty string proxyBidId; "200" below means that answer, and nothing else does.
//   200, then highBidder true          "SUCCESSFUL BID ON ITEM n"
//   200, then highBidder false         "YOU WERE OUTBIDDED ON ITEM n"
//   200, then no readable result       "BID PLACED ON ITEM n"
//   409 with error 120008              "ITEM n MAX BID TO LOW"
//   409 with error 120012 or 120002    "ITEM n BID PLACED LATE - INCREASE SUBMIT TIME "
//   401, or invalid_grant              kConnectAgainMessage
//   anything else, or no answer        "MAY BE BAD BID ON ITEM n" (the status and error ids
//                                      are kept); a 200 page that is no such answer (a captcha)
//                                      included, and then no result is asked for
//
// The recorder is told of step 'P' (the placement) and 'R' (the result).

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "common/site_protocol.h"
#include "oauth_client.h"

namespace kestrim::rest {

inline constexpr int kErrorBidTooLow = 120008;
inline constexpr int kErrorAuctionEnded = 120002;
inline constexpr int kErrorBidTooLate = 120012;

enum class RestBidOutcome {
  HighBidder,
  Outbid,
  Placed,  // taken, but the result could not be read
  BelowMinimum,
  PlacedLate,
  ConnectAgain,
  NoVerdict,
};

struct RestBid {
  std::string itemNumber;  // 10 or 12 digits
  int dollars = 0;
  int cents = 0;
  std::string accessToken;
};

struct RestBidResult {
  RestBidOutcome outcome = RestBidOutcome::NoVerdict;
  std::string proxyBidId;     // of a bid taken
  int placeStatus = 0;        // HTTP status of the placement, 0 without an answer
  int resultStatus = 0;       // of the result request, 0 when none was sent or answered
  std::vector<int> errorIds;  // of the placement's answer
  std::string networkError;   // the client's text when a request got no answer
};

// The buyer's bidding on an item: "https://API/buy/offer/v1_beta/bidding/v1%7CN%7C0"; the
// placement adds "/place_proxy_bid".
std::string BiddingUrl(const RestHosts& hosts, const std::string& itemNumber);

// The status-line text of a result.
std::string RestOutcomeText(const RestBidResult& result, const std::string& itemNumber);

// What the history line adds for a REST bid, tab-separated, "-" where there is nothing:
// "proxyBidId=8A3F..\tP.status=200\tR.status=200\terrors=-" or "..\terrors=120008,1001".
std::string RestHistoryFields(const RestBidResult& result);

class OfferBid {
 public:
  OfferBid(WebClient& web, RestHosts hosts, SiteRequestRecorder* recorder = nullptr)
      : m_web(web), m_hosts(std::move(hosts)), m_recorder(recorder) {}

  // Both requests end by `budgetEnd` on the steady clock. Never throws for the network.
  RestBidResult Place(const RestBid& bid, std::chrono::steady_clock::time_point budgetEnd =
                                              std::chrono::steady_clock::time_point::max());

 private:
  WebClient& m_web;
  RestHosts m_hosts;
  SiteRequestRecorder* m_recorder;
};

// The user's tokens in the bidder: the refresh token from the account's store, and an access
// token refreshed ahead of each bid. Only Refresh talks to eBay; AccessTokenFor never does, so
// the bid's own path holds no token request.
class UserTokenKeeper {
 public:
  // How long before a bid the access token is made sure of; a token that would expire before
  // the bid's end plus this margin is refreshed.
  static constexpr std::chrono::minutes kMargin{5};

  UserTokenKeeper(OAuthClient& oauth, Keyset keyset, PcClock& clock, std::string refreshToken,
                  PcClock::TimePoint refreshExpires)
      : m_oauth(oauth),
        m_keyset(std::move(keyset)),
        m_clock(clock),
        m_refreshToken(std::move(refreshToken)),
        m_refreshExpires(refreshExpires) {}

  // Whether the refresh token has run out (or eBay refused it): the account must be connected
  // again, which the bidder says at load time, long before any bid.
  bool NeedsConnectAgain() const;
  // Makes sure an access token is held that stays valid until `until` plus kMargin, asking the
  // token endpoint only when needed. Called off the bid's path, well before the fire instant.
  TokenOutcome EnsureValidUntil(PcClock::TimePoint until);
  // The access token if it is still valid at `at`; nothing is requested.
  std::optional<std::string> AccessTokenFor(PcClock::TimePoint at) const;

 private:
  OAuthClient& m_oauth;
  Keyset m_keyset;
  PcClock& m_clock;
  std::string m_refreshToken;
  PcClock::TimePoint m_refreshExpires;
  bool m_refused = false;
  std::string m_accessToken;
  PcClock::TimePoint m_accessExpires{};
};

}  // namespace kestrim::rest
