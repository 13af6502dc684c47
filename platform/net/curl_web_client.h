#pragma once
// The web page reader over libcurl. One cookie store, one connection cache, one TLS session
// cache and one DNS cache are shared by every request of the process (a libcurl share handle),
// so the requests of one bid reuse connections. HTTPS always verifies the certificate and the
// host name. InternetError::Code() is libcurl's CURLcode and Text() its error message, for
// example 7 and "Failed to connect to 127.0.0.1 port 8080 after 0 ms: Couldn't connect to
// server" (in the rare failure of libcurl's multi interface itself, its CURLMcode).

#include <curl/curl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "web_client.h"

namespace kestrim {

class ExtraCaCertificates;

// No server may hold a request for long, nor fill the memory: a bid that waits a minute is
// lost. Each limit ends the request with an InternetError, which callers treat like any other
// failed request (one retry, then the message):
//   connect   name lookup, TCP and TLS handshakes within 10 s
//   stall     15 s without a byte of the answer (CURLE_OPERATION_TIMEDOUT)
//   deadline  the whole request, from OpenUrl to the last piece read, within 30 s on the
//             steady clock, however slowly bytes keep arriving (CURLE_OPERATION_TIMEDOUT);
//             the setting KESTRIM_REQUEST_DEADLINE_MS overrides it
//   size      at most 4 MiB of answer, headers and redirects included
//             (CURLE_FILESIZE_EXCEEDED)
inline constexpr std::chrono::milliseconds kWebConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kWebStallTimeout{15000};
inline constexpr std::chrono::milliseconds kWebRequestDeadline{30000};
inline constexpr std::size_t kWebAnswerCap = std::size_t{4} << 20;

struct WebClientOptions {
  std::string agentName;               // the program's application name
  std::string extraCaFile;             // PEM certificates trusted besides the system's
  std::vector<std::string> connectTo;  // libcurl CONNECT_TO entries
  std::chrono::milliseconds connectTimeout = kWebConnectTimeout;
  std::chrono::milliseconds stallTimeout = kWebStallTimeout;
  std::chrono::milliseconds requestDeadline = kWebRequestDeadline;
  std::size_t answerCap = kWebAnswerCap;
  // Cookies, connections, TLS sessions and DNS answers of this client's own, shared by its
  // requests only, instead of the process's: nothing it receives reaches another client.
  bool privateState = false;
  // Told every answer's Date header, the warm-up's included; null: no one.
  AnswerDateObserver* dateObserver = nullptr;
};

class CurlWebClient final : public WebClient {
 public:
  explicit CurlWebClient(WebClientOptions options);
  ~CurlWebClient() override;
  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;
  void WarmUpConnections(const std::vector<std::string>& urls,
                         std::chrono::steady_clock::time_point deadline,
                         const std::stop_token& stop) override;
  void KeepConnectionsWarm(const std::vector<std::string>& urls,
                           std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) override;
  std::unique_ptr<WebAnswer> OpenUrlBefore(const std::string& url,
                                           std::chrono::steady_clock::time_point end) override;
  WebReply Send(const WebRequest& request, std::chrono::steady_clock::time_point end) override;
  void SetAnswerDateObserver(AnswerDateObserver* observer) override {
    m_options.dateObserver = observer;
  }

 private:
  // The observer's clock now; its epoch when there is none.
  BootInstant ObserverNow() const;
  // Tells the observer an answer's Date, its headers having come in just now.
  void TellDate(const std::string& dateHeader, BootInstant sent) const;

  WebClientOptions m_options;
  // Read from extraCaFile once, when the client is made; null without one.
  std::shared_ptr<const ExtraCaCertificates> m_extraCertificates;
  // With privateState: the client's own share handle, kept alive by each answer too.
  std::shared_ptr<CURLSH> m_share;
};

}  // namespace kestrim
