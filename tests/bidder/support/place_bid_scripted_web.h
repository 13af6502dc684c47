#pragma once
// A web client for bid placement tests: serves page texts by address prefix, hands them out
// in pieces by the page reader's rules (SplitIntoPieces of fake_web_client.h), records every
// address asked with the clock's time, and fails chosen requests at opening or in the middle
// of the answer, which the simpler FakeWebClient cannot.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim::testing {

class ScriptedWebClient final : public WebClient {
 public:
  static constexpr std::size_t kAtOpen = static_cast<std::size_t>(-1);

  struct Request {
    std::string url;
    PcClock::TimePoint at;
  };

  explicit ScriptedWebClient(PcClock& clock) : m_clock(clock) {}

  // The page for addresses that begin with `urlPrefix` (the longest prefix that matches
  // wins). Given several pages, the requests to that prefix get them in turn, the last one
  // again and again. An address that no prefix matches gets an empty page.
  void Serve(const std::string& urlPrefix, std::vector<std::string> pages);
  void Serve(const std::string& urlPrefix, std::string page) {
    Serve(urlPrefix, std::vector<std::string>{std::move(page)});
  }

  // Request number `requestNumber` (1 for the first over the client's life) fails with
  // InternetError(12029, text): at opening (kAtOpen), or after `afterPieces` pieces were read.
  void Fail(int requestNumber, std::size_t afterPieces, std::string text);

  const std::vector<Request>& Requests() const { return m_requests; }
  std::vector<std::string> Urls() const;

  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;

 private:
  struct Route {
    std::vector<std::string> pages;
    std::size_t served = 0;
  };
  struct Failure {
    std::size_t afterPieces;
    std::string text;
  };

  PcClock& m_clock;
  std::map<std::string, Route> m_routes;
  std::map<int, Failure> m_failures;
  std::vector<Request> m_requests;
};

}  // namespace kestrim::testing
