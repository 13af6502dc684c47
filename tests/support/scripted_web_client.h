#pragma once
// The one web client of the tests: no network, answers chosen by the test, bodies handed out
// in pieces by the page reader's own rules (AnswerPieces: at most 1023 characters, ending
// after a line feed, carriage returns dropped). Every request is recorded (with the time of
// the clock given, if any). Failures are InternetError(options' errorCode, text), thrown at
// opening or after some pieces, as a broken connection does.
//
// Where an answer comes from, first match wins:
//   1. a failure due for this request at opening (Fail, FailNextOpen, AddFailure(kAtOpen));
//   2. the scripted answers, in order, one per request (Add, AddPage, AddFailure);
//   3. the function of ServeBy, when set (it then replaces 4);
//   4. the pages served by address (Serve: the longest matching prefix, or the whole address
//      under Match::WholeAddress);
//   5. what options' `unserved` says.
// Not thread-safe: one thread opens and reads.

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim::testing {

// Splits a page exactly as the web page reader does (AnswerPieces, body complete).
std::vector<std::string> SplitIntoPieces(const std::string& page);

struct ScriptedAnswer {
  static constexpr std::size_t kAtOpen = static_cast<std::size_t>(-1);

  std::string body;
  // Fail at opening (kAtOpen), after this many pieces, or at the end of a shorter body.
  std::optional<std::size_t> failAfter;
  std::string errorText = "Connection reset by peer";
};

class ScriptedWebClient : public WebClient {
 public:
  static constexpr std::size_t kAtOpen = ScriptedAnswer::kAtOpen;

  // How an address that nothing serves is answered.
  enum class Unserved {
    CannotResolve,  // InternetError(6, "could not resolve host"), as for an unknown host
    EmptyPage,      // an answer with an empty body
    NotFoundPage,   // a short "404 Not Found" page
    TestError,      // std::logic_error: the test did not expect this request
  };
  enum class Match { Prefix, WholeAddress };

  struct Options {
    PcClock* clock = nullptr;  // stamps each recorded request; none: a zero time
    int errorCode = 12002;     // of every scripted failure
    Unserved unserved = Unserved::CannotResolve;
    Match match = Match::Prefix;
  };

  struct Request {
    std::string url;
    PcClock::TimePoint at;
  };

  ScriptedWebClient() = default;
  explicit ScriptedWebClient(Options options) : m_options(options) {}

  // Scripted answers: each request takes the next one, ahead of any page served by address.
  void Add(ScriptedAnswer answer) { m_script.push_back(std::move(answer)); }
  void AddPage(std::string body) { Add({.body = std::move(body)}); }
  void AddFailure(std::size_t afterPieces, std::string text = "Connection reset by peer") {
    Add({.failAfter = afterPieces, .errorText = std::move(text)});
  }
  bool ScriptUsedUp() const { return m_script.empty(); }

  // The page for addresses that `address` matches (see Options::match; the longest prefix
  // wins). Given several pages, the requests it matches get them in turn, the last one again
  // and again.
  void Serve(const std::string& address, std::vector<std::string> pages);
  void Serve(const std::string& address, std::string page) {
    Serve(address, std::vector<std::string>{std::move(page)});
  }
  // Chooses the page by a function of the address (nullopt: unserved); replaces Serve when set.
  void ServeBy(std::function<std::optional<std::string>(const std::string&)> pageFor) {
    m_pageFor = std::move(pageFor);
  }

  // Request number `requestNumber` (1 for the first over the client's life) fails with
  // `text`: at opening (kAtOpen), or after `afterPieces` pieces were read.
  void Fail(int requestNumber, std::size_t afterPieces, std::string text);
  // The next request not otherwise failing fails at opening / after `pieces` pieces.
  void FailNextOpen(std::string text = "connection refused") {
    m_nextFailures.push_back({kAtOpen, std::move(text)});
  }
  void BreakNextAnswerAfter(std::size_t pieces, std::string text) {
    m_nextFailures.push_back({pieces, std::move(text)});
  }

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;
  // Notes the addresses and returns at once, as if every connection had opened. Runs on the
  // warm-up's own thread.
  void WarmUpConnections(const std::vector<std::string>& urls,
                         std::chrono::steady_clock::time_point deadline,
                         const std::stop_token& stop) override;

  // REST requests (Send): each takes the next reply added, else the function of ReplyBy; a
  // failure due at opening (Fail, FailNextOpen) comes first, as for pages. Without either
  // the request fails as an unknown host does. Every request is recorded with its headers
  // and body and counts in Requests()/Urls() like a page request.
  struct SentRequest {
    WebRequest request;
    PcClock::TimePoint at;
    std::chrono::steady_clock::time_point end;
  };
  void AddReply(int status, std::string body) {
    m_replies.push_back(WebReply{status, std::move(body), ""});
  }
  void ReplyBy(std::function<std::optional<WebReply>(const WebRequest&)> replyFor) {
    m_replyFor = std::move(replyFor);
  }
  WebReply Send(const WebRequest& request, std::chrono::steady_clock::time_point end) override;
  const std::vector<SentRequest>& Sent() const { return m_sent; }

  const std::vector<std::string>& Urls() const { return m_urls; }
  const std::vector<Request>& Requests() const { return m_requests; }
  // The addresses of every warm-up so far, in order.
  std::vector<std::string> WarmedUrls() const {
    std::lock_guard lock(m_warmedMutex);
    return m_warmedUrls;
  }

 private:
  struct Route {
    std::vector<std::string> pages;
    std::size_t served = 0;
  };
  struct Failure {
    std::size_t afterPieces;
    std::string text;
  };

  std::optional<std::string> ServedPage(const std::string& url);
  // Records a request and returns the failure due for it, if any.
  std::optional<Failure> Record(const std::string& url);

  Options m_options;
  std::deque<ScriptedAnswer> m_script;
  std::map<std::string, Route> m_routes;
  std::function<std::optional<std::string>(const std::string&)> m_pageFor;
  std::map<int, Failure> m_failures;
  std::deque<Failure> m_nextFailures;
  std::vector<std::string> m_urls;
  std::vector<Request> m_requests;
  std::deque<WebReply> m_replies;
  std::function<std::optional<WebReply>(const WebRequest&)> m_replyFor;
  std::vector<SentRequest> m_sent;
  mutable std::mutex m_warmedMutex;
  std::vector<std::string> m_warmedUrls;
};

}  // namespace kestrim::testing
