// What the web page reader keeps for the whole process: cookies that one request receives go
// with the next request to a matching host, and connections are used again. Also HTTPS:
// certificates are verified against the system's trust store plus the extra CA file, and the
// host name must match.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "httplib_server.h"
#include "platform/net/curl_web_client.h"
#include "scratch_dir.h"
#include "test_certificate.h"

namespace kestrim {
namespace {

using testing::LoopbackHttplibServer;

std::string ReadAll(WebAnswer& answer) {
  std::string text;
  std::string piece;
  while (answer.ReadPiece(piece)) text += piece;
  return text;
}

// Routes each "name" to the server, so the URL, the Host header and the cookie domain keep
// the name while the connection goes to 127.0.0.1.
std::vector<std::string> RoutesTo(int port, const std::vector<std::string>& names) {
  std::vector<std::string> routes;
  routes.reserve(names.size());
  for (const std::string& name : names) {
    routes.push_back(name + ":" + std::to_string(port) + ":127.0.0.1:" + std::to_string(port));
  }
  return routes;
}

std::string Fetch(const WebClientOptions& options, const std::string& url) {
  CurlWebClient client(options);
  return ReadAll(*client.OpenUrl(url));
}

TEST(WebSession, cookie_set_by_one_request_goes_with_the_next_to_a_matching_host) {
  auto server = std::make_unique<httplib::Server>();
  server->Get("/set", [](const httplib::Request&, httplib::Response& response) {
    response.set_header("Set-Cookie", "kestrim_signin=abc123; Domain=kestrim.test; Path=/");
    response.set_content("signed in\n", "text/html");
  });
  server->Get("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content("cookie=" + request.get_header_value("Cookie") + "\n", "text/html");
  });
  const LoopbackHttplibServer running(std::move(server));
  const std::string port = std::to_string(running.Port());
  const WebClientOptions options{
      .agentName = "KESTRIM TEST",
      .connectTo = RoutesTo(running.Port(),
                            {"signin.kestrim.test", "offer.kestrim.test", "www.elsewhere.test"})};

  EXPECT_EQ(Fetch(options, "http://signin.kestrim.test:" + port + "/set"), "signed in\n");
  // A new client, as each request of a bid makes one: the store belongs to the process.
  EXPECT_EQ(Fetch(options, "http://offer.kestrim.test:" + port + "/echo"),
            "cookie=kestrim_signin=abc123\n");
  EXPECT_EQ(Fetch(options, "http://www.elsewhere.test:" + port + "/echo"), "cookie=\n");
}

TEST(WebSession, next_request_to_the_same_host_uses_the_same_connection) {
  auto server = std::make_unique<httplib::Server>();
  server->Get("/port", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(std::to_string(request.remote_port) + "\n", "text/plain");
  });
  const LoopbackHttplibServer running(std::move(server));
  const std::string url = "http://127.0.0.1:" + std::to_string(running.Port()) + "/port";
  const WebClientOptions options{.agentName = "KESTRIM TEST"};

  const int firstPort = std::stoi(Fetch(options, url));
  const int secondPort = std::stoi(Fetch(options, url));
  EXPECT_GT(firstPort, 0);
  EXPECT_EQ(firstPort, secondPort) << "the client's port differs: a new connection was made";
}

class WebSessionHttps : public testing::InScratchDir {};

TEST_F(WebSessionHttps, certificate_is_checked_against_extra_ca_file_and_host_name) {
  const testing::TestCertificate certificate("DNS:*.kestrim.test");
  certificate.WritePem(m_scratch.File("practice-ca.pem"));
  auto server = std::make_unique<httplib::SSLServer>(certificate.Certificate(), certificate.Key());
  server->Get("/", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("secure page\n", "text/html");
  });
  const LoopbackHttplibServer running(std::move(server));
  const std::string port = std::to_string(running.Port());

  struct Case {
    const char* name;
    const char* host;    // each case its own, so no case reuses another's connection
    const char* caFile;  // in the scratch folder; "" none
    CURLcode code;       // CURLE_OK: the page is read
  };
  const Case cases[] = {
      {.name = "trusted through the extra CA file",
       .host = "signin.kestrim.test",
       .caFile = "practice-ca.pem",
       .code = CURLE_OK},
      {.name = "host name not in the certificate",
       .host = "signin.kestrim.wrong",
       .caFile = "practice-ca.pem",
       .code = CURLE_PEER_FAILED_VERIFICATION},
      {.name = "not trusted by the system alone",
       .host = "offer.kestrim.test",
       .caFile = "",
       .code = CURLE_PEER_FAILED_VERIFICATION},
      {.name = "extra CA file missing",
       .host = "www.kestrim.test",
       .caFile = "missing.pem",
       .code = CURLE_SSL_CACERT_BADFILE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WebClientOptions options{
        .agentName = "KESTRIM TEST",
        .extraCaFile = *c.caFile == '\0' ? std::string() : m_scratch.File(c.caFile).string(),
        .connectTo = RoutesTo(running.Port(), {c.host})};
    const std::string url = std::string("https://") + c.host + ":" + port + "/";
    try {
      EXPECT_EQ(Fetch(options, url), "secure page\n");
      EXPECT_EQ(c.code, CURLE_OK);
    } catch (const InternetError& error) {
      EXPECT_EQ(error.Code(), c.code) << error.Text();
      EXPECT_FALSE(error.Text().empty());
    }
  }
}

}  // namespace
}  // namespace kestrim
