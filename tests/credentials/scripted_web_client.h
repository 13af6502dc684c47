#pragma once
// A web client for the credentials and launcher tests: each request takes the next scripted
// answer, in order, and hands its body out in pieces by the page reader's own rules
// (AnswerPieces: at most 1023 characters, ending after a line feed, carriage returns dropped).
// An answer can fail at opening or after some pieces, as a broken connection does. A request
// beyond the script is a test error (std::logic_error), not a network failure.

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/web_client.h"

namespace kestrim::testing {

struct ScriptedAnswer {
  static constexpr std::size_t kAtOpen = static_cast<std::size_t>(-1);

  std::string body;
  // Throw InternetError(12002, errorText) at opening (kAtOpen), after this many pieces, or at
  // the end of a shorter body.
  std::optional<std::size_t> failAfter;
  std::string errorText = "Connection reset by peer";
};

class ScriptedWebClient final : public WebClient {
 public:
  void Add(ScriptedAnswer answer) { m_script.push_back(std::move(answer)); }
  void AddPage(std::string body) { Add({.body = std::move(body)}); }
  void AddFailure(std::size_t afterPieces, std::string text = "Connection reset by peer") {
    Add({.failAfter = afterPieces, .errorText = std::move(text)});
  }

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;

  const std::vector<std::string>& Urls() const { return m_urls; }
  bool ScriptUsedUp() const { return m_script.empty(); }

 private:
  std::deque<ScriptedAnswer> m_script;
  std::vector<std::string> m_urls;
};

}  // namespace kestrim::testing
