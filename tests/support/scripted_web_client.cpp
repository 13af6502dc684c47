/*
 * Plays the part of a web server inside the test process. Both OpenUrl and Send first pass through
 * Record, which numbers the request and picks the failure due for it. OpenUrl then settles on a
 * body and a failure point and hands them to a reader that serves the body piece by piece; Send
 * returns a whole reply or throws. The queues are used up from the front, so the order of requests
 * decides who gets what.
 */
#include "scripted_web_client.h"

#include <algorithm>
#include <stdexcept>

#include "platform/net/answer_pieces.h"

namespace kestrim::testing {

std::vector<std::string> SplitIntoPieces(const std::string& page) {
  AnswerPieces pieces;
  pieces.Append(page);
  std::vector<std::string> result;
  std::string piece;
  while (pieces.Take(piece, true)) result.push_back(piece);
  return result;
}

namespace {

// Used for unserved requests whatever errorCode the options give.
constexpr int kCannotResolveCode = 6;
const char* const kNotFoundPage = "<html><head><title>404 Not Found</title></head></html>\r\n";

class ScriptedAnswerReader final : public WebAnswer {
 public:
  ScriptedAnswerReader(const std::string& body, std::optional<std::size_t> failAfter,
                       std::string errorText, int errorCode)
      : m_failAfter(failAfter), m_errorText(std::move(errorText)), m_errorCode(errorCode) {
    m_pieces.Append(body);
  }

  // With m_failAfter at 2, two reads succeed and the third throws; if the body has only one piece,
  // the second read throws instead. Without m_failAfter the end of the body returns false.
  bool ReadPiece(std::string& piece) override {
    // A failing answer fails at its piece, or at the end of a body that is shorter.
    const bool failsNow = m_failAfter && *m_failAfter == m_piecesRead;
    if (failsNow || !m_pieces.Take(piece, true)) {
      if (m_failAfter) throw InternetError(m_errorCode, m_errorText);
      return false;
    }
    ++m_piecesRead;
    return true;
  }

 private:
  AnswerPieces m_pieces;
  std::optional<std::size_t> m_failAfter;
  std::string m_errorText;
  int m_errorCode;
  std::size_t m_piecesRead = 0;
};

}  // namespace

void ScriptedWebClient::Serve(const std::string& address, std::vector<std::string> pages) {
  // Serving an address again replaces its pages and starts the count from the first one.
  m_routes[address] = Route{std::move(pages), 0};
}

void ScriptedWebClient::Fail(int requestNumber, std::size_t afterPieces, std::string text) {
  m_failures[requestNumber] = Failure{afterPieces, std::move(text)};
}

std::optional<std::string> ScriptedWebClient::ServedPage(const std::string& url) {
  // Once set, the function decides alone: its nullopt doesn't fall back to the routes.
  if (m_pageFor) return m_pageFor(url);
  Route* best = nullptr;
  if (m_options.match == Match::WholeAddress) {
    if (const auto route = m_routes.find(url); route != m_routes.end()) best = &route->second;
  } else {
    std::size_t bestLength = 0;
    for (auto& [prefix, route] : m_routes) {
      if (url.starts_with(prefix) && prefix.size() >= bestLength) {
        best = &route;
        bestLength = prefix.size();
      }
    }
  }
  if (best == nullptr || best->pages.empty()) return std::nullopt;
  // With two pages, `served` at 0, 1 and 2 gives index 0, 1 and 1, so the last page repeats.
  const std::string& page = best->pages[std::min(best->served, best->pages.size() - 1)];
  ++best->served;
  return page;
}

void ScriptedWebClient::WarmUpConnections(const std::vector<std::string>& urls,
                                          std::chrono::steady_clock::time_point /*deadline*/,
                                          const std::stop_token& /*stop*/) {
  // Guards against WarmedUrls being read on the test's thread meanwhile.
  std::lock_guard lock(m_warmedMutex);
  m_warmedUrls.insert(m_warmedUrls.end(), urls.begin(), urls.end());
}

std::optional<ScriptedWebClient::Failure> ScriptedWebClient::Record(const std::string& url) {
  m_urls.push_back(url);
  m_requests.push_back(
      Request{url, m_options.clock != nullptr ? m_options.clock->UtcNow() : PcClock::TimePoint{}});
  // Taken after the push, so the first request is number 1, and page and REST requests share one
  // count.
  const int number = static_cast<int>(m_requests.size());

  std::optional<Failure> failure;
  // A numbered failure leaves the queue alone: if request 2 has one, a failure queued after
  // request 1 waits for request 3.
  if (const auto numbered = m_failures.find(number); numbered != m_failures.end()) {
    failure = numbered->second;
  } else if (!m_nextFailures.empty()) {
    failure = std::move(m_nextFailures.front());
    m_nextFailures.pop_front();
  }
  return failure;
}

WebReply ScriptedWebClient::Send(const WebRequest& request,
                                 std::chrono::steady_clock::time_point end) {
  const std::optional<Failure> failure = Record(request.url);
  // Noted before any throw, so failed requests show up in Sent() too; the time is the one Record
  // has just stored.
  m_sent.push_back(SentRequest{request, m_requests.back().at, end});
  // A reply isn't read in pieces, so a failure set for after some pieces also strikes here at
  // once.
  if (failure) throw InternetError(m_options.errorCode, failure->text);
  if (!m_replies.empty()) {
    WebReply reply = std::move(m_replies.front());
    m_replies.pop_front();
    return reply;
  }
  if (m_replyFor) {
    if (auto reply = m_replyFor(request)) return std::move(*reply);
  }
  throw InternetError(kCannotResolveCode, "could not resolve host");
}

std::unique_ptr<WebAnswer> ScriptedWebClient::OpenUrl(const std::string& url) {
  std::optional<Failure> failure = Record(url);
  // Thrown before the script is touched, so the next scripted answer stays queued for the
  // following request.
  if (failure && failure->afterPieces == kAtOpen) {
    throw InternetError(m_options.errorCode, failure->text);
  }

  std::string body;
  std::optional<std::size_t> failAfter;
  std::string errorText;
  if (!m_script.empty()) {
    ScriptedAnswer answer = std::move(m_script.front());
    m_script.pop_front();
    if (answer.failAfter == kAtOpen) throw InternetError(m_options.errorCode, answer.errorText);
    body = std::move(answer.body);
    failAfter = answer.failAfter;
    errorText = std::move(answer.errorText);
  } else if (auto page = ServedPage(url)) {
    body = std::move(*page);
  } else {
    switch (m_options.unserved) {
      case Unserved::CannotResolve:
        throw InternetError(kCannotResolveCode, "could not resolve host");
      case Unserved::EmptyPage:
        break;
      case Unserved::NotFoundPage:
        body = kNotFoundPage;
        break;
      case Unserved::TestError:
        throw std::logic_error("unexpected request: " + url);
    }
  }
  // A failure due for this request overrides the scripted answer's own failure point and text, and
  // also applies to served pages.
  if (failure) {
    failAfter = failure->afterPieces;
    errorText = std::move(failure->text);
  }
  return std::make_unique<ScriptedAnswerReader>(body, failAfter, std::move(errorText),
                                                m_options.errorCode);
}

}  // namespace kestrim::testing
