// The version check through the real web page reader against a server on 127.0.0.1: the
// status code is never looked at, only the markers in the body.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <mutex>

#include "common/copy_file_cap.h"
#include "httplib_server.h"
#include "launcher/menu_templates.h"
#include "launcher/version_check.h"
#include "launcher_test_support.h"
#include "platform/net/curl_web_client.h"

namespace kestrim::launcher {
namespace {

using kestrim::testing::LoopbackHttplibServer;
using kestrim::testing::ScratchDir;
using ui::HeadlessBackend;
using ui::HeadlessWindow;

// Checks that the launcher's version check gives the right outcome when the page travels over a
// real HTTP connection. Each test starts a loopback server, puts its address in
// m_settings.versionFileUrl and points m_webInUse at a CurlWebClient, both before RunLauncher; the
// outcome shows in the LauncherRun and in the copy left in the scratch folder.
class VersionCheckOverHttpTest : public LauncherTest {};

TEST_F(VersionCheckOverHttpTest, markers_in_the_body_decide_whatever_the_status) {
  struct Case {
    const char* name;
    int status;
    const char* body;
    bool opens;
  };
  // The 404 page opens the launcher because its body holds 404, while the 500 page holds neither
  // that nor 2.3.0 and so counts as outdated; the 200 with 2.4.0 is refused in the same way.
  const Case cases[] = {
      {.name = "version listed", .status = 200, .body = "KESTRIM\r\n2.3.0\r\n", .opens = true},
      {.name = "newer version only", .status = 200, .body = "2.4.0\n", .opens = false},
      {.name = "not-found page", .status = 404, .body = "<h1>404 Not Found</h1>\n", .opens = true},
      {.name = "error page",
       .status = 500,
       .body = "<h1>Internal Server Error</h1>\n",
       .opens = false},
  };
  // Guards serving and agent, which the handler uses on the server's thread. They are declared
  // before the server object, so they outlive the handler that refers to them.
  std::mutex mutex;
  const Case* serving = nullptr;
  std::string agent;
  auto server = std::make_unique<httplib::Server>();
  server->Get("/version.txt", [&](const httplib::Request& request, httplib::Response& response) {
    const std::lock_guard lock(mutex);
    agent = request.get_header_value("User-Agent");
    response.status = serving->status;
    response.set_content(serving->body, "text/plain");
  });
  const LoopbackHttplibServer running(std::move(server));
  const std::string host = "versions.kestrim.test:" + std::to_string(running.Port());
  m_settings.versionFileUrl = "http://" + host + "/version.txt";
  // connectTo has curl's form name:port:address:port, which sends the connection for the made-up
  // name to the loopback port without resolving the name.
  CurlWebClient web({.agentName = "KESTRIM MENU",
                     .connectTo = {host + ":127.0.0.1:" + std::to_string(running.Port())}});
  m_webInUse = &web;

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // Held for the assignment only; the handler takes the same mutex, so keeping it over the run
      // would leave the request waiting.
      const std::lock_guard lock(mutex);
      serving = &c;
    }
    const LauncherRun run =
        RunLauncher([](HeadlessWindow& w, HeadlessBackend&) { w.PressEscape(); });
    EXPECT_EQ(run.windowShown, c.opens);
    EXPECT_EQ(run.exitStatus, c.opens ? std::nullopt : std::optional<int>(0));
    EXPECT_EQ(run.boxes.size(), c.opens ? 0u : 1u);
  }
  const std::lock_guard lock(mutex);
  EXPECT_EQ(agent, "KESTRIM MENU");
  EXPECT_EQ(ScratchDir::ReadFile(m_scratch.File(kVersionCopyFileName)),
            "<h1>Internal Server Error</h1>\n");
}

TEST_F(VersionCheckOverHttpTest, trickling_or_endless_version_file_is_a_failed_check) {
  using namespace std::chrono_literals;
  struct Case {
    const char* name;
    std::function<void(httplib::Response&)> answer;
  };
  const Case cases[] = {
      {.name = "trickle",
       .answer =
           [](httplib::Response& r) {
             kestrim::testing::SetTricklingContent(r, std::string(500, '-') + "\n2.3.0\n", 20ms);
           }},
      {.name = "endless",
       .answer =
           [](httplib::Response& r) {
             // Each repeat is 6 + 100 + 1 = 107 characters and holds neither 2.3.0 nor 404, so no
             // marker ends the reading before the cap.
             kestrim::testing::SetEndlessContent(r, "2.2.9 " + std::string(100, '-') + "\n");
           }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto server = std::make_unique<httplib::Server>();
    server->Get("/version.txt",
                [&](const httplib::Request&, httplib::Response& response) { c.answer(response); });
    const LoopbackHttplibServer running(std::move(server));
    m_settings.versionFileUrl =
        "http://127.0.0.1:" + std::to_string(running.Port()) + "/version.txt";
    // A short deadline, so that the trickle meets it soon; the endless file meets the cap.
    CurlWebClient web({.agentName = "KESTRIM MENU", .requestDeadline = 300ms});
    // Set anew in each case, as the client of the former one is gone with its loop pass.
    m_webInUse = &web;

    const LauncherRun run =
        RunLauncher([](HeadlessWindow& w, HeadlessBackend&) { w.PressEscape(); });
    // A failed check is reported and the launcher opens as usual.
    EXPECT_TRUE(run.windowShown);
    EXPECT_EQ(run.exitStatus, std::nullopt);
    ASSERT_EQ(run.boxes.size(), 1u);
    EXPECT_LE(ScratchDir::SizeOrZero(m_scratch.File(kVersionCopyFileName)), kCopyFileCap);
  }
}

}  // namespace
}  // namespace kestrim::launcher
