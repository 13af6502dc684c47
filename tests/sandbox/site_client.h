#pragma once
// A plain libcurl client for the practice site's tests: it reaches the played hosts through
// the site's KESTRIM_CONNECT_TO entries, trusts its certificate, verifies host names and keeps
// one cookie store for all its requests, as a browser would.

#include <curl/curl.h>

#include <map>
#include <string>

namespace kestrim::sandbox::site_test {

struct SiteAnswer {
  CURLcode code = CURLE_OK;
  long status = 0;
  std::string body;
};

class SiteClient {
 public:
  explicit SiteClient(const std::map<std::string, std::string>& environment,
                      long timeoutMs = 10000);
  ~SiteClient();
  SiteClient(const SiteClient&) = delete;
  SiteClient& operator=(const SiteClient&) = delete;

  SiteAnswer Get(const std::string& url);
  // The local port of the last request's connection, which stays open for the next one.
  long LocalPort();

 private:
  CURL* m_curl;
  curl_slist* m_connectTo = nullptr;
  std::string m_caFile;
};

// The text between `name="NAME" value="` and the next double quote, or "".
std::string FormValue(const std::string& page, const std::string& name);

}  // namespace kestrim::sandbox::site_test
