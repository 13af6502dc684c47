#include "request_kind.h"

#include <array>
#include <utility>

namespace kestrim::sandbox {
namespace {

constexpr std::array<std::pair<RequestKind, std::string_view>, 17> kRequestKindNames = {{
    {RequestKind::Probe, "probe"},
    {RequestKind::ItemView, "item_view"},
    {RequestKind::CredentialsCheck, "credentials_check"},
    {RequestKind::SignInPage, "sign_in_page"},
    {RequestKind::SignIn, "sign_in"},
    {RequestKind::BidForm, "bid_form"},
    {RequestKind::Confirm, "confirm"},
    {RequestKind::Version, "version"},
    {RequestKind::Home, "home"},
    {RequestKind::Sntp, "sntp"},
    {RequestKind::OAuthAuthorize, "oauth_authorize"},
    {RequestKind::OAuthAccepted, "oauth_accepted"},
    {RequestKind::OAuthToken, "oauth_token"},
    {RequestKind::BrowseItem, "browse_item"},
    {RequestKind::PlaceProxyBid, "place_proxy_bid"},
    {RequestKind::Bidding, "bidding"},
    {RequestKind::Other, "other"},
}};

constexpr std::string_view kIsapiPath = "/ws/eBayISAPI.dll";
constexpr std::string_view kBiddingPath = "/buy/offer/v1_beta/bidding/";
constexpr std::string_view kPlaceProxyBid = "/place_proxy_bid";

}  // namespace

std::string_view RequestKindName(RequestKind kind) {
  for (const auto& [k, name] : kRequestKindNames) {
    if (k == kind) return name;
  }
  return "other";
}

std::optional<RequestKind> RequestKindFromName(std::string_view name) {
  for (const auto& [k, n] : kRequestKindNames) {
    if (n == name) return k;
  }
  return std::nullopt;
}

// Host and path are compared exactly. Sntp and OAuthAccepted are never returned from here.
RequestKind ClassifyRequest(const SiteHosts& hosts, bool https, std::string_view host,
                            std::string_view path, const Query& query) {
  const std::string command = query.Value("MfcISAPICommand");
  if (host == hosts.item) {
    if (path == "/") return RequestKind::Probe;
    if (path == kIsapiPath && query.Has("ViewItem")) return RequestKind::ItemView;
    if (path == kIsapiPath && command == "SignInWelcome") return RequestKind::CredentialsCheck;
  }
  if (host == hosts.signIn) {
    if (!https && path == "/ws2/eBayISAPI.dll" && query.Has("SignIn")) {
      return RequestKind::SignInPage;
    }
    if (https && path == kIsapiPath && command == "SignInWelcome") return RequestKind::SignIn;
  }
  if (host == hosts.bid && path == kIsapiPath && command == "MakeBid") {
    // Both steps of a bid use the command MakeBid; a "uiid" field, even an empty one, or mode=1
    // marks the second.
    return query.Has("uiid") || query.Value("mode") == "1" ? RequestKind::Confirm
                                                           : RequestKind::BidForm;
  }
  if (host == hosts.auth && path == "/oauth2/authorize") return RequestKind::OAuthAuthorize;
  if (host == hosts.api && https) {
    if (path == "/identity/v1/oauth2/token") return RequestKind::OAuthToken;
    if (path == "/buy/browse/v1/item/get_item_by_legacy_id") return RequestKind::BrowseItem;
    if (path.starts_with(kBiddingPath) && path.size() > kBiddingPath.size()) {
      const std::string_view rest = path.substr(kBiddingPath.size());
      // "v1|5|0" has no slash and is Bidding; "v1|5|0/place_proxy_bid" is PlaceProxyBid; any other
      // tail ends as Other. The item ID itself is checked later, by BiddingItem in rest_api.cpp.
      const std::size_t slash = rest.find('/');
      if (slash == std::string_view::npos) return RequestKind::Bidding;
      if (rest.substr(slash) == kPlaceProxyBid) return RequestKind::PlaceProxyBid;
    }
  }
  if (host == hosts.version && path == "/version.txt") return RequestKind::Version;
  if ((host == hosts.HomeHost() || host == hosts.version) && path == "/") return RequestKind::Home;
  return RequestKind::Other;
}

bool IsRestKind(RequestKind kind) {
  switch (kind) {
    case RequestKind::OAuthAuthorize:
    case RequestKind::OAuthToken:
    case RequestKind::BrowseItem:
    case RequestKind::PlaceProxyBid:
    case RequestKind::Bidding:
      return true;
    default:
      return false;
  }
}

}  // namespace kestrim::sandbox
