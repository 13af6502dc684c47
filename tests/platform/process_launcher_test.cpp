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

// The data folder is the scratch folder; the started scripts touch their markers by bare name,
// so that a marker lies in the folder the program was started in.
class ProcessLauncherTest : public testing::InScratchDir {};

TEST_F(ProcessLauncherTest, own_folder_comes_before_the_data_folder) {
  fs::create_directory(m_scratch.File("own"));
  WriteScript(m_scratch.File("own") / "kestrim-menu", "from-own-folder");
  WriteScript(m_scratch.File("kestrim-menu"), "from-data-folder");
  SpawnLauncher launcher(m_scratch.Path(), m_scratch.File("own").string());
  EXPECT_EQ(launcher.Resolve(Program::Menu), (m_scratch.File("own") / "kestrim-menu").string());
  ASSERT_TRUE(launcher.Start(Program::Menu));
  EXPECT_TRUE(WaitForFile(m_scratch.File("from-own-folder")));  // the child runs in the data folder
  EXPECT_FALSE(fs::exists(m_scratch.File("from-data-folder")));
}

TEST_F(ProcessLauncherTest, data_folder_is_the_fallback_and_a_missing_program_is_no_crash) {
  WriteScript(m_scratch.File("kestrim-pw"), "pw-started");
  SpawnLauncher launcher(m_scratch.Path(), m_scratch.File("nowhere").string());
  EXPECT_EQ(launcher.Resolve(Program::Password), m_scratch.File("kestrim-pw").string());
  ASSERT_TRUE(launcher.Start(Program::Password));
  EXPECT_TRUE(WaitForFile(m_scratch.File("pw-started")));
  EXPECT_FALSE(launcher.Start(Program::Bidder));
}

// A program of the suite started from its own folder still works in the starter's data folder,
// wherever the starter itself runs: its current directory is that folder.
TEST_F(ProcessLauncherTest, started_program_runs_in_the_data_folder) {
  const fs::path data = m_scratch.File("data");
  fs::create_directory(data);
  fs::create_directory(m_scratch.File("own"));
  const fs::path program = m_scratch.File("own") / "kestrim-bidder";
  std::ofstream(program) << "#!/bin/sh\npwd -P > started-in.tmp && mv started-in.tmp started-in\n";
  fs::permissions(program, fs::perms::owner_all);
  SpawnLauncher launcher(data, m_scratch.File("own").string());
  ASSERT_TRUE(launcher.Start(Program::Bidder));
  ASSERT_TRUE(WaitForFile(data / "started-in"));
  EXPECT_EQ(testing::ScratchDir::ReadFile(data / "started-in"),
            fs::canonical(data).string() + "\n");
  EXPECT_FALSE(fs::exists(m_scratch.File("own") / "started-in"));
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
  const fs::path record = m_scratch.File("record");
  std::ofstream(record) << "#!/bin/sh\n"
                           "printf '%s|' \"$@\" > '"
                        << m_scratch.File("args.out").string() << "'\n"
                        << "printf '%s' \"$KESTRIM_OUTCOME\" > '"
                        << m_scratch.File("variable.out").string() << "'\n";
  fs::permissions(record, fs::perms::owner_all);
  // A shell would make the file `pwned`.
  const std::string pwned = m_scratch.File("pwned").string();
  const std::string tricky =
      "SUCCESSFUL BID; touch " + pwned + " $(touch " + pwned + ") `touch " + pwned + "`   ";
  SpawnCommandRunner runner;
  const CommandResult result = runner.Run({record.string(), "1000000101", tricky},
                                          {"KESTRIM_OUTCOME=" + tricky}, std::chrono::seconds(20));
  EXPECT_TRUE(result.Succeeded()) << result.Describe(std::chrono::seconds(20));
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("args.out")),
            "1000000101|" + tricky + "|");
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("variable.out")), tricky);
  EXPECT_FALSE(fs::exists(pwned));
}

// The bidder's data folder is the command's working directory, whatever folder the bidder was
// started from.
TEST_F(CommandRunnerTest, a_command_runs_in_the_folder_it_is_given) {
  SpawnCommandRunner runner(m_scratch.Path());
  const CommandResult result =
      runner.Run({"/bin/sh", "-c", "pwd -P > where.out"}, {}, std::chrono::seconds(20));
  ASSERT_TRUE(result.Succeeded()) << result.Describe(std::chrono::seconds(20));
  EXPECT_EQ(testing::ScratchDir::ReadFile(m_scratch.File("where.out")),
            fs::canonical(m_scratch.Path()).string() + "\n");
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
       .argv = {"/bin/sh", "-c", "sleep 30; touch '" + m_scratch.File("late").string() + "'"},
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
  EXPECT_FALSE(fs::exists(m_scratch.File("late"))) << "the timed-out command's child kept running";
}

}  // namespace
}  // namespace kestrim
