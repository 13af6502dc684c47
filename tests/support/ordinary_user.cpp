/*
 * Forks a child to run the action and carries its bool back as the exit code, lending the folder
 * to that user meanwhile when started as root.
 */
#include "ordinary_user.h"

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrim::testing {

int RunAsOrdinaryUser(const std::filesystem::path& folder, const std::function<bool()>& action) {
  const bool root = ::geteuid() == 0;
  if (root && ::chown(folder.c_str(), kNobodyId, kNobodyId) != 0) return -1;
  const pid_t child = ::fork();
  if (child == 0) {
    // Groups go before the user: after setuid the process may no longer change them. Exit code 3
    // becomes -1 below.
    if (root && (::setgroups(0, nullptr) != 0 || ::setgid(kNobodyId) != 0 ||
                 ::setuid(kNobodyId) != 0 || ::geteuid() == 0)) {
      ::_exit(3);
    }
    ::_exit(action() ? 1 : 0);
  }
  int status = 0;
  const bool ended = child > 0 && ::waitpid(child, &status, 0) == child;
  const bool restored = !root || ::chown(folder.c_str(), 0, 0) == 0;  // the folder is root's again
  if (!ended || !restored || !WIFEXITED(status)) return -1;
  const int code = WEXITSTATUS(status);
  return code <= 1 ? code : -1;
}

}  // namespace kestrim::testing
