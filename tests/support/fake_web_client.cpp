/*
 * Stands in for the network with page texts set by the test. OpenUrl notes the URL, then uses up a
 * queued failure if there is one, then asks the page function if set, and otherwise looks through
 * the stored prefixes. The page found is cut up by SplitIntoPieces and handed out through a
 * FakeAnswer.
 */
#include "fake_web_client.h"

namespace kestrim::testing {

std::vector<std::string> SplitIntoPieces(const std::string& page) {
  std::vector<std::string> pieces;
  std::string piece;
  for (const char c : page) {
    if (c == '\r') continue;
    piece.push_back(c);
    if (c == '\n' || piece.size() == kMaxPieceLength) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  if (!piece.empty()) pieces.push_back(piece);
  return pieces;
}

namespace {
class FakeAnswer final : public WebAnswer {
 public:
  explicit FakeAnswer(std::vector<std::string> pieces) : m_pieces(std::move(pieces)) {}
  bool ReadPiece(std::string& piece) override {
    if (m_next == m_pieces.size()) return false;
    piece = m_pieces[m_next++];
    return true;
  }

 private:
  std::vector<std::string> m_pieces;
  std::size_t m_next = 0;
};
}  // namespace

void FakeWebClient::WarmUpConnections(const std::vector<std::string>& urls,
                                      std::chrono::steady_clock::time_point /*deadline*/,
                                      std::stop_token /*stop*/) {
  // Guards the warmed list only; the list of opened URLs has no lock, so OpenUrl and Urls belong
  // on one thread.
  std::lock_guard lock(m_warmedMutex);
  m_warmedUrls.insert(m_warmedUrls.end(), urls.begin(), urls.end());
}

std::unique_ptr<WebAnswer> FakeWebClient::OpenUrl(const std::string& url) {
  m_urls.push_back(url);
  if (!m_failures.empty()) {
    const std::string text = m_failures.front();
    m_failures.pop_front();
    throw InternetError(7, text);
  }
  if (m_pageFor) {
    if (auto page = m_pageFor(url)) return std::make_unique<FakeAnswer>(SplitIntoPieces(*page));
    throw InternetError(6, "could not resolve host");
  }
  const std::string* best = nullptr;
  std::size_t bestLength = 0;
  for (const auto& [prefix, page] : m_pages) {
    // Searching back from position 0 matches at the start of the URL only. An empty prefix matches
    // every URL and loses to any longer match.
    if (url.rfind(prefix, 0) == 0 && prefix.size() >= bestLength) {
      best = &page;
      bestLength = prefix.size();
    }
  }
  if (best == nullptr) throw InternetError(6, "could not resolve host");
  return std::make_unique<FakeAnswer>(SplitIntoPieces(*best));
}

}  // namespace kestrim::testing
