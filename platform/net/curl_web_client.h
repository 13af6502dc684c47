#pragma once
// The web page reader over libcurl. One cookie store, one connection cache, one TLS session
// cache and one DNS cache are shared by every request of the process (a libcurl share handle),
// so the requests of one bid reuse connections. HTTPS always verifies the certificate and the
// host name.

#include <string>
#include <vector>

#include "web_client.h"

namespace kestrim {

struct WebClientOptions {
  std::string agentName;                // the program's application name
  std::string extraCaFile;              // PEM certificates trusted besides the system's
  std::vector<std::string> connectTo;   // libcurl CONNECT_TO entries
};

class CurlWebClient final : public WebClient {
 public:
  explicit CurlWebClient(WebClientOptions options);
  ~CurlWebClient() override;
  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override;

 private:
  WebClientOptions m_options;
};

}  // namespace kestrim
