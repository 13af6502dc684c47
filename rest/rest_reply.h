#pragma once
// What a REST answer says, read once for every caller: its status, its JSON body (when it has
// one) and the error ids of eBay's error body
//   {"errors":[{"errorId":120008,"domain":"API_OFFER","category":"BUSINESS","message":".."}]}
// or the OAuth error of the token endpoint {"error":"invalid_grant","error_description":".."}.
// Written for hostile input: any body gives a RestReply, fields of the wrong type are absent.

#include <string>
#include <vector>

#include "platform/net/web_client.h"

namespace kestrim::rest {

inline constexpr const char* kApplicationScope = "https://api.ebay.com/oauth/api_scope";
inline constexpr const char* kBuyOfferAuctionScope =
    "https://api.ebay.com/oauth/api_scope/buy.offer.auction";

struct RestReply {
  int status = 0;
  bool json = false;          // the body is a JSON object
  std::vector<int> errorIds;  // of "errors", in order
  std::string oauthError;     // "invalid_grant", ...; "" when none
  std::string body;           // as received, for the fields the callers read
  std::string dateHeader;

  bool Ok() const { return status >= 200 && status < 300; }
  bool HasError(int id) const;
};

RestReply ReadReply(WebReply reply);

}  // namespace kestrim::rest
