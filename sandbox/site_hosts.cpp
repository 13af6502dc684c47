/*
 * Takes host names as plain text, to cut one out of an address, list the distinct ones, or test
 * one's characters or domain, with no folding of letter case.
 */
#include "site_hosts.h"

#include <algorithm>

namespace kestrim::sandbox {

std::string SiteHosts::HomeHost() const {
  const std::size_t scheme = homeAddress.find("://");
  return scheme == std::string::npos ? homeAddress : homeAddress.substr(scheme + 3);
}

std::vector<std::string> SiteHosts::Played() const {
  std::vector<std::string> hosts;
  for (const std::string& host : {item, signIn, bid, HomeHost(), version, api, auth}) {
    // By default the home host equals the version host, so seven values give six entries.
    if (std::find(hosts.begin(), hosts.end(), host) == hosts.end()) hosts.push_back(host);
  }
  return hosts;
}

bool IsPlayableHostName(const std::string& host) {
  if (host.empty() || host.size() > 253 || host.front() == '.' || host.back() == '.') {
    return false;
  }
  char previous = '\0';
  for (const char c : host) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
    if (!allowed || (c == '.' && previous == '.')) return false;
    previous = c;
  }
  return true;
}

bool IsInDomain(const std::string& host, const std::string& domain) {
  if (host == domain) return true;
  // The dot keeps "mysandbox.test" out of "sandbox.test", though the text ends alike.
  return host.size() > domain.size() + 1 && host.ends_with(domain) &&
         host[host.size() - domain.size() - 1] == '.';
}

}  // namespace kestrim::sandbox
