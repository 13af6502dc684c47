/*
 * Helpers for file tests: reading golden files, running an action under a file size limit, listing
 * a folder and waiting until a lock has a waiter. FileInode gives the number by which
 * WaitUntilSomeoneWaitsForLock finds a file in the kernel's lock list.
 */
#include "file_test_helpers.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "scratch_dir.h"

namespace kestrim::testing {

std::string ReadGolden(const std::string& name) {
  const std::filesystem::path path = std::filesystem::path(KESTRIM_COMMON_GOLDEN_DIR) / name;
  if (!std::filesystem::exists(path)) throw std::runtime_error("no golden file " + path.string());
  return ScratchDir::ReadFile(path);
}

// Forks so that the limit and the ignored signal end with the child. Returns 1 or 0 for the
// action's answer, and -1 when the child could not be started, limited or waited for, or was
// killed.
int RunWithFileSizeLimit(long bytes, const std::function<bool()>& action) {
  const pid_t child = ::fork();
  if (child == 0) {
    std::signal(SIGXFSZ, SIG_IGN);  // report EFBIG instead of killing the process
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // Lowers only the soft limit; the hard limit stays as read.
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(3);
    ::_exit(action() ? 1 : 0);
  }
  int status = 0;
  if (child < 0 || ::waitpid(child, &status, 0) != child) return -1;
  if (!WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  // Exit status 3, used when setrlimit fails, becomes -1 here.
  return code <= 1 ? code : -1;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  // directory_iterator promises no order, so sorting lets tests compare whole lists.
  std::sort(names.begin(), names.end());
  return names;
}

// Returns 0 when stat fails.
ino_t FileInode(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

namespace {

// /proc/locks lists a waiter as "1: -> FLOCK  ADVISORY  READ 1234 fe:00:10953351 0 EOF".
bool KernelListsWaiter(ino_t inode) {
  std::ifstream locks("/proc/locks");
  // The colon keeps a shorter number from matching the end of a longer one: ":351" does not end
  // "fe:00:10953351".
  const std::string suffix = ":" + std::to_string(inode);
  std::string line;
  while (std::getline(locks, line)) {
    if (line.find("->") == std::string::npos || line.find("FLOCK") == std::string::npos) continue;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
      if (word.size() > suffix.size() &&
          word.compare(word.size() - suffix.size(), suffix.size(), suffix) == 0) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

// Polls every 2 ms and gives up with false after 20 seconds, so a missing waiter cannot hang the
// test.
bool WaitUntilSomeoneWaitsForLock(ino_t inode) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    if (KernelListsWaiter(inode)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return false;
}

}  // namespace kestrim::testing
