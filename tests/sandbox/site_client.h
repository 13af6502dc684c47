#pragma once
// A plain libcurl client for the practice site's tests: it reaches the played hosts through
// the site's KESTRIM_CONNECT_TO entries, trusts its certificate, verifies host names and keeps
// one cookie store for all its requests, as a browser would.

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

namespace kestrim::sandbox::site_test {

struct SiteAnswer {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
  std::string location;  // a redirect's target (Send only; redirects are not followed there)
};

class SiteClient {
 public:
  explicit SiteClient(const std::map<std::string, std::string>& environment,
                      long timeoutMs = 10000);
  ~SiteClient();
  SiteClient(const SiteClient&) = delete;
  SiteClient& operator=(const SiteClient&) = delete;

  SiteAnswer Get(const std::string& url);
  // One request as the REST clients send it: `method` "GET" or "POST", headers "Name: value",
  // the body sent as it is (POST), no redirect followed, no cookie sent.
  SiteAnswer Send(const std::string& method, const std::string& url,
                  const std::vector<std::string>& headers, const std::string& body = "");
  // The local port of the last request's connection, which stays open for the next one.
  long LocalPort();

 private:
  CURL* m_curl;
  curl_slist* m_connectTo = nullptr;
  std::string m_caFile;
};

// The text between `name="NAME" value="` and the next double quote, or "".
std::string FormValue(const std::string& page, const std::string& name);

// The user's part of eBay's consent on the practice site: opens `consentUrl` (a browser of its
// own), signs in as `user` and answers `decision` ("accept" or "decline"). Returns the address
// the browser is sent back to, which the user pastes; "" when the site sent it nowhere.
std::string GiveConsent(const std::map<std::string, std::string>& environment,
                        const std::string& consentUrl, const std::string& user,
                        const std::string& password, const std::string& decision = "accept");

}  // namespace kestrim::sandbox::site_test
