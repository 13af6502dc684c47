/*
 * Serves the tests' pages from memory: OpenUrl records the address, uses up one queued failure if
 * there is one, and returns the page, or a not-found page, as an answer read in pieces.
 */
#include "fake_item_site.h"

#include <optional>

#include "platform/net/answer_pieces.h"

namespace kestrim::testing {
namespace {

constexpr int kFakeErrorCode = 12002;

class FakeAnswer final : public WebAnswer {
 public:
  FakeAnswer(const std::string& body, std::optional<std::pair<int, std::string>> breakAfter)
      : m_breakAfter(std::move(breakAfter)) {
    m_pieces.Append(body);
  }
  // The break is checked before a piece is taken, so a limit of 0 fails the first read and a limit
  // of 2 gives two pieces and fails the third. The count stops there, so further reads fail as
  // well.
  bool ReadPiece(std::string& piece) override {
    if (m_breakAfter && m_handedOut == m_breakAfter->first) {
      throw InternetError(kFakeErrorCode, m_breakAfter->second);
    }
    ++m_handedOut;
    return m_pieces.Take(piece, true);
  }

 private:
  AnswerPieces m_pieces;
  std::optional<std::pair<int, std::string>> m_breakAfter;
  int m_handedOut = 0;
};

const char* kNotFoundPage = "<html><head><title>404 Not Found</title></head></html>\r\n";

}  // namespace

std::unique_ptr<WebAnswer> FakeItemSite::OpenUrl(const std::string& url) {
  m_requests.push_back(url);
  std::optional<std::pair<int, std::string>> breakAfter;
  if (!m_failures.empty()) {
    Failure failure = std::move(m_failures.front());
    m_failures.pop_front();
    // A negative count means the address cannot be opened at all; zero or more lets it open and
    // breaks the reading later.
    if (failure.afterPieces < 0) throw InternetError(kFakeErrorCode, failure.text);
    breakAfter.emplace(failure.afterPieces, std::move(failure.text));
  }
  const auto page = m_pages.find(url);
  return std::make_unique<FakeAnswer>(page == m_pages.end() ? kNotFoundPage : page->second,
                                      std::move(breakAfter));
}

}  // namespace kestrim::testing
