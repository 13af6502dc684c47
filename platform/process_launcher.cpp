/*
 * Starts programs with posix_spawn in two ways. SpawnLauncher resolves a sibling's file, or takes
 * xdg-open, and hands it to SpawnDetached, which returns without waiting. SpawnCommandRunner::Run
 * starts a command in its own process group, waits for it up to a limit, ends the group when time
 * is up and collects the status. Both depend on the process-wide SIGCHLD setting: SpawnDetached
 * leaves it ignored, and while that lasts the kernel discards exit statuses, so a later Run
 * reports a command that ended in time as Unknown.
 */
#include "process_launcher.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "program_files.h"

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
    case Program::Connect:
      return "kestrim-connect";
  }
  // Reached only by a value outside the enumerators. Resolve then joins an empty name to a folder,
  // which is no regular file, so nothing is started.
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
    case Program::Connect:
      return "KESTRIM CONNECT";
  }
  return "";
}

namespace {
// Started programs are never waited for; reaping them automatically keeps no zombies around
// for the life of the starting program.
void IgnoreChildExits() {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;  // NOLINT: the POSIX way to ask for automatic reaping
  sigemptyset(&action.sa_mask);
  sigaction(SIGCHLD, &action, nullptr);
}

// Starts `args` (the program, then its arguments; the program looked up in PATH when
// `searchPath`) in the folder `startIn` (this process's current directory when empty) and does
// not wait for it. The child must not inherit "ignore SIGCHLD"; it gets the default back.
bool SpawnDetached(std::vector<std::string> args, bool searchPath, const fs::path& startIn = {}) {
  IgnoreChildExits();
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // The pointers lead into `args`, which is this function's own copy and so stays alive and
  // writable until the spawn has returned.
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // An exec resets caught signals but keeps ignored ones. Without this the child would start with
  // SIGCHLD ignored and could not read the exit status of its own children.
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!startIn.empty()) posix_spawn_file_actions_addchdir_np(&actions, startIn.c_str());
  const int result = searchPath
                         ? posix_spawnp(&pid, argv[0], &actions, &attributes, argv.data(), environ)
                         : posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // posix_spawn returns the error number itself and 0 for success; errno is not the place to look.
  return result == 0;
}
}  // namespace

SpawnLauncher::SpawnLauncher(fs::path dataFolder, std::string ownFolder)
    : m_dataFolder(std::move(dataFolder)),
      m_ownFolder(ownFolder.empty() ? OwnProgramFolder().string() : std::move(ownFolder)) {}

std::string SpawnLauncher::Resolve(Program program) const {
  const char* name = ExecutableName(program);
  // An empty folder is skipped because joining it to the name gives a bare relative path, which
  // would be looked up in the current directory. The data folder below is guarded for the same
  // reason.
  if (!m_ownFolder.empty() && IsExecutableFile(fs::path(m_ownFolder) / name)) {
    return (fs::path(m_ownFolder) / name).string();
  }
  const fs::path here = m_dataFolder / name;
  if (!m_dataFolder.empty() && IsExecutableFile(here)) return here.string();
  return {};
}

bool SpawnLauncher::Start(Program program) {
  const std::string path = Resolve(program);
  if (path.empty()) return false;
  return SpawnDetached({path}, false, m_dataFolder);
}

// `limit` must be the one given to Run, since the result does not keep it. It is cut to whole
// seconds: 30000 ms reads "30 s", 1500 ms reads "1 s".
std::string CommandResult::Describe(std::chrono::milliseconds limit) const {
  switch (ending) {
    case Ending::Exited:
      return "exit status " + std::to_string(status);
    case Ending::Signalled:
      return "ended by signal " + std::to_string(status);
    case Ending::TimedOut:
      return "ran longer than " +
             std::to_string(std::chrono::duration_cast<std::chrono::seconds>(limit).count()) +
             " s and was ended";
    case Ending::NotStarted:
      return "not started: " + error;
    case Ending::Unknown:
      return "ended, status unknown";
  }
  return {};
}

namespace {

// The environment of this process with `additions` put in place of the same names.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& additions) {
  std::vector<std::string> merged;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string text(*entry);
    // The name keeps its "=", so an addition "PATH=/x" replaces "PATH=/usr/bin" but leaves
    // "PATH_INFO=y" alone.
    const std::string name = text.substr(0, text.find('=') + 1);
    bool replaced = false;
    for (const std::string& addition : additions) replaced = replaced || addition.starts_with(name);
    if (!replaced) merged.push_back(text);
  }
  merged.insert(merged.end(), additions.begin(), additions.end());
  return merged;
}

// The result points into `texts` and ends with the null that exec expects. The strings must not be
// changed, moved or destroyed while the pointers are in use.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  pointers.reserve(texts.size() + 1);
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Waits up to `timeout` for the process behind `pidfd` to end; whether it did.
bool WaitForEnd(int pidfd, std::chrono::milliseconds timeout) {
  pollfd entry{pidfd, POLLIN, 0};
  // The deadline is fixed once, so a poll interrupted by a signal goes on with the time left
  // instead of starting the full timeout again.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // Rounding up keeps the last wait from ending early: 0.4 ms left becomes 1 ms, not 0. A
    // negative value would make poll wait without end, so a passed deadline becomes 0, which still
    // checks once.
    const int ready = ::poll(&entry, 1, static_cast<int>(std::max<std::int64_t>(left.count(), 0)));
    if (ready > 0) return true;
    if (ready == 0) return false;
    if (errno != EINTR) return false;
  }
}

}  // namespace

CommandResult SpawnCommandRunner::Run(const std::vector<std::string>& argv,
                                      const std::vector<std::string>& environment,
                                      std::chrono::milliseconds limit) {
  // The ending starts as NotStarted, so the early returns below only have to fill in `error`.
  CommandResult result;
  if (argv.empty()) {
    result.error = "no program";
    return result;
  }
  std::vector<std::string> arguments = argv;
  std::vector<std::string> variables = MergedEnvironment(environment);
  std::vector<char*> argumentPointers = Pointers(arguments);
  std::vector<char*> variablePointers = Pointers(variables);

  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
  if (!m_startIn.empty()) posix_spawn_file_actions_addchdir_np(&files, m_startIn.c_str());
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Default actions for what this program catches or ignores, no blocked signal, and a
  // process group of its own.
  sigset_t all;
  sigfillset(&all);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setsigmask(&attributes, &none);
  // Group 0 makes the child the leader of a new group whose id is its pid. That is why the kill
  // calls below use -pid: for pid 4321, kill(-4321) reaches the child and the descendants still in
  // its group, and not this program.
  posix_spawnattr_setpgroup(&attributes, 0);
  // Each attribute set above takes effect only when its flag is named here.
  posix_spawnattr_setflags(&attributes,
                           POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argumentPointers[0], &files, &attributes,
                                  argumentPointers.data(), variablePointers.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&files);
  if (spawned != 0) {
    result.error = std::string(argv[0]) + ": " + std::strerror(spawned);
    return result;
  }

  int status = 0;
  pid_t waited = 0;
  // When SIGCHLD is ignored, a quick command may already be gone here. The call then fails with
  // ESRCH, both branches are skipped and the waitpid below settles the result.
  const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  if (pidfd >= 0) {
    if (!WaitForEnd(pidfd, limit)) {
      result.ending = CommandResult::Ending::TimedOut;
      ::kill(-pid, SIGTERM);
      // After SIGTERM the command has two more seconds before SIGKILL. The ending stays TimedOut
      // even if it exits with status 0 in that time.
      if (!WaitForEnd(pidfd, std::chrono::seconds{2})) ::kill(-pid, SIGKILL);
    }
    ::close(pidfd);
  } else if (errno != ESRCH) {
    // No pidfd (a kernel before 5.3): asked every 20 ms instead.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    // Zero means still running. The end is checked before the deadline, so a command that finished
    // during the last sleep still counts as finished. A pid stored here also keeps the loop below
    // from waiting for the same child twice.
    while ((waited = ::waitpid(pid, &status, WNOHANG)) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        result.ending = CommandResult::Ending::TimedOut;
        ::kill(-pid, SIGKILL);
        break;
      }
      ::usleep(20000);
    }
  }
  // Reaps the child on the paths that have not done so yet, the timed-out ones included, so that
  // no zombie is left. An interrupted wait is repeated; another failure, such as ECHILD after
  // automatic reaping, leaves `waited` negative.
  while (waited <= 0) {
    waited = ::waitpid(pid, &status, 0);
    if (waited < 0 && errno != EINTR) break;
  }
  // Comes after the reaping and before the status is read, so a timeout is not reported as death
  // by the signal sent above.
  if (result.ending == CommandResult::Ending::TimedOut) return result;
  if (waited != pid) {
    result.ending = CommandResult::Ending::Unknown;
  } else if (WIFEXITED(status)) {
    result.ending = CommandResult::Ending::Exited;
    result.status = WEXITSTATUS(status);
  } else {
    result.ending = CommandResult::Ending::Signalled;
    result.status = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  }
  return result;
}

bool SpawnLauncher::OpenWebAddress(const std::string& address) {
  // Only web addresses: anything else could make the opener start a program or a file.
  if (!address.starts_with("https://") && !address.starts_with("http://")) return false;
  // The opener is looked up in PATH, unlike the sibling programs, and gets the address as one
  // argument. It keeps this process's current directory.
  return SpawnDetached({"xdg-open", address}, true);
}

}  // namespace kestrim
