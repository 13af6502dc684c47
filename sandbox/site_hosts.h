#pragma once
// The host names the practice site plays. All lie under one parent domain, so that the
// session cookie the HTTPS sign-in sets for that domain reaches the bid host, as on the real
// site. Requests are told apart by Host header, path and query (request_kind.h).

#include <string>
#include <vector>

namespace kestrim::sandbox {

struct SiteHosts {
  std::string item = "cgi.sandbox.test";                // item pages, credentials check, probe
  std::string signIn = "signin.sandbox.test";           // sign-in page (HTTP), sign-in (HTTPS)
  std::string bid = "offer.sandbox.test";               // bid form and confirmation
  std::string homeAddress = "http://www.sandbox.test";  // the "ru" value of the sign-in requests
  std::string version = "www.sandbox.test";             // "/version.txt"
  std::string cookieDomain = "sandbox.test";            // Domain of the session cookie
  std::string api = "api.sandbox.test";    // REST APIs: OAuth token, Browse, Offer (rest_api.h)
  std::string auth = "auth.sandbox.test";  // OAuth consent page ("/oauth2/authorize")

  // The host of homeAddress ("www.sandbox.test").
  std::string HomeHost() const;
  // Every distinct host above, in the order item, sign-in, bid, home, version, api, auth.
  std::vector<std::string> Played() const;
};

// A host name the site can play: 1 to 253 characters of lower-case letters, digits, "-" and
// ".", no empty label.
bool IsPlayableHostName(const std::string& host);

// Whether `host` is `domain` or lies under it ("offer.sandbox.test" under "sandbox.test").
bool IsInDomain(const std::string& host, const std::string& domain);

}  // namespace kestrim::sandbox
