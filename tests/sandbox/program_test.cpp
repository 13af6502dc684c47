// The kestrim-sandbox program itself: its error line, its run modes and its shutdown.

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch_dir.h"

extern char** environ;

namespace kestrim::sandbox {
namespace {

using kestrim::testing::InScratchDir;
using kestrim::testing::ScratchDir;

struct Child {
  pid_t pid = -1;
  int out = -1;  // read ends
  int err = -1;
};

Child Spawn(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), KESTRIM_SANDBOX_PROGRAM);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) argv.push_back(argument.data());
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
  Child run;
  if (posix_spawn(&run.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) run.pid = -1;
  posix_spawn_file_actions_destroy(&actions);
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
    if (!until.empty() && text.find(until) != std::string::npos) break;
    pollfd wait{fd, POLLIN, 0};
    if (poll(&wait, 1, 20000) != 1) break;
    const ssize_t size = read(fd, buffer, sizeof buffer);
    if (size <= 0) break;
    text.append(buffer, static_cast<std::size_t>(size));
  }
  return text;
}

int ExitStatus(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int Lines(const std::string& text) {
  int lines = 0;
  for (const char c : text) lines += c == '\n' ? 1 : 0;
  return lines;
}

class SandboxProgram : public InScratchDir {};

TEST_F(SandboxProgram, bad_input_gives_one_error_line_and_a_failing_status) {
  ScratchDir::WriteFile(m_scratch.Path() / "bad.json", R"({"accounts": [], "auctions": []})");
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
    const Child run = Spawn(c.arguments);
    ASSERT_GT(run.pid, 0);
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
  const std::string script =
      "printf '%s\\n' \"$KESTRIM_EBAY_ITEM_HOST\" \"$PWD\" > seen.txt; "
      "test -s \"$KESTRIM_CA_FILE\" && exit 3";
  const Child run = Spawn({"--workdir", "work", "--", "/bin/sh", "-c", script});
  ASSERT_GT(run.pid, 0);
  const std::string out = ReadText(run.out);
  close(run.out);
  close(run.err);
  EXPECT_EQ(ExitStatus(run.pid), 3);
  EXPECT_EQ(out, "") << "without --print-env nothing goes to standard output";
  const auto work = std::filesystem::canonical(m_scratch.Path() / "work");
  EXPECT_EQ(ScratchDir::ReadFile(work / "seen.txt"), "cgi.sandbox.test\n" + work.string() + "\n");
}

TEST_F(SandboxProgram, user_data_folder_option_runs_the_program_in_a_private_practice_folder) {
  const char* previous = std::getenv("XDG_DATA_HOME");
  const std::string saved = previous == nullptr ? "" : previous;
  setenv("XDG_DATA_HOME", (m_scratch.Path() / "data").c_str(), 1);
  const Child run = Spawn({"--data-folder=user", "--", "/bin/sh", "-c", "pwd -P > seen.txt"});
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
  for (const auto& folder : {practice, practice.parent_path()}) {
    EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all)
        << folder;
  }
  EXPECT_FALSE(std::filesystem::exists(m_scratch.Path() / "seen.txt"));
}

TEST_F(SandboxProgram, terminate_signal_stops_the_site_cleanly) {
  const Child run = Spawn({"--print-env"});
  ASSERT_GT(run.pid, 0);
  const std::string out = ReadText(run.out, "# stop with Ctrl-C\n");
  EXPECT_NE(out.find("export KESTRIM_EBAY_BID_HOST='offer.sandbox.test'\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("# account: demo (password demo-pass)"), std::string::npos) << out;
  kill(run.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(run.pid), 0);
  close(run.out);
  close(run.err);
}

TEST_F(SandboxProgram, terminate_signal_ends_the_started_program_too) {
  const Child run = Spawn({"--", "/bin/sh", "-c",
                           "echo $$ > started.tmp; mv started.tmp started; "
                           "exec sleep 60"});
  ASSERT_GT(run.pid, 0);
  const auto started = m_scratch.Path() / "started";
  for (int tries = 0; tries < 400 && !std::filesystem::exists(started); ++tries) usleep(50'000);
  ASSERT_TRUE(std::filesystem::exists(started));
  const pid_t program = std::stoi(ScratchDir::ReadFile(started));
  kill(run.pid, SIGTERM);
  EXPECT_EQ(ExitStatus(run.pid), 0);
  EXPECT_EQ(kill(program, 0), -1) << "the program was ended and reaped";
  close(run.out);
  close(run.err);
}

}  // namespace
}  // namespace kestrim::sandbox
