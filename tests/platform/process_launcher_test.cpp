#include "platform/process_launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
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

}  // namespace
}  // namespace kestrim
