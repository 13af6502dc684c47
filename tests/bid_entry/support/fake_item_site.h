#pragma once
// A WebClient without network for the bid-entry tests: serves fixed pages by address, cut into
// pieces by the reader's own rules (AnswerPieces), records every address opened, and fails
// on request (at the open, or in the middle of an answer).

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/net/web_client.h"

namespace kestrim::testing {

class FakeItemSite final : public WebClient {
 public:
  // Serves `body` at `url` from now on. Any other address answers with a not-found page.
  void Serve(const std::string& url, std::string body) { m_pages[url] = std::move(body); }
  // The next open fails with this error text (empty: the client gave none).
  void FailNextOpen(std::string text) { m_failures.push_back({-1, std::move(text)}); }
  // The next answer fails after handing out `pieces` pieces.
  void BreakNextAnswerAfter(int pieces, std::string text) {
    m_failures.push_back({pieces, std::move(text)});
  }
  const std::vector<std::string>& Requests() const { return m_requests; }

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;

 private:
  struct Failure {
    int afterPieces;  // -1: at the open
    std::string text;
  };
  std::map<std::string, std::string> m_pages;
  std::deque<Failure> m_failures;
  std::vector<std::string> m_requests;
};

}  // namespace kestrim::testing
