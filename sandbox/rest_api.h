#pragma once
// The practice site's REST APIs, in the shape eBay publishes them (its OpenAPI descriptions),
// over the same auctions as the classic pages (auction_house.h):
//
//   GET  https://AUTH/oauth2/authorize?client_id=..&redirect_uri=RUNAME&response_type=code
//        &scope=..&state=..            consent page: a form for user ID and password
//   POST https://AUTH/oauth2/authorize (form: the same fields, userid, pass, decision)
//        302 to the keyset's accept URL with "?state=..&code=..&expires_in=299", or with
//        "?state=..&error=access_denied" when the user declines
//   POST https://API/identity/v1/oauth2/token, Authorization: Basic base64(id:secret), form:
//        grant_type=authorization_code&code=..&redirect_uri=RUNAME
//        grant_type=refresh_token&refresh_token=..[&scope=..]
//        grant_type=client_credentials&scope=https://api.ebay.com/oauth/api_scope
//        {"access_token":"..","expires_in":7200,"token_type":"User Access Token",
//         "refresh_token":"..","refresh_token_expires_in":47304000}
//        errors: 400 {"error":"invalid_grant","error_description":".."}, 401 invalid_client
//   GET  https://API/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=N
//        (any access token) {"itemId":"v1|N|0","legacyItemId":"N","title":"..",
//        "itemEndDate":"2026-12-24T18:30:00.000Z","buyingOptions":["AUCTION"],
//        "currentBidPrice":{"value":"12.50","currency":"USD"},"minimumPriceToBid":{..},..}
//   POST https://API/buy/offer/v1_beta/bidding/v1|N|0/place_proxy_bid (user token with the
//        buy.offer.auction scope) {"maxAmount":{"currency":"USD","value":"25.50"}}
//        200 {"proxyBidId":".."}; 409 for a bid the auction refuses
//   GET  https://API/buy/offer/v1_beta/bidding/v1|N|0 (the same token)
//        {"itemId":..,"auctionStatus":"ACTIVE"|"ENDED","highBidder":true,
//         "currentPrice":{..},"currentProxyBid":{"proxyBidId":"..","maxAmount":{..}},..}
//
// Every API error has eBay's body {"errors":[{"errorId":120008,"domain":"API_OFFER",
// "category":"BUSINESS","message":".."}]}; the ids this site uses are the kErr* constants.
// Tokens expire by the keyset's lifetimes on the site's PC clock.
//
// Thread-safe: one lock over the codes and tokens; the auction house has its own.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "auction_house.h"
#include "platform/pc_clock.h"
#include "query_string.h"
#include "request_kind.h"
#include "scenario.h"

namespace kestrim::sandbox {

inline constexpr const char* kScopeApplication = "https://api.ebay.com/oauth/api_scope";
inline constexpr const char* kScopeBuyOfferAuction =
    "https://api.ebay.com/oauth/api_scope/buy.offer.auction";

// Error ids of the REST answers.
inline constexpr int kErrInvalidToken = 1001;       // 401, domain OAuth: missing/expired/revoked
inline constexpr int kErrInsufficientScope = 1100;  // 403, domain ACCESS
inline constexpr int kErrTooManyRequests = 2001;    // 429, domain ACCESS
inline constexpr int kErrInternal = 10001;          // 500, domain API_OFFER or API_BROWSE
inline constexpr int kErrItemNotFound = 11001;      // 404, domain API_BROWSE
inline constexpr int kErrBadLegacyId = 11006;       // 400, domain API_BROWSE
inline constexpr int kErrBidItemNotFound = 120001;  // 404, domain API_OFFER
inline constexpr int kErrAuctionEnded = 120002;     // 409, domain API_OFFER
inline constexpr int kErrNotAuction = 120004;       // 409, domain API_OFFER
inline constexpr int kErrBidTooLow = 120008;        // 409, domain API_OFFER
inline constexpr int kErrBadAmount = 120010;        // 400, domain API_OFFER
inline constexpr int kErrNoBidding = 120011;        // 404, domain API_OFFER: no bid of this buyer

struct RestRequest {
  RequestKind kind = RequestKind::Other;
  std::string method;
  std::string path;  // as sent, percent-encoded
  Query query;
  std::string authorization;  // the Authorization header
  std::string contentType;
  std::string body;
};

struct RestAnswer {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::string location;  // a redirect's target
  std::string outcome;   // for the request log
  // The request's fields as the log shows them: the query, and a form body's fields after
  // it, every secret value written as "***" (no Authorization header is ever shown).
  std::string logText;
};

// The REST body of an error: {"errors":[{"errorId":..,"domain":..,"category":..,"message":..}]}.
std::string RestErrorBody(int errorId, const std::string& domain, const std::string& category,
                          const std::string& message);

// The ten- or twelve-digit item a REST request names ("legacy_item_id", or the "v1|N|0" of the
// path), "" when it names none; for the fault rules' item filter.
std::string RestItemOf(const RestRequest& request);

class RestApi {
 public:
  using TokenSource = std::function<std::string()>;

  RestApi(std::vector<Keyset> keysets, AuctionHouse& house, PcClock& clock,
          std::function<DateTime()> siteNow, TokenSource tokens = &AuctionHouse::RandomToken);

  RestAnswer Serve(const RestRequest& request);
  // Whether `url` (scheme, host and path, no query) is the accept URL of a keyset.
  bool IsAcceptUrl(const std::string& url) const;

  // Every token handed out so far stops working: access tokens answer 401, refresh tokens
  // invalid_grant (as when the user withdraws the consent).
  void RevokeTokens();

 private:
  struct Grant {
    std::string clientId;
    std::string user;  // "" for an application token
    std::vector<std::string> scopes;
    PcClock::TimePoint expires;
  };

  const Keyset* FindKeyset(const std::string& clientId) const;
  RestAnswer Authorize(const RestRequest& request);
  RestAnswer Token(const RestRequest& request);
  RestAnswer BrowseItem(const RestRequest& request);
  RestAnswer PlaceBid(const RestRequest& request);
  RestAnswer BiddingStatus(const RestRequest& request);
  // The grant behind the request's bearer token, or nullopt with the error answer in `refused`.
  std::optional<Grant> Bearer(const RestRequest& request, const char* scope, RestAnswer& refused);
  // Drops expired entries, then the first ones while more than the cap remain.
  void Prune(std::map<std::string, Grant>& table);
  std::string NewToken(const char* prefix);

  std::vector<Keyset> m_keysets;
  AuctionHouse& m_house;
  PcClock& m_clock;
  std::function<DateTime()> m_siteNow;
  TokenSource m_tokens;

  std::mutex m_mutex;
  std::map<std::string, Grant> m_codes;  // authorization code -> grant (lifetime 299 s)
  std::map<std::string, Grant> m_refreshTokens;
  std::map<std::string, Grant> m_accessTokens;
};

}  // namespace kestrim::sandbox
