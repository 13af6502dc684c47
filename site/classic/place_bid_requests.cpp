#include "site/classic/place_bid_requests.h"

#include "platform/net/web_client.h"

namespace kestrim {
namespace {

// `ru` of the sign-in page: only the colon is escaped ("http%3A//www.ebay.com").
std::string ReturnAddressForSignInPage(const std::string& home) {
  std::string ru;
  for (const char c : home) {
    if (c == ':') {
      ru += "%3A";
    } else {
      ru.push_back(c);
    }
  }
  return ru;
}

// `ru` of the sign-in: colon and slashes escaped ("http%3A%2F%2Fwww.ebay.com").
std::string ReturnAddressForSignIn(const std::string& home) {
  std::string ru;
  for (const char c : home) {
    if (c == ':') {
      ru += "%3A";
    } else if (c == '/') {
      ru += "%2F";
    } else {
      ru.push_back(c);
    }
  }
  return ru;
}

}  // namespace

std::string SignInPageUrl(const Settings& settings) {
  return "http://" + settings.ebaySignInHost +
         "/ws2/eBayISAPI.dll?SignIn&ssPageName=h:h:sin:US&ru=" +
         ReturnAddressForSignInPage(settings.ebayHomeAddress);
}

std::string SignInUrl(const Settings& settings, const std::string& userId,
                      const std::string& password) {
  return "https://" + settings.ebaySignInHost +
         "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&siteid=0&co_partnerId=2&UsingSSL=1"
         "&ru=" +
         ReturnAddressForSignIn(settings.ebayHomeAddress) +
         "&pp=&pa1=&pa2=&pa3=&i1=-1&pageType=-1"
         "&rtmData=A01%3DAAAAACVBAAAAAAAAAAB%3BM01%3DA%3BPS%3DT.0&userid=" +
         EncodeQueryValue(userId) + "&pass=" + EncodeQueryValue(password);
}

std::string BidFormUrl(const Settings& settings, const std::string& itemNumber,
                       const std::string& maxBid) {
  return "http://" + settings.ebayBidHost +
         "/ws/eBayISAPI.dll?MfcISAPICommand=MakeBid&item=" + EncodeQueryValue(itemNumber) +
         "&fb=1&co_partnerid=&maxbid=" + EncodeQueryValue(maxBid);
}

std::string ConfirmationUrl(const Settings& settings, const std::string& userId,
                            const std::string& itemNumber, const std::string& maxBid,
                            const BidFormValues& form) {
  return "http://" + settings.ebayBidHost +
         "/ws/eBayISAPI.dll?uiid=" + EncodeQueryValue(form.Token()) +
         "&MfcISAPICommand=MakeBid&item=" + EncodeQueryValue(itemNumber) +
         "&maxbid=" + EncodeQueryValue(maxBid) + "&quant=1&key=" + EncodeQueryValue(form.Key()) +
         "&javascriptenabled=1&pass=" + EncodeQueryValue(form.Pass()) +
         "&user=" + EncodeQueryValue(userId) + "&mode=1";
}

std::vector<std::string> PlacementConnectionUrls(const Settings& settings) {
  return {"http://" + settings.ebaySignInHost + "/", "https://" + settings.ebaySignInHost + "/",
          "http://" + settings.ebayBidHost + "/"};
}

}  // namespace kestrim
