/*
 * Plays a scripted site for code that reads pages through WebClient. Serve and Fail fill two
 * tables, one by address prefix and one by request number, and OpenUrl consults both for each
 * request it records. The answer it returns owns its pieces and its failure point, so later
 * scripting doesn't alter an answer already open. A failure must be scripted before the request it
 * is meant for.
 */
#include "place_bid_scripted_web.h"

#include <algorithm>

#include "fake_web_client.h"

namespace kestrim::testing {
namespace {

constexpr int kFakeErrorCode = 12029;

class ScriptedAnswer final : public WebAnswer {
 public:
  ScriptedAnswer(std::vector<std::string> pieces, std::size_t failAfter, std::string failText)
      : m_pieces(std::move(pieces)), m_failAfter(failAfter), m_failText(std::move(failText)) {}

  bool ReadPiece(std::string& piece) override {
    // Tested before the end of the page, so a failure can also replace the normal end: with 3
    // pieces and m_failAfter 3, three reads succeed and the fourth throws. With 0 the first read
    // throws.
    if (m_next == m_failAfter) throw InternetError(kFakeErrorCode, m_failText);
    if (m_next >= m_pieces.size()) return false;
    piece = m_pieces[m_next++];
    return true;
  }

 private:
  std::vector<std::string> m_pieces;
  std::size_t m_next = 0;
  std::size_t m_failAfter;
  std::string m_failText;
};

}  // namespace

void ScriptedWebClient::Serve(const std::string& urlPrefix, std::vector<std::string> pages) {
  // Serving a prefix again replaces its pages and starts their count from 0.
  m_routes[urlPrefix] = Route{std::move(pages), 0};
}

void ScriptedWebClient::Fail(int requestNumber, std::size_t afterPieces, std::string text) {
  m_failures[requestNumber] = Failure{afterPieces, std::move(text)};
}

std::vector<std::string> ScriptedWebClient::Urls() const {
  std::vector<std::string> urls;
  for (const Request& request : m_requests) urls.push_back(request.url);
  return urls;
}

std::unique_ptr<WebAnswer> ScriptedWebClient::OpenUrl(const std::string& url) {
  // Recorded before any failure is thrown, so failed requests count too and numbers start at 1.
  m_requests.push_back(Request{url, m_clock.UtcNow()});
  const int number = static_cast<int>(m_requests.size());

  std::size_t failAfter = kAtOpen - 1;  // beyond any page
  std::string failText;
  if (const auto failure = m_failures.find(number); failure != m_failures.end()) {
    if (failure->second.afterPieces == kAtOpen) {
      // Thrown before a route is chosen, so the failed request uses up no page.
      throw InternetError(kFakeErrorCode, failure->second.text);
    }
    failAfter = failure->second.afterPieces;
    failText = failure->second.text;
  }

  Route* best = nullptr;
  std::size_t bestLength = 0;
  for (auto& [prefix, route] : m_routes) {
    if (url.starts_with(prefix) && prefix.size() >= bestLength) {
      best = &route;
      bestLength = prefix.size();
    }
  }
  std::string page;
  if (best != nullptr && !best->pages.empty()) {
    // With two pages, requests get indexes 0, 1, 1 and so on.
    page = best->pages[std::min(best->served, best->pages.size() - 1)];
    ++best->served;
  }
  return std::make_unique<ScriptedAnswer>(SplitIntoPieces(page), failAfter, std::move(failText));
}

}  // namespace kestrim::testing
