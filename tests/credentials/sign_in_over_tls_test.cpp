// The credentials program through the real web page reader against servers on 127.0.0.1: the
// check reaches the item host over HTTPS with both values intact, and a host that cannot be
// reached ends the program after one repeat.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

#include "common/copy_file_cap.h"
#include "common/credential_file.h"
#include "credentials/password_app.h"
#include "credentials/password_template.h"
#include "httplib_server.h"
#include "platform/dialog/headless_backend.h"
#include "platform/net/curl_web_client.h"
#include "recording_launcher.h"
#include "scratch_dir.h"
#include "test_certificate.h"
#include "throwing_exit.h"

namespace kestrim::credentials {
namespace {

using namespace std::chrono_literals;
using kestrim::testing::LoopbackHttplibServer;
using kestrim::testing::ScratchDir;

constexpr const char* kItemHostName = "items.kestrim.test";

// A port on 127.0.0.1 where nothing listens: bound once by the system's choice, then closed.
int ClosedLoopbackPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The zeroed port asks the system to choose a free one; getsockname then reads back which it
  // chose.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // The result is kept rather than thrown on at once, so that the socket is closed on the failure
  // path as well.
  const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  ::close(fd);
  if (!bound) throw std::runtime_error("cannot bind a socket to 127.0.0.1");
  return ntohs(address.sin_port);
}

// Keeps the raw target beside the decoded parameters, so a test can check both the exact encoding
// and the values the server gets out of it.
struct SeenRequest {
  std::string target;  // path and query as sent
  std::string command, userId, password;
};

class SignInOverTlsTest : public kestrim::testing::InScratchDir {
 protected:
  // Runs the program against the item host at `port` (routed to 127.0.0.1) and presses UPDATE
  // PASSWORD INFORMATION with the given pair. The exit status of an early end, if any.
  std::optional<int> PressUpdate(int port, const std::string& userId, const std::string& password) {
    const std::string host = std::string(kItemHostName) + ":" + std::to_string(port);
    const std::map<std::string, std::string> values = {{"KESTRIM_EBAY_ITEM_HOST", host}};
    m_settings = Settings::FromEnvironment([&](const char* name) -> const char* {
      auto value = values.find(name);
      return value == values.end() ? nullptr : value->second.c_str();
    });
    CurlWebClient web({.agentName = "KESTRIM PW",
                       .extraCaFile = m_scratch.File("test-ca.pem").string(),
                       .connectTo = {host + ":127.0.0.1:" + std::to_string(port)},
                       .requestDeadline = m_deadline});
    const PasswordProgramContext context{.services = {.windows = m_windows,
                                                      .launcher = m_launcher,
                                                      .web = web,
                                                      .exit = m_exit,
                                                      .settings = m_settings,
                                                      .folder = m_scratch.Folder(),
                                                      .pc = m_clock}};
    m_windows.OnNextModal([&](ui::HeadlessWindow& w) {
      w.Type(kIdUserId, userId);
      w.Type(kIdPassword, password);
      w.Click(kIdUpdatePassword);
    });
    CPasswordApp app(context);
    try {
      app.Run();
    } catch (const ProgramEnded& ended) {
      return ended.exitCode;
    }
    return std::nullopt;
  }

  kestrim::testing::TestCertificate m_certificate{"DNS:*.kestrim.test"};
  ui::HeadlessBackend m_windows{"KESTRIM PW"};
  RecordingLauncher m_launcher;
  ManualPcClock m_clock{PcClock::TimePoint{} + 24h * 365 * 55};
  ThrowingExit m_exit;
  Settings m_settings;
  // Read when PressUpdate builds its web client, so a test that wants another deadline must set it
  // before the call.
  std::chrono::milliseconds m_deadline = kWebRequestDeadline;
};

TEST_F(SignInOverTlsTest, check_reaches_the_item_host_over_https_with_the_values_intact) {
  m_certificate.WritePem(m_scratch.File("test-ca.pem"));
  std::mutex mutex;
  std::vector<SeenRequest> seen;
  auto server =
      std::make_unique<httplib::SSLServer>(m_certificate.Certificate(), m_certificate.Key());
  server->Get(
      "/ws/eBayISAPI.dll", [&](const httplib::Request& request, httplib::Response& response) {
        const std::lock_guard lock(mutex);
        seen.push_back({.target = request.target,
                        .command = request.get_param_value("MfcISAPICommand"),
                        .userId = request.get_param_value("userid"),
                        .password = request.get_param_value("pass")});
        response.set_content("<html>\r\n<h1>Welcome to eBay</h1>\r\n</html>\r\n", "text/html");
      });
  const LoopbackHttplibServer running(std::move(server));

  EXPECT_EQ(PressUpdate(running.Port(), "jo e", "a&b c"), std::nullopt);

  const std::lock_guard lock(mutex);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].target,
            "/ws/eBayISAPI.dll?MfcISAPICommand=SignInWelcome&userid=jo%20e&pass=a%26b%20c");
  EXPECT_EQ(seen[0].command, "SignInWelcome");
  EXPECT_EQ(seen[0].userId, "jo e");
  EXPECT_EQ(seen[0].password, "a&b c");
  EXPECT_EQ(CredentialFile::Read(m_scratch.Folder(), m_settings.credentialKey).password, "a&b c");
  EXPECT_EQ(m_launcher.started, std::vector<Program>{Program::Menu});
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File("pwB")), "<html>\r\n<h1>Welcome to eBay</h1>\r\n");
}

TEST_F(SignInOverTlsTest, unreachable_item_host_ends_the_program_after_one_repeat) {
  EXPECT_EQ(PressUpdate(ClosedLoopbackPort(), "ann", "secret"), 1);
  ASSERT_EQ(m_windows.MessageBoxes().size(), 1u);
  const std::string& text = m_windows.MessageBoxes()[0].text;
  EXPECT_EQ(text.rfind("Ebay server error - ", 0), 0u) << text;
  EXPECT_GT(text.size(), std::string("Ebay server error - ").size());
  EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
  EXPECT_TRUE(m_launcher.started.empty());
}

TEST_F(SignInOverTlsTest, trickling_or_endless_answer_fails_like_a_lost_connection) {
  m_certificate.WritePem(m_scratch.File("test-ca.pem"));
  // Short, so that the trickle meets the deadline soon; the endless answer meets the cap.
  m_deadline = 300ms;
  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;
  };
  const Case cases[] = {
      {.name = "trickle",
       .answer =
           [](httplib::Response& r) {
             kestrim::testing::SetTricklingContent(
                 r, std::string(500, ' ') + "<h1>Welcome to eBay</h1>\n", 20ms);
           }},
      // Written as CR LF, the copy of these lines would grow past the 4 MiB answer itself.
      {.name = "endless",
       .answer =
           [](httplib::Response& r) {
             kestrim::testing::SetEndlessContent(r, std::string(60, 'x') + "\n");
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server =
        std::make_unique<httplib::SSLServer>(m_certificate.Certificate(), m_certificate.Key());
    server->Get("/ws/eBayISAPI.dll",
                [&](const httplib::Request&, httplib::Response& response) { c.answer(response); });
    const LoopbackHttplibServer running(std::move(server));
    const std::size_t boxesBefore = m_windows.MessageBoxes().size();

    EXPECT_EQ(PressUpdate(running.Port(), "ann", "secret"), 1);
    ASSERT_EQ(m_windows.MessageBoxes().size(), boxesBefore + 1);
    EXPECT_EQ(m_windows.MessageBoxes().back().text.rfind("Ebay server error - ", 0), 0u);
    EXPECT_FALSE(CredentialFile::Exists(m_scratch.Folder()));
    EXPECT_LE(ScratchDir::SizeOrZero(m_scratch.File("pwB")), kCopyFileCap);
  }
}

}  // namespace
}  // namespace kestrim::credentials
