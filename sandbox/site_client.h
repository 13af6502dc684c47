#pragma once
// A plain libcurl client that plays a browser on the practice site: it reaches the played hosts
// through the site's KESTRIM_CONNECT_TO entries, trusts its certificate, verifies host names
// and keeps one cookie store for all its requests, as a browser would. kestrim-sandbox --rest
// answers the consent page with it; tests read the site's pages and APIs with it.

#include <curl/curl.h>

#include <map>
#include <string>
#include <vector>

#include "scenario.h"

namespace kestrim::sandbox {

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

// The user's part of connecting an account, as a browser plays it: opens the consent page at
// `consentUrl`, signs in as `account` (the demo scenario's by default) and sends `decision`
// ("accept" or "decline"). The answer is eBay's redirect: its location is the address the
// browser lands on, which the user pastes into the program.
SiteAnswer AnswerConsentPage(const std::map<std::string, std::string>& environment,
                             const std::string& consentUrl, const std::string& decision = "accept",
                             const Account& account = Account{"demo", "demo-pass"});

}  // namespace kestrim::sandbox
