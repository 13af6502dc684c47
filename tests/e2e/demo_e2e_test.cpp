// The README's main job, without its set-up and build: kestrim-sandbox with its built-in demo
// scenario starts kestrim-menu in a fresh folder, as scripts/demo.sh does. The real launcher
// opens against the site once its version check has passed, and the site goes on serving while
// the launcher hands over to the other programs.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "e2e_fixture.h"
#include "site_log_checks.h"

namespace kestrim::e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The demo scenario's account, which the site prints when it starts.
constexpr const char* kDemoUser = "demo";
constexpr const char* kDemoPassword = "demo-pass";

class Demo : public EndToEnd {
 protected:
  // kestrim-sandbox --workdir FOLDER -- kestrim-menu, and the launcher's window.
  void StartDemo() {
    m_sandbox = m_processes.Start(
        {SandboxProgram().string(), "--workdir", Folder().string(), "--", MenuProgram().string()},
        Folder(), {}, Folder() / "sandbox.out");
    const auto menu = m_processes.WaitForRunning(MenuProgram(), 15s);
    ASSERT_TRUE(menu) << "the site did not start kestrim-menu";
    m_menu = *menu;
    const auto window = WaitForMainWindow(m_menu, kWindowTimeout);
    ASSERT_TRUE(window) << "the launcher showed no window";
    m_menuWindow = *window;
  }

  std::vector<LoggedRequest> Requests() const {
    return ReadRequestLog(Folder() / "sandbox-requests.log");
  }

  pid_t m_sandbox = 0;
  pid_t m_menu = 0;
  WindowId m_menuWindow = 0;
};

TEST_F(Demo, launcher_opens_against_the_demo_site_after_its_version_check) {
  ASSERT_NO_FATAL_FAILURE(StartDemo());
  KeepScreenshot(m_menuWindow, "launcher");
  const auto versions = RequestsOf(Requests(), "version");
  ASSERT_EQ(versions.size(), 1u);
  EXPECT_EQ(versions[0].path, "/version.txt");
  EXPECT_EQ(versions[0].outcome, "version");

  // Escape closes the launcher, and the site stops with it.
  ASSERT_TRUE(PressKeys(m_menuWindow, {"Escape"}));
  EXPECT_TRUE(m_processes.WaitForEnd(m_menu, 10s));
  EXPECT_EQ(m_processes.WaitForExit(m_sandbox, 15s), 0);
}

TEST_F(Demo, site_keeps_serving_the_programs_the_launcher_hands_over_to) {
  ASSERT_NO_FATAL_FAILURE(StartDemo());
  ASSERT_TRUE(PressKeys(m_menuWindow, {"Tab", "Tab", "Return"}));  // PASSWORD
  EXPECT_TRUE(m_processes.WaitForEnd(m_menu, 10s));
  const auto password = m_processes.WaitForRunning(PasswordProgram(), 15s);
  ASSERT_TRUE(password) << "the launcher did not start kestrim-pw";
  const auto window = WaitForMainWindow(*password, kWindowTimeout);
  ASSERT_TRUE(window);
  ASSERT_FALSE(m_processes.ExitStatus(m_sandbox)) << "the site stopped when the launcher ended";

  ASSERT_TRUE(TypeText(*window, kDemoUser));
  ASSERT_TRUE(PressKeys(*window, {"Tab"}));
  ASSERT_TRUE(TypeText(*window, kDemoPassword));
  ASSERT_TRUE(PressKeys(*window, {"Tab", "Return"}));  // UPDATE PASSWORD INFORMATION
  EXPECT_TRUE(m_processes.WaitForEnd(*password, 20s));
  const auto menu = m_processes.WaitForRunning(MenuProgram(), 15s);
  ASSERT_TRUE(menu) << "kestrim-pw did not hand back to the launcher";
  const auto menuWindow = WaitForMainWindow(*menu, kWindowTimeout);
  ASSERT_TRUE(menuWindow);
  KeepScreenshot(*menuWindow, "launcher_after_password");

  const std::vector<LoggedRequest> requests = Requests();
  const auto checks = RequestsOf(requests, "credentials_check");
  ASSERT_EQ(checks.size(), 1u);
  EXPECT_EQ(checks[0].outcome, "credentials_ok");
  EXPECT_EQ(RequestsOf(requests, "version").size(), 2u);
  EXPECT_EQ(ReadFile("wor.txt").value_or("").size(), 60u);

  // The site stops once the last program of the suite has ended.
  ASSERT_TRUE(PressKeys(*menuWindow, {"Escape"}));
  EXPECT_TRUE(m_processes.WaitForEnd(*menu, 10s));
  EXPECT_EQ(m_processes.WaitForExit(m_sandbox, 15s), 0);
}

}  // namespace
}  // namespace kestrim::e2e
