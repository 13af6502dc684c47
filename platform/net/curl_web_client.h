#pragma once
// The web page reader over libcurl. One cookie store, one connection cache, one TLS session
// cache and one DNS cache are shared by every request of the process (a libcurl share handle),
// so the requests of one bid reuse connections. HTTPS always verifies the certificate and the
// host name. InternetError::Code() is libcurl's CURLcode and Text() its error message, for
// example 7 and "Failed to connect to 127.0.0.1 port 8080 after 0 ms: Couldn't connect to
// server" (in the rare failure of libcurl's multi interface itself, its CURLMcode).

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "web_client.h"

namespace kestrim {

class ExtraCaCertificates;

// A silent server must never hold a request for long: a bid that waits a minute is lost.
// Connecting (name lookup, TCP and TLS handshakes) may take 10 s; after that, a request that
// receives no byte of the answer for 15 s ends with an error (CURLE_OPERATION_TIMEDOUT).
// There is no limit on the whole transfer: a long page that keeps arriving is read to its end.
inline constexpr std::chrono::milliseconds kWebConnectTimeout{10000};
inline constexpr std::chrono::milliseconds kWebStallTimeout{15000};

struct WebClientOptions {
  std::string agentName;               // the program's application name
  std::string extraCaFile;             // PEM certificates trusted besides the system's
  std::vector<std::string> connectTo;  // libcurl CONNECT_TO entries
  std::chrono::milliseconds connectTimeout = kWebConnectTimeout;
  std::chrono::milliseconds stallTimeout = kWebStallTimeout;
};

class CurlWebClient final : public WebClient {
 public:
  explicit CurlWebClient(WebClientOptions options);
  ~CurlWebClient() override;
  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;
  void WarmUpConnections(const std::vector<std::string>& urls,
                         std::chrono::steady_clock::time_point deadline,
                         std::stop_token stop) override;

 private:
  WebClientOptions m_options;
  // Read from extraCaFile once, when the client is made; null without one.
  std::shared_ptr<const ExtraCaCertificates> m_extraCertificates;
};

}  // namespace kestrim
