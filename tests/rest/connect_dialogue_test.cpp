// The command-line connect: the dialogue in-process, and the real kestrim-connect program,
// both against the practice site, with the user's browser played by the test.

#include "connect/connect_dialogue.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <sstream>

#include "common/site_protocol.h"
#include "common/web_client_factory.h"
#include "practice_site.h"
#include "recording_launcher.h"
#include "rest/rest_account.h"
#include "scratch_dir.h"
#include "site_client.h"

// POSIX leaves this declaration to the program. RunRealProgram builds the child's environment from
// it.
extern char** environ;

namespace kestrim::connect {
// Named rather than anonymous: the unity build compiles several test files as one.
namespace connect_dialogue_test {

using namespace std::chrono;
using sandbox::PracticeSite;
using sandbox::Scenario;

const system_clock::time_point kStart = sys_days{2026y / July / 1} + 19h;

// The user's browser: opens the consent address, signs in as demo and agrees; the address it
// lands on is returned.
std::string AgreeInBrowser(const std::map<std::string, std::string>& environment,
                           const std::string& consentUrl) {
  return sandbox::AnswerConsentPage(environment, consentUrl).location;
}

// The consent address: the line of `output` that starts with https://.
std::string ConsentAddressIn(const std::string& output) {
  // When no newline follows, substr runs to the end of the output, so an address that has arrived
  // only in part is returned as it is. A caller reading from a pipe must check for the newline
  // itself.
  const std::size_t start = output.find("https://");
  return start == std::string::npos ? std::string()
                                    : output.substr(start, output.find('\n', start) - start);
}

class ConnectDialogueTest : public kestrim::testing::InScratchDir {
 protected:
  void SetUp() override {
    m_site = std::make_unique<PracticeSite>(
        Scenario::Demo(), m_clock, sandbox::PracticeSiteOptions{.workFolder = m_scratch.Path()});
    m_site->Start();
    m_environment = m_site->Environment();
  }

  // It returns void because the ASSERT macros leave the function with a plain return. A failed one
  // ends this run only, and the caller's loop goes on to its next case.
  void RunRealProgram(const std::vector<std::string>& options, const std::string& display);

  ManualPcClock m_clock{kStart};
  std::unique_ptr<PracticeSite> m_site;
  std::map<std::string, std::string> m_environment;
};

TEST_F(ConnectDialogueTest, dialogue_connects_the_folder_and_says_where_the_secrets_are) {
  const Settings settings = Settings::FromEnvironment(sandbox::EnvironmentLookup(m_environment));
  const auto web = MakeWebClient(Program::Password, settings);
  RecordingLauncher launcher;
  rest::ConnectAccount connect(*web, m_clock, settings, m_scratch.Path(), launcher,
                               [] { return false; });
  std::ostringstream out;
  std::vector<std::pair<std::string, bool>> prompts;
  const std::vector<std::string> typed = {"demo-client", "demo-secret", "demo-runame"};
  // The callback plays the user. Each prompt is recorded first, so prompts.size() is the number of
  // the current question: 1 to 3 take the typed keyset, and the fourth agrees at the address
  // printed to `out` so far and answers with the address it landed on.
  const DialogueIo io{
      .readLine = [&](const std::string& prompt, bool secret) -> std::optional<std::string> {
        prompts.emplace_back(prompt, secret);
        if (prompts.size() <= typed.size()) return typed[prompts.size() - 1];
        return AgreeInBrowser(m_environment, ConsentAddressIn(out.str()));
      },
      .out = out};
  EXPECT_EQ(RunConnectDialogue(connect, rest::RestEnvironment::Sandbox, io), kConnectedExitStatus);
  EXPECT_NE(out.str().find("EBAY ACCOUNT CONNECTED - SECRETS KEPT IN ebay-secrets.json"),
            std::string::npos)
      << out.str();
  // Three for the keyset and one for the address the browser landed on.
  ASSERT_EQ(prompts.size(), 4u);
  EXPECT_TRUE(prompts[1].second);  // the secret is not echoed
  EXPECT_FALSE(prompts[0].second);
  // The launcher's record holds one entry, although the consent itself was given by AgreeInBrowser
  // in the callback.
  EXPECT_EQ(launcher.opened.size(), 1u);
  EXPECT_EQ(out.str().find("demo-secret"), std::string::npos);
  EXPECT_EQ(ProtocolOfFolder(m_scratch.Path()), SiteProtocolKind::Rest);
}

// The real program asked in the terminal: without a display, or with one and --terminal. The
// display given is none that answers, so a window attempt would end the program at once.
void ConnectDialogueTest::RunRealProgram(const std::vector<std::string>& options,
                                         const std::string& display) {
  int toChild[2];
  int fromChild[2];
  ASSERT_EQ(pipe2(toChild, O_CLOEXEC), 0);
  ASSERT_EQ(pipe2(fromChild, O_CLOEXEC), 0);
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    if (!text.starts_with("KESTRIM_") && !text.starts_with("DBUS_SESSION_BUS_ADDRESS=") &&
        !text.starts_with("DISPLAY=") && !text.starts_with("WAYLAND_DISPLAY=")) {
      environment.push_back(text);
    }
  }
  for (const auto& [name, value] : m_environment) {
    environment.push_back(std::string(name).append("=").append(value));
  }
  if (!display.empty()) environment.push_back("DISPLAY=" + display);
  // No session bus: the secrets go to the file.
  environment.emplace_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/kestrim-bus");
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (std::string& entry : environment) env.push_back(entry.data());
  env.push_back(nullptr);
  std::string program = KESTRIM_CONNECT_PROGRAM;
  std::vector<std::string> arguments = options;
  std::vector<char*> argv{program.data()};
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  // Started in the scratch folder, which is so its data folder, as the suite starts its programs.
  posix_spawn_file_actions_addchdir_np(&actions, m_scratch.Path().c_str());
  pid_t pid = -1;
  ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), env.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);

  const std::string keyset = "demo-client\ndemo-secret\ndemo-runame\n";
  ASSERT_EQ(write(toChild[1], keyset.data(), keyset.size()), static_cast<ssize_t>(keyset.size()));
  // Read until the consent address has come out whole.
  std::string output;
  char buffer[4096];
  while (ConsentAddressIn(output).empty() ||
         output.find('\n', output.find("https://")) == std::string::npos) {
    const ssize_t got = read(fromChild[0], buffer, sizeof buffer);
    ASSERT_GT(got, 0) << output;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  const std::string landed = AgreeInBrowser(m_environment, ConsentAddressIn(output)) + "\n";
  ASSERT_EQ(write(toChild[1], landed.data(), landed.size()), static_cast<ssize_t>(landed.size()));
  close(toChild[1]);
  for (ssize_t got = 0; (got = read(fromChild[0], buffer, sizeof buffer)) > 0;) {
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(fromChild[0]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == kConnectedExitStatus) << output;
  EXPECT_NE(output.find("EBAY ACCOUNT CONNECTED"), std::string::npos) << output;
  EXPECT_EQ(output.find("demo-secret"), std::string::npos);
  const auto account = rest::ReadRestAccount(m_scratch.Path());
  ASSERT_TRUE(account);
  EXPECT_EQ(account->clientId, "demo-client");
  EXPECT_EQ(account->environment, rest::RestEnvironment::Sandbox);
  EXPECT_EQ(account->secrets, rest::SecretStoreKind::File);
}

TEST_F(ConnectDialogueTest, real_program_asks_in_the_terminal_with_the_secret_on_its_input_only) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::string display;
  };
  const Case cases[] = {
      {.name = "no display", .options = {"--sandbox", "--no-browser"}, .display = ""},
      {.name = "--terminal with a display",
       .options = {"--terminal", "--sandbox", "--no-browser"},
       .display = ":kestrim-no-such-display"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases share one scratch folder. Without the removal, the account written by the first
    // could satisfy the checks of the second. In the first case there is no such file yet, which
    // remove does not treat as an error.
    std::filesystem::remove(m_scratch.Path() / kRestAccountFileName);
    RunRealProgram(c.options, c.display);
  }
}

}  // namespace connect_dialogue_test
}  // namespace kestrim::connect
