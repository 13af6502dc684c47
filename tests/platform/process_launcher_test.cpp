#include "platform/process_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <thread>

#include "scratch_dir.h"

namespace kestrim {
namespace {
namespace fs = std::filesystem;

void WriteScript(const fs::path& path, const std::string& marker) {
  std::ofstream(path) << "#!/bin/sh\ntouch \"" << marker << "\"\n";
  fs::permissions(path, fs::perms::owner_all);
}

bool WaitForFile(const fs::path& path) {
  for (int i = 0; i < 200 && !fs::exists(path); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return fs::exists(path);
}

class ProcessLauncherTest : public testing::InScratchDir {};

TEST_F(ProcessLauncherTest, own_folder_comes_before_the_current_directory) {
  fs::create_directory("own");
  WriteScript("own/kestrim-menu", "from-own-folder");
  WriteScript("kestrim-menu", "from-current-dir");
  SpawnLauncher launcher((fs::current_path() / "own").string());
  EXPECT_EQ(launcher.Resolve(Program::Menu), (fs::current_path() / "own/kestrim-menu").string());
  ASSERT_TRUE(launcher.Start(Program::Menu));
  EXPECT_TRUE(WaitForFile("from-own-folder"));  // the child runs in our current directory
  EXPECT_FALSE(fs::exists("from-current-dir"));
}

TEST_F(ProcessLauncherTest, current_directory_is_the_fallback_and_a_missing_program_is_no_crash) {
  WriteScript("kestrim-pw", "pw-started");
  SpawnLauncher launcher((fs::current_path() / "nowhere").string());
  ASSERT_TRUE(launcher.Start(Program::Password));
  EXPECT_TRUE(WaitForFile("pw-started"));
  EXPECT_FALSE(launcher.Start(Program::Bidder));
}

// SpawnLauncher::Start, run by the tests above in this process, has child exits reaped
// automatically, which takes a command's exit status away (CommandResult::Ending::Unknown). A
// program that runs commands starts no sibling before it ends, as these tests now do not.
class CommandRunnerTest : public testing::InScratchDir {
 protected:
  void SetUp() override { std::signal(SIGCHLD, SIG_DFL); }
};

// A command the user names runs without a shell: every argument and variable arrives as it is,
// shell syntax and all.
TEST_F(CommandRunnerTest, a_command_gets_its_arguments_and_variables_as_they_are) {
  std::ofstream("record") << "#!/bin/sh\n"
                             "printf '%s|' \"$@\" > args.out\n"
                             "printf '%s' \"$KESTRIM_OUTCOME\" > variable.out\n";
  fs::permissions("record", fs::perms::owner_all);
  const std::string tricky = "SUCCESSFUL BID; touch pwned $(touch pwned) `touch pwned`   ";
  SpawnCommandRunner runner;
  const CommandResult result =
      runner.Run({(fs::current_path() / "record").string(), "1000000101", tricky},
                 {"KESTRIM_OUTCOME=" + tricky}, std::chrono::seconds(20));
  EXPECT_TRUE(result.Succeeded()) << result.Describe(std::chrono::seconds(20));
  EXPECT_EQ(testing::ScratchDir::ReadFile("args.out"), "1000000101|" + tricky + "|");
  EXPECT_EQ(testing::ScratchDir::ReadFile("variable.out"), tricky);
  EXPECT_FALSE(fs::exists("pwned"));
}

TEST_F(CommandRunnerTest, a_command_ends_with_its_status_or_is_ended_at_its_limit) {
  struct Case {
    const char* name;
    std::vector<std::string> argv;
    CommandResult::Ending ending;
    int status;
  };
  const Case cases[] = {
      {.name = "success",
       .argv = {"/bin/sh", "-c", "exit 0"},
       .ending = CommandResult::Ending::Exited,
       .status = 0},
      {.name = "failure",
       .argv = {"/bin/sh", "-c", "exit 3"},
       .ending = CommandResult::Ending::Exited,
       .status = 3},
      {.name = "killed",
       .argv = {"/bin/sh", "-c", "kill -KILL $$"},
       .ending = CommandResult::Ending::Signalled,
       .status = 9},
      // The shell and the sleep it starts are one process group, ended whole.
      {.name = "too long",
       .argv = {"/bin/sh", "-c", "sleep 30; touch late"},
       .ending = CommandResult::Ending::TimedOut,
       .status = 0},
      {.name = "missing",
       .argv = {"/nonexistent/tell-me"},
       .ending = CommandResult::Ending::NotStarted,
       .status = 0},
  };
  SpawnCommandRunner runner;
  for (const Case& c : cases) {
    const auto start = std::chrono::steady_clock::now();
    const CommandResult result = runner.Run(c.argv, {}, std::chrono::milliseconds(300));
    EXPECT_EQ(result.ending, c.ending)
        << c.name << ": " << result.Describe(std::chrono::seconds(1));
    EXPECT_EQ(result.status, c.status) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << c.name;
  }
  EXPECT_FALSE(fs::exists("late")) << "the timed-out command's child kept running";
}

}  // namespace
}  // namespace kestrim
