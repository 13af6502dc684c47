/*
 * Talks to the practice site over libcurl the way a browser or an API client would. Get reuses one
 * handle, so cookies and connections carry over from page to page, while Send works on a throwaway
 * copy without cookies. AnswerConsentPage joins the two: it fetches the consent form, copies its
 * fields with FormValue and posts them back with the account and the decision.
 */
#include "site_client.h"

#include "platform/net/web_client.h"

namespace kestrim::sandbox {
namespace {

// libcurl may deliver a body in several pieces, so each is appended. Returning any other count
// would make it abort the transfer.
std::size_t Collect(char* data, std::size_t size, std::size_t count, void* target) {
  static_cast<std::string*>(target)->append(data, size * count);
  return size * count;
}

}  // namespace

SiteClient::SiteClient(const std::map<std::string, std::string>& environment, long timeoutMs)
    : m_curl(curl_easy_init()), m_caFile(environment.at("KESTRIM_CA_FILE")) {
  const std::string routes = environment.at("KESTRIM_CONNECT_TO");
  std::size_t start = 0;
  while (start < routes.size()) {
    const std::size_t comma = routes.find(',', start);
    const std::string entry =
        routes.substr(start, comma == std::string::npos ? comma : comma - start);
    m_connectTo = curl_slist_append(m_connectTo, entry.c_str());
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  // libcurl keeps the pointer to this list without copying it, so the list must outlive the
  // handle; the destructor frees it second.
  curl_easy_setopt(m_curl, CURLOPT_CONNECT_TO, m_connectTo);
  curl_easy_setopt(m_curl, CURLOPT_CAINFO, m_caFile.c_str());
  curl_easy_setopt(m_curl, CURLOPT_COOKIEFILE, "");
  curl_easy_setopt(m_curl, CURLOPT_TIMEOUT_MS, timeoutMs);
  curl_easy_setopt(m_curl, CURLOPT_NOSIGNAL, 1L);
  // Bypasses any proxy set in the process environment, so requests go straight to the routes
  // above.
  curl_easy_setopt(m_curl, CURLOPT_NOPROXY, "*");
  curl_easy_setopt(m_curl, CURLOPT_WRITEFUNCTION, &Collect);
}

SiteClient::~SiteClient() {
  curl_easy_cleanup(m_curl);
  curl_slist_free_all(m_connectTo);
}

SiteAnswer SiteClient::Get(const std::string& url) {
  SiteAnswer answer;
  curl_easy_setopt(m_curl, CURLOPT_URL, url.c_str());
  // Set on every call because the body string is local to it.
  curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &answer.body);
  answer.code = curl_easy_perform(m_curl);
  curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &answer.status);
  return answer;
}

SiteAnswer SiteClient::Send(const std::string& method, const std::string& url,
                            const std::vector<std::string>& headers, const std::string& body) {
  SiteAnswer answer;
  CURL* curl = curl_easy_duphandle(m_curl);
  curl_slist* list = nullptr;
  for (const std::string& header : headers) list = curl_slist_append(list, header.c_str());
  // The copy inherits the cookies of m_curl; this drops them from the copy only, so the session
  // used by Get stays intact.
  curl_easy_setopt(curl, CURLOPT_COOKIELIST, "ALL");
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
  // The redirect itself is the result wanted here; its target is read below.
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  if (method == "POST") {
    // The size must be set before COPYPOSTFIELDS, which uses it to decide how much to copy.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
  answer.code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
  char* location = nullptr;
  if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location) {
    // The string belongs to the handle, so it is copied before cleanup.
    answer.location = location;
  }
  curl_easy_cleanup(curl);
  curl_slist_free_all(list);
  return answer;
}

// Describes the latest connection made through Get; Send uses its own handle and does not change
// it.
long SiteClient::LocalPort() {
  long port = 0;
  curl_easy_getinfo(m_curl, CURLINFO_LOCAL_PORT, &port);
  return port;
}

// Finds the exact text name="..." value="...", so the attributes must be adjacent and in this
// order. A field that is not there gives an empty string.
std::string FormValue(const std::string& page, const std::string& name) {
  const std::string marker = "name=\"" + name + "\" value=\"";
  const std::size_t at = page.find(marker);
  if (at == std::string::npos) return {};
  const std::size_t start = at + marker.size();
  return page.substr(start, page.find('"', start) - start);
}

SiteAnswer AnswerConsentPage(const std::map<std::string, std::string>& environment,
                             const std::string& consentUrl, const std::string& decision,
                             const Account& account) {
  SiteClient browser(environment);
  SiteAnswer page = browser.Get(consentUrl);
  if (page.status != 200) return page;
  std::string form;
  for (const char* field : {"client_id", "redirect_uri", "response_type", "scope", "state"}) {
    form += std::string(field) + "=" + EncodeQueryValue(FormValue(page.body, field)) + "&";
  }
  form += "userid=" + EncodeQueryValue(account.user) +
          "&pass=" + EncodeQueryValue(account.password) + "&decision=" + decision;
  const std::string host = consentUrl.substr(8, consentUrl.find('/', 8) - 8);
  return browser.Send("POST", "https://" + host + "/oauth2/authorize",
                      {"Content-Type: application/x-www-form-urlencoded"}, form);
}

}  // namespace kestrim::sandbox
