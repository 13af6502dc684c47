// The kestrim-sandbox program itself: its error line, its run modes, the REST folder it
// connects, and its shutdown.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "common/settings.h"
#include "common/site_protocol.h"
#include "common/web_client_factory.h"
#include "practice_site.h"
#include "rest/rest_account.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"
#include "site/rest/rest_bid_protocol.h"

// Handed to posix_spawn, so the sandbox program inherits the test's environment as it is at the
// moment of the call. A variable meant for the child must be set before Spawn and may be restored
// right after it.
extern char** environ;

namespace kestrim::sandbox {
namespace {

using kestrim::testing::InScratchDir;
using kestrim::testing::ScratchDir;

// Plain handles without a destructor: the test that called Spawn closes both pipes and collects
// the process with ExitStatus.
struct Child {
  // Stays -1 when nothing was started. Tests assert on this first, because kill and waitpid give
  // negative numbers a different meaning.
  pid_t pid = -1;
  int out = -1;  // read ends
  int err = -1;
};

// Starts the sandbox program in `startIn`, which its relative paths (--workdir, --scenario) and
// a work folder chosen by default are then relative to.
Child Spawn(const std::filesystem::path& startIn, std::vector<std::string> arguments) {
  // Done before the pointers below are taken, since inserting can move the strings. The vector is
  // the function's own copy, so the pointers stay good until posix_spawn has returned.
  arguments.insert(arguments.begin(), KESTRIM_SANDBOX_PROGRAM);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
  // The argument list has to end with a null pointer.
  argv.push_back(nullptr);
  int out[2];
  int err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  // Takes effect before the program is executed, so a relative KESTRIM_SANDBOX_PROGRAM would be
  // looked up in `startIn`.
  posix_spawn_file_actions_addchdir_np(&actions, startIn.c_str());
  Child run;
  // posix_spawn reports failure by its return value and need not leave a usable pid, so the -1 is
  // put back by hand.
  if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) run.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  // The parent has to give up its copies of the write ends; while they are open, ReadText would
  // see no end of file and sit out its timeout.
  close(out[1]);
  close(err[1]);
  run.out = out[0];
  run.err = err[0];
  return run;
}

// Reads `fd` until its end, or until `until` has been seen, or 20 seconds pass.
std::string ReadText(int fd, const std::string& until = "") {
  std::string text;
  char buffer[4096];
  for (;;) {
    // Tested before waiting, because a program that stays up may write nothing more after the
    // awaited text.
    if (!until.empty() && text.find(until) != std::string::npos) break;
    pollfd wait{fd, POLLIN, 0};
    // The 20 seconds start afresh with each wait. On a timeout the text so far is returned, and
    // the caller's own check then fails and can show it.
    if (poll(&wait, 1, 20000) != 1) break;
    const ssize_t size = read(fd, buffer, sizeof buffer);
    // Zero is the end of the output, reached when the last write end is closed; a negative size is
    // an error and also ends the reading.
    if (size <= 0) break;
    text.append(buffer, static_cast<std::size_t>(size));
  }
  return text;
}

// Waits until the process has ended and collects it, so it can be used once per child. A death by
// signal is mapped to 128 plus its number, as shells do: SIGTERM, 15, gives 143 and is not
// confused with a clean exit of 0.
int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Counts line breaks, so a last line without one is left out; a single error line has to end with
// its break to give 1.
int Lines(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

// The variables of the `export NAME='value'` lines in `out` (the site's values hold no quote).
std::map<std::string, std::string> ExportedVariables(const std::string& out) {
  std::map<std::string, std::string> variables;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t equals = line.find('=');
    if (!line.starts_with("export ") || equals == std::string::npos) continue;
    std::string value = line.substr(equals + 1);
    // The size test keeps a value of one lone quote from being taken as an opening and a closing
    // one.
    if (value.size() >= 2 && value.front() == '\'' && value.back() == '\'') {
      value = value.substr(1, value.size() - 2);
    }
    // The name starts after the 7 characters of `export `. For `export A='b'` the equals sign is
    // at 8, so the name is the one character at 7. Splitting at the first equals sign leaves any
    // later one in the value.
    variables[line.substr(7, equals - 7)] = value;
  }
  return variables;
}

// The refresh token in the folder's secret file, "" when there is none.
std::string StoredRefreshToken(const std::filesystem::path& folder) {
  return rest::MakeFileSecretStore(folder)->Lookup(rest::SecretKind::RefreshToken).value_or("");
}

// Sets XDG_DATA_HOME for the test's lifetime.
class DataHome {
 public:
  explicit DataHome(const std::filesystem::path& folder) {
    // Copied into a string at once, since the pointer from getenv may not outlive the setenv that
    // follows.
    if (const char* previous = std::getenv("XDG_DATA_HOME")) m_saved = previous;
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
  }
  ~DataHome() {
    // A variable that was not set before is removed again, which is different from leaving it
    // empty.
    if (m_saved) {
      setenv("XDG_DATA_HOME", m_saved->c_str(), 1);
    } else {
      unsetenv("XDG_DATA_HOME");
    }
  }
  // A copy would restore the variable a second time, at some later moment.
  DataHome(const DataHome&) = delete;
  DataHome& operator=(const DataHome&) = delete;

 private:
  std::optional<std::string> m_saved;
};

class SandboxProgram : public InScratchDir {};

// Each way to start the program wrongly must give exit status 2, one line on standard error that
// begins with the expected text, and nothing on standard output.
TEST_F(SandboxProgram, bad_input_gives_one_error_line_and_a_failing_status) {
  // Valid JSON whose account list is empty, so the error has to come from the scenario's own rules
  // and name the field.
  ScratchDir::WriteFile(m_scratch.Path() / "bad.json", R"({"accounts": [], "auctions": []})");
  // 1e400 is beyond the range of a double, so this already fails while the JSON is being read.
  ScratchDir::WriteFile(m_scratch.Path() / "huge.json", R"({"clock_offset_ms": 1e400})");
  struct Case {
    std::vector<std::string> arguments;
    const char* expected;
  };
  const Case cases[] = {
      {{"--scenario", "bad.json"}, "kestrim-sandbox: bad scenario: bad.json: accounts:"},
      {{"--scenario", "huge.json"},
       "kestrim-sandbox: bad scenario: huge.json: not valid JSON: number overflow"},
      {{"--scenario", "absent.json"},
       "kestrim-sandbox: bad scenario: absent.json: cannot be opened"},
      {{"--http-port", "70000"}, "kestrim-sandbox: --http-port needs a port number"},
      {{"--frobnicate"}, "kestrim-sandbox: unknown option \"--frobnicate\""},
      {{"--data-folder=home"}, "kestrim-sandbox: --data-folder takes only the value user"},
      {{"--workdir", "w", "--data-folder=user"}, "kestrim-sandbox: --workdir and --data-folder"},
      {{"--clock-offset-ms", "0.5"}, "kestrim-sandbox: --clock-offset-ms needs whole milliseconds"},
  };
  for (const Case& c : cases) {
    const Child run = Spawn(m_scratch.Path(), c.arguments);
    ASSERT_GT(run.pid, 0);
    // Reading both pipes to the end also waits for the program to finish its output, so the status
    // is collected only after everything it wrote has been seen.
    const std::string out = ReadText(run.out);
    const std::string err = ReadText(run.err);
    close(run.out);
    close(run.err);
    EXPECT_EQ(ExitStatus(run.pid), 2) << c.expected;
    EXPECT_EQ(err.rfind(c.expected, 0), 0u) << err;
    EXPECT_EQ(Lines(err), 1) << err;
    EXPECT_EQ(out, "");
  }
}

TEST_F(SandboxProgram, program_runs_in_the_work_folder_with_the_variables_set) {
  // The script exits with 3 if the certificate file exists and is not empty, and with 1 otherwise.
  // Expecting 3 therefore checks the file and at the same time shows that the sandbox passes on
  // the status of the program it ran.
  const std::string script =
      "printf '%s\\n' \"$KESTRIM_EBAY_ITEM_HOST\" \"$PWD\" > seen.txt; "
      "test -s \"$KESTRIM_CA_FILE\" && exit 3";
  const Child run = Spawn(m_scratch.Path(), {"--workdir", "work", "--", "/bin/sh", "-c", script});
  ASSERT_GT(run.pid, 0);
  const std::string out = ReadText(run.out);
  close(run.out);
  close(run.err);
  EXPECT_EQ(ExitStatus(run.pid), 3);
  EXPECT_EQ(out, "") << "without --print-env nothing goes to standard output";
  // Resolved after the run, because the sandbox creates the folder; links in the scratch path
  // would otherwise make the comparison with the shell's path fail.
  const auto work = std::filesystem::canonical(m_scratch.Path() / "work");
  EXPECT_EQ(ScratchDir::ReadFile(work / "seen.txt"), "cgi.sandbox.test\n" + work.string() + "\n");
}

TEST_F(SandboxProgram, user_data_folder_option_runs_the_program_in_a_private_practice_folder) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  const std::string saved = previous == nullptr ? "" : previous;
  // Set for the call of Spawn alone and restored before the first assertion, so a failing test
  // does not leave its scratch folder in the environment of later ones.
  setenv("XDG_DATA_HOME", (m_scratch.Path() / "data").c_str(), 1);
  const Child run =
      Spawn(m_scratch.Path(), {"--data-folder=user", "--", "/bin/sh", "-c", "pwd -P > seen.txt"});
  if (previous == nullptr) {
    unsetenv("XDG_DATA_HOME");
  } else {
    setenv("XDG_DATA_HOME", saved.c_str(), 1);
  }
  ASSERT_GT(run.pid, 0);
  close(run.out);
  close(run.err);
  EXPECT_EQ(ExitStatus(run.pid), 0);
  const auto practice = m_scratch.Path() / "data" / "kestrim" / "practice";
  EXPECT_EQ(ScratchDir::ReadFile(practice / "seen.txt"),
            std::filesystem::canonical(practice).string() + "\n");
  // Both the practice folder and its parent must be open to the owner alone, since the sandbox has
  // to create both here.
  for (const auto& folder : {practice, practice.parent_path()}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all)
        << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / "seen.txt"));
}

TEST_F(SandboxProgram, terminate_signal_stops_the_site_cleanly) {
  const Child run = Spawn(m_scratch.Path(), {"--print-env"});
  ASSERT_GT(run.pid, 0);
  // The signal is sent only after this line has been seen, so it meets a site that is up and not
  // one still starting.
  const std::string out = ReadText(run.out, "# stop with Ctrl-C\n");
  EXPECT_NE(out.find("export KESTRIM_EBAY_BID_HOST='offer.sandbox.test'\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("# account: demo (password demo-pass)"), std::string::npos) << out;
  kill(run.pid, SIGTERM);
  // A process killed by the signal would give 143; the 0 shows that the program handled it and
  // shut down by itself.
  EXPECT_EQ(ExitStatus(run.pid), 0);
  close(run.out);
  close(run.err);
}

TEST_F(SandboxProgram, terminate_signal_ends_the_started_program_too) {
  // The shell writes its process number to a temporary file and renames it, so `started` holds the
  // full number from the moment it exists. With `exec` the sleep takes over the shell's process,
  // and the number stays the right one.
  const Child run = Spawn(m_scratch.Path(), {"--", "/bin/sh", "-c",
                                             "echo $$ > started.tmp; mv started.tmp started; "
                                             "exec sleep 60"});
  ASSERT_GT(run.pid, 0);
  const auto started = m_scratch.Path() / "started";
  // Looks every 50 ms, up to 400 times, which allows about 20 seconds.
  for (int tries = 0; tries < 400 && !std::filesystem::exists(started); ++tries) usleep(50'000);
  ASSERT_TRUE(std::filesystem::exists(started));
  const pid_t program = std::stoi(ScratchDir::ReadFile(started));
  // Sent to the sandbox alone; that the sleep ends too has to be the sandbox's doing.
  kill(run.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(run.pid), 0);
  // Signal 0 merely asks whether the process exists. One that has ended but was not collected
  // still exists, so -1 means it was reaped as well.
  EXPECT_EQ(kill(program, 0), -1) << "the program was ended and reaped";
  close(run.out);
  close(run.err);
}

TEST_F(SandboxProgram, rest_option_connects_the_demo_keyset_before_the_program_starts) {
  // The script succeeds if both files are there and not empty, and it runs as the started program,
  // so status 0 proves that the account was connected beforehand.
  const Child run =
      Spawn(m_scratch.Path(), {"--rest", "--workdir", "work", "--", "/bin/sh", "-c",
                               "test -s ebay-account.json && test -s ebay-secrets.json"});
  ASSERT_GT(run.pid, 0);
  const std::string err = ReadText(run.err);
  const std::string out = ReadText(run.out);
  close(run.out);
  close(run.err);
  EXPECT_EQ(ExitStatus(run.pid), 0) << err;
  EXPECT_NE(err.find("EBAY ACCOUNT CONNECTED - SECRETS KEPT IN ebay-secrets.json"),
            std::string::npos)
      << err;

  const auto work = m_scratch.Path() / "work";
  EXPECT_EQ(ProtocolOfFolder(work), SiteProtocolKind::Rest);
  const auto account = rest::ReadRestAccount(work);
  ASSERT_TRUE(account);
  EXPECT_EQ(account->clientId, "demo-client");
  EXPECT_EQ(account->ruName, "demo-runame");
  EXPECT_EQ(account->environment, rest::RestEnvironment::Sandbox);
  EXPECT_EQ(account->secrets, rest::SecretStoreKind::File);
  // The secrets are in plain reach of anyone who can read the file, so the owner alone may read
  // and write it.
  EXPECT_EQ(std::filesystem::status(work / rest::kSecretFileName).permissions(),
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::string refreshToken = StoredRefreshToken(work);
  ASSERT_FALSE(refreshToken.empty());

  // The connection went through the site, which shows none of its secrets.
  const std::string log = ScratchDir::ReadFile(work / kLogFileName);
  EXPECT_NE(log.find("\"outcome\":\"consent_given\""), std::string::npos) << log;
  EXPECT_NE(log.find("\"outcome\":\"user_token\""), std::string::npos) << log;
  // The refresh token is made during the run and has to be read back from the folder before it can
  // be searched for. Log, standard output and standard error are all searched.
  for (const std::string& secret : {std::string("demo-secret"), std::string("demo-pass"),
                                    refreshToken, std::string("v^1.1#i^1#")}) {
    EXPECT_EQ(log.find(secret), std::string::npos) << secret;
    EXPECT_EQ((err + out).find(secret), std::string::npos) << secret;
  }
}

// Against the site that connected it, the folder's account signs in and bids. The site keeps
// its tokens only while it runs, so the next start connects the keyset anew.
TEST_F(SandboxProgram, rest_folder_bids_against_its_site_and_is_connected_anew_at_each_start) {
  const auto work = m_scratch.Path() / "work";
  std::string earlierToken;
  // Both rounds use the same work folder, so the second start finds the account and secrets the
  // first one left behind.
  for (int start = 0; start < 2; ++start) {
    const Child run = Spawn(m_scratch.Path(), {"--rest", "--workdir", "work"});
    ASSERT_GT(run.pid, 0);
    const auto variables = ExportedVariables(ReadText(run.out, "# stop with Ctrl-C\n"));
    const Settings settings = Settings::FromEnvironment(EnvironmentLookup(variables));
    const auto web = MakeWebClient(Program::Bidder, settings);
    // The real clock, because the site runs in another process and cannot be given a manual one.
    SystemPcClock clock;
    rest::RestBidProtocol protocol(*web, clock, settings, work);
    // An empty text means success. The steps keep the order of a real bid: load the credentials,
    // prepare, then place the bid.
    EXPECT_EQ(protocol.LoadCredentials(), "") << "start " << start;
    EXPECT_EQ(protocol.PrepareBid(clock.UtcNow() + std::chrono::seconds{60}), "");
    EXPECT_EQ(protocol
                  .PlaceBid("110000000001", Money{20, 0},
                            clock.BootNow() + std::chrono::seconds{30}, nullptr)
                  .statusText,
              "SUCCESSFUL BID ON ITEM 110000000001");
    const std::string refreshToken = StoredRefreshToken(work);
    // `earlierToken` is empty in the first round, so this first checks that there is a token at
    // all and in the second round that it was replaced.
    EXPECT_NE(refreshToken, earlierToken);
    earlierToken = refreshToken;
    kill(run.pid, SIGTERM);
    EXPECT_EQ(ExitStatus(run.pid), 0);
    close(run.out);
    close(run.err);
  }
}

TEST_F(SandboxProgram, rest_option_keeps_another_account_in_its_own_user_folder) {
  const auto data = m_scratch.Path() / "data" / "kestrim";
  const auto practiceRest = data / "practice-rest";
  std::filesystem::create_directories(practiceRest);
  // An account under another client ID, written without a secret file, stands for one the user set
  // up before.
  rest::WriteRestAccount(practiceRest, rest::RestAccount{.clientId = "own-client",
                                                         .ruName = "own-runame",
                                                         .environment = {},
                                                         .secrets = {},
                                                         .refreshExpires = {}});
  // Kept as text so that the file can be compared in full after the run, including the parts that
  // this test does not set.
  const std::string accountFile = ScratchDir::ReadFile(practiceRest / kRestAccountFileName);
  Child run;
  {
    // The block limits the changed variable to the call of Spawn; the child has its own copy of
    // the environment by the time it is restored.
    const DataHome home(m_scratch.Path() / "data");
    run = Spawn(m_scratch.Path(),
                {"--data-folder=user", "--rest", "--", "/bin/sh", "-c", "pwd -P > seen.txt"});
  }
  ASSERT_GT(run.pid, 0);
  const std::string err = ReadText(run.err);
  close(run.out);
  close(run.err);
  EXPECT_EQ(ExitStatus(run.pid), 0) << err;
  EXPECT_NE(err.find("keeps its eBay account (client ID own-client)"), std::string::npos) << err;
  EXPECT_EQ(ScratchDir::ReadFile(practiceRest / kRestAccountFileName), accountFile);
  // Connecting the demo keyset would have written this file, so its absence shows that the
  // folder's account was left alone.
  EXPECT_FALSE(std::filesystem::exists(practiceRest / rest::kSecretFileName));
  EXPECT_EQ(ScratchDir::ReadFile(practiceRest / "seen.txt"),
            std::filesystem::canonical(practiceRest).string() + "\n");
  EXPECT_FALSE(std::filesystem::exists(data / "practice")) << "the classic folder stays apart";
}

}  // namespace
}  // namespace kestrim::sandbox
