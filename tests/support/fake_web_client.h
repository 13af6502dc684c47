#pragma once
// A WebClient for tests that serves page texts by URL, cut into pieces by the reader's rules
// (at most 1023 characters, ending after a line feed, carriage returns dropped), records every
// URL opened, and fails on demand.

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/web_client.h"

namespace kestrim::testing {

// Splits a page exactly as the web page reader does.
std::vector<std::string> SplitIntoPieces(const std::string& page);

class FakeWebClient final : public WebClient {
 public:
  // The page served for URLs that start with `urlPrefix` (the longest matching prefix wins).
  void Serve(const std::string& urlPrefix, const std::string& page) { m_pages[urlPrefix] = page; }
  // The next OpenUrl calls fail with this error, once each, before any page is served.
  void FailNextOpen(const std::string& errorText = "connection refused") {
    m_failures.push_back(errorText);
  }
  // Chooses the page by a function of the URL; overrides Serve when set.
  void ServeBy(std::function<std::optional<std::string>(const std::string&)> pageFor) {
    m_pageFor = std::move(pageFor);
  }

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;
  // Notes the addresses and returns at once, as if every connection had opened. Runs on the
  // warm-up's own thread.
  void WarmUpConnections(const std::vector<std::string>& urls,
                         std::chrono::steady_clock::time_point deadline,
                         std::stop_token stop) override;

  const std::vector<std::string>& Urls() const { return m_urls; }
  // The addresses of every warm-up so far, in order.
  std::vector<std::string> WarmedUrls() const {
    std::lock_guard lock(m_warmedMutex);
    return m_warmedUrls;
  }

 private:
  std::map<std::string, std::string> m_pages;
  std::deque<std::string> m_failures;
  std::function<std::optional<std::string>(const std::string&)> m_pageFor;
  std::vector<std::string> m_urls;
  mutable std::mutex m_warmedMutex;
  std::vector<std::string> m_warmedUrls;
};

}  // namespace kestrim::testing
