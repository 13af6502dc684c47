// The keyring store for real: a message bus of the test's own with gnome-keyring-daemon's
// Secret Service on it, unlocked with a password of the test, in a scratch home folder. Its own
// binary, since GLib keeps the first session bus a process reaches.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "private_bus.h"
#include "rest/secret_store.h"
#include "scratch_dir.h"

extern char** environ;

namespace kestrim::rest {
namespace {

using kestrim::testing::ScratchDir;

// Runs gnome-keyring-daemon --unlock with the bus and home of the test; it reads the password
// from its standard input, starts the daemon and ends. Returns its exit status.
int StartKeyring(const std::string& busAddress, const std::string& home) {
  int input[2];
  if (pipe2(input, O_CLOEXEC) != 0) return -1;
  const std::vector<std::string> environment = {
      "DBUS_SESSION_BUS_ADDRESS=" + busAddress, "HOME=" + home, "XDG_RUNTIME_DIR=" + home,
      "XDG_DATA_HOME=" + home + "/data", "PATH=/usr/bin:/bin"};
  std::vector<char*> env;
  env.reserve(environment.size() + 1);
  for (const std::string& entry : environment) env.push_back(const_cast<char*>(entry.c_str()));
  env.push_back(nullptr);
  const char* argv[] = {"gnome-keyring-daemon", "--unlock", "--components=secrets", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), env.data());
  posix_spawn_file_actions_destroy(&actions);
  close(input[0]);
  if (spawned != 0) {
    close(input[1]);
    return -1;
  }
  const std::string password = "test-keyring-pass";
  const bool written =
      write(input[1], password.data(), password.size()) == static_cast<ssize_t>(password.size());
  close(input[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  return written && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class KeyringSecretStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_bus = new kestrim::testing::PrivateBus();
    s_home = new ScratchDir();
    ASSERT_EQ(s_bus->StartBus(), "");
    ASSERT_EQ(::setenv("DBUS_SESSION_BUS_ADDRESS", s_bus->Address().c_str(), 1), 0);
    ASSERT_EQ(StartKeyring(s_bus->Address(), s_home->Path().string()), 0);
    // The daemon takes its name on the bus a moment after the launcher ended.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!KeyringAnswers() && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  static void TearDownTestSuite() {
    delete s_bus;  // the daemon leaves with its bus
    delete s_home;
  }

  static kestrim::testing::PrivateBus* s_bus;
  static ScratchDir* s_home;
};

kestrim::testing::PrivateBus* KeyringSecretStoreTest::s_bus = nullptr;
ScratchDir* KeyringSecretStoreTest::s_home = nullptr;

TEST_F(KeyringSecretStoreTest, secrets_go_to_the_keyring_of_the_session_and_nowhere_else) {
  ASSERT_TRUE(KeyringAnswers());
  ScratchDir folder;
  const auto store = ChooseSecretStore(folder.Path(), KeyringAnswers());
  ASSERT_EQ(store->Kind(), SecretStoreKind::Keyring);
  store->Store(SecretKind::ClientSecret, "s3cret");
  store->Store(SecretKind::RefreshToken, "v^1.1#r^token");
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), "s3cret");
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), "v^1.1#r^token");
  // Nothing of it in the data folder.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));

  // Each data folder has its own secrets.
  ScratchDir practice;
  const auto other = MakeKeyringSecretStore(practice.Path());
  EXPECT_EQ(other->Lookup(SecretKind::ClientSecret), std::nullopt);
  other->Store(SecretKind::ClientSecret, "practice-secret");
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), "s3cret");

  store->Clear();
  EXPECT_EQ(store->Lookup(SecretKind::ClientSecret), std::nullopt);
  EXPECT_EQ(store->Lookup(SecretKind::RefreshToken), std::nullopt);
  EXPECT_EQ(other->Lookup(SecretKind::ClientSecret), "practice-secret");
}

}  // namespace
}  // namespace kestrim::rest
