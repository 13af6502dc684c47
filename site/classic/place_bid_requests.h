#pragma once
// The four requests of one bid placement, as complete addresses. Every value that comes from
// the user or from a page is percent-encoded (EncodeQueryValue), so a password such as "a&b c"
// cannot change what the request says; only `ru` is written the way the site expects it.

#include <string>
#include <vector>

#include "common/settings.h"
#include "site/classic/place_bid_form_values.h"

namespace kestrim {

// The sign-in page, over HTTP:
// http://<EbaySignInHost>/ws2/eBayISAPI.dll?SignIn&ssPageName=h:h:sin:US&ru=http%3A//www.ebay.com
std::string SignInPageUrl(const Settings& settings);

// The sign-in itself, over HTTPS, carrying the user ID and the password.
std::string SignInUrl(const Settings& settings, const std::string& userId,
                      const std::string& password);

// The bid form, over HTTP: http://<EbayBidHost>/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=
// 123&fb=1&co_partnerid=&maxbid=12.50
std::string BidFormUrl(const Settings& settings, const std::string& itemNumber,
                       const std::string& maxBid);

// The confirmation, over HTTP, sending back the three values of the bid form (empty when the
// form gave none).
std::string ConfirmationUrl(const Settings& settings, const std::string& userId,
                            const std::string& itemNumber, const std::string& maxBid,
                            const BidFormValues& form);

// The roots of the three places a placement connects to (the sign-in host over HTTP and over
// HTTPS, the bid host over HTTP), asked ahead of a bid so that its requests find their
// connections and TLS session open.
std::vector<std::string> PlacementConnectionUrls(const Settings& settings);

}  // namespace kestrim
