/*
 * Plays queued answers back as web pages. Opening a URL records it, takes the front answer off the
 * script and moves it into a reader, which then owns it. The reader loads the whole body into its
 * piece cutter at construction and counts the pieces it hands out, so a failure can be placed at
 * an exact piece.
 */
#include "scripted_web_client.h"

#include <stdexcept>

#include "platform/net/answer_pieces.h"

namespace kestrim::testing {

namespace {

constexpr int kConnectionError = 12002;

class ScriptedAnswerReader final : public WebAnswer {
 public:
  explicit ScriptedAnswerReader(ScriptedAnswer answer) : m_answer(std::move(answer)) {
    m_pieces.Append(m_answer.body);
  }

  bool ReadPiece(std::string& piece) override {
    // A failing answer fails at its piece, or at the end of a body that is shorter.
    const bool failsNow = m_answer.failAfter && *m_answer.failAfter == m_piecesRead;
    // The failure test comes first, so the failing piece is never taken: with failAfter 2, two
    // calls succeed and the third throws.
    if (failsNow || !m_pieces.Take(piece, true)) {
      if (m_answer.failAfter) throw InternetError(kConnectionError, m_answer.errorText);
      return false;
    }
    ++m_piecesRead;
    return true;
  }

 private:
  ScriptedAnswer m_answer;
  AnswerPieces m_pieces;
  std::size_t m_piecesRead = 0;
};

}  // namespace

std::unique_ptr<WebAnswer> ScriptedWebClient::OpenUrl(const std::string& url) {
  m_urls.push_back(url);
  if (m_script.empty()) throw std::logic_error("unexpected request: " + url);
  ScriptedAnswer answer = std::move(m_script.front());
  m_script.pop_front();
  if (answer.failAfter == ScriptedAnswer::kAtOpen) {
    throw InternetError(kConnectionError, answer.errorText);
  }
  return std::make_unique<ScriptedAnswerReader>(std::move(answer));
}

}  // namespace kestrim::testing
