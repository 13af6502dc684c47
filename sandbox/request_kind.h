#pragma once
// What a request asks for, told from Host header, path and query the way the suite sends
// them:
//
//   probe              http://ITEM/
//   item_view          http://ITEM/ws/eBayISAPI.dll?ViewItem&item=1000000001
//   credentials_check
//   http(s)://ITEM/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=..&pass=.. sign_in_page
//   http://SIGNIN/ws2/eBayISAPI.dll?SignIn&ssPageName=h:h:sin:US&ru=... sign_in
//   https://SIGNIN/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&...&userid=..&pass=.. bid_form
//   http://BID/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=..&fb=1&co_partnerid=&maxbid=..
//   confirm http://BID/ws/eBayISAPI.dll?uiid=..&MfcISAPICommand=MakeBid&item=..&...&mode=1 version
//   http://VERSION/version.txt home               http://HOME/ (and the version host's root) sntp
//   a UDP time request other              anything else (answered with a not-found page)
//   oauth_authorize, oauth_token, browse_item, place_proxy_bid, bidding: see rest_api.h

#include <optional>
#include <string_view>

#include "query_string.h"
#include "site_hosts.h"

namespace kestrim::sandbox {

enum class RequestKind {
  Probe,
  ItemView,
  CredentialsCheck,
  SignInPage,
  SignIn,
  BidForm,
  Confirm,
  Version,
  Home,
  Sntp,
  // The REST APIs (rest_api.h):
  OAuthAuthorize,  // https://AUTH/oauth2/authorize, the consent page and its form
  OAuthAccepted,   // a keyset's accept URL, where the consent page sends the user back
  OAuthToken,      // https://API/identity/v1/oauth2/token
  BrowseItem,      // https://API/buy/browse/v1/item/get_item_by_legacy_id?legacy_item_id=N
  PlaceProxyBid,   // https://API/buy/offer/v1_beta/bidding/v1|N|0/place_proxy_bid
  Bidding,         // https://API/buy/offer/v1_beta/bidding/v1|N|0
  Other,
};

// Whether the REST APIs answer requests of this kind.
bool IsRestKind(RequestKind kind);

std::string_view RequestKindName(RequestKind kind);
std::optional<RequestKind> RequestKindFromName(std::string_view name);

// `host` is the Host header without its port, in lower case.
RequestKind ClassifyRequest(const SiteHosts& hosts, bool https, std::string_view host,
                            std::string_view path, const Query& query);

}  // namespace kestrim::sandbox
