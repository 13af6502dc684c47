#include "process_launcher.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <system_error>

extern char** environ;

namespace kestrim {
namespace fs = std::filesystem;

const char* ExecutableName(Program program) {
  switch (program) {
    case Program::Menu:
      return "kestrim-menu";
    case Program::Bidder:
      return "kestrim-bidder";
    case Program::BidEntry:
      return "kestrim-bid-entry";
    case Program::Password:
      return "kestrim-pw";
  }
  return "";
}

const char* ApplicationName(Program program) {
  switch (program) {
    case Program::Menu:
      return "KESTRIM MENU";
    case Program::Bidder:
      return "KESTRIM BIDDER";
    case Program::BidEntry:
      return "KESTRIM BID ENTRY";
    case Program::Password:
      return "KESTRIM PW";
  }
  return "";
}

namespace {
std::string OwnFolder() {
  std::error_code error;
  const fs::path self = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string{} : self.parent_path().string();
}

bool IsExecutableFile(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// Started programs are never waited for; reaping them automatically keeps no zombies around
// for the life of the starting program.
void IgnoreChildExits() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;  // NOLINT: the POSIX way to ask for automatic reaping
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);
}
}  // namespace

SpawnLauncher::SpawnLauncher(std::string ownFolder)
    : m_ownFolder(ownFolder.empty() ? OwnFolder() : std::move(ownFolder)) {}

std::string SpawnLauncher::Resolve(Program program) const {
  const char* name = ExecutableName(program);
  if (!m_ownFolder.empty() && IsExecutableFile(fs::path(m_ownFolder) / name)) {
    return (fs::path(m_ownFolder) / name).string();
  }
  std::error_code error;
  const fs::path here = fs::current_path(error) / name;
  if (!error && IsExecutableFile(here)) return here.string();
  return {};
}

bool SpawnLauncher::Start(Program program) {
  const std::string path = Resolve(program);
  if (path.empty()) return false;
  IgnoreChildExits();
  std::string arg0 = path;
  char* argv[] = {arg0.data(), nullptr};
  pid_t pid = 0;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // The child must not inherit "ignore SIGCHLD"; reset it to the default.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int result = posix_spawn(&pid, path.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return result == 0;
}

bool SpawnLauncher::OpenWebAddress(const std::string& address) {
  // Only web addresses: anything else could make the opener start a program or a file.
  if (!address.starts_with("https://") && !address.starts_with("http://")) return false;
  IgnoreChildExits();
  std::string arg0 = "xdg-open";
  std::string arg1 = address;
  char* argv[] = {arg0.data(), arg1.data(), nullptr};
  pid_t pid = 0;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const int result = posix_spawnp(&pid, arg0.c_str(), nullptr, &attributes, argv, environ);
  posix_spawnattr_destroy(&attributes);
  return result == 0;
}

}  // namespace kestrim
