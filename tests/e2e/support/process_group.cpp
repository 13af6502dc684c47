/*
 * Starts programs for an end-to-end test, each in a process group of its own, and then finds,
 * waits for and ends whatever runs in those groups. Start records the group, and that list decides
 * which processes Reap, Running and EndAll look at, so a process that moves to another group drops
 * out of their sight. Nothing is notified when a child ends: the waiting methods poll, calling
 * Reap on each round. Reap keeps the statuses by process id, so one can be asked for again after
 * the process itself is gone.
 */
#include "process_group.h"

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace kestrim::e2e {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Compares in lower case, since both http_proxy and HTTP_PROXY are in use. The cast to unsigned
// char matters: std::tolower has undefined behaviour for a negative char.
bool IsProxyVariable(const std::string& name) {
  std::string lower = name;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower == "http_proxy" || lower == "https_proxy" || lower == "all_proxy" ||
         lower == "ftp_proxy" || lower == "no_proxy";
}

// NAME=value strings: ours, less the proxies (only loopback traffic, never through a proxy),
// with `variables` laid over them.
std::vector<std::string> ChildEnvironment(const std::map<std::string, std::string>& variables) {
  std::map<std::string, std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    // The first '=' ends the name, so A=b=c gives the name A and the value b=c.
    const auto equals = text.find('=');
    if (equals == std::string::npos || IsProxyVariable(text.substr(0, equals))) continue;
    merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Only the inherited entries went through the proxy filter; a proxy named in `variables` does
  // reach the child.
  for (const auto& [name, value] : variables) merged[name] = value;
  std::vector<std::string> result;
  for (const auto& [name, value] : merged) result.push_back(name + "=" + value);
  return result;
}

struct ProcessInfo {
  pid_t group = 0;
  unsigned long long startTime = 0;
};

// From /proc/PID/stat: "PID (COMM) STATE PPID PGRP ... STARTTIME(22) ...". COMM may hold
// blanks and parentheses, so the fields are counted from the last ')'.
std::optional<ProcessInfo> ReadProcessInfo(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // For "42 (a) b) S 1 40 ..." the last ')' leaves S, 1, 40 as values[0] to values[2]. Counting
  // from the first ')' would shift every field by one.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // values[0] is field 3 (state), so field n is values[n - 3].
  if (values.size() < 20) return std::nullopt;
  try {
    return ProcessInfo{static_cast<pid_t>(std::stol(values[2])), std::stoull(values[19])};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// An ended process that its parent has not reaped yet.
bool IsZombie(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  // A process that has vanished altogether is no zombie; WaitForEnd detects that case with kill.
  if (!std::getline(in, line)) return false;
  const auto close = line.rfind(')');
  return close != std::string::npos && line.substr(close + 1, 3) == " Z ";
}

}  // namespace

ProcessGroups::ProcessGroups() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

ProcessGroups::~ProcessGroups() { EndAll(); }

pid_t ProcessGroups::Start(const std::vector<std::string>& argv, const fs::path& folder,
                           const std::map<std::string, std::string>& variables,
                           const fs::path& outputFile) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // Everything the child needs is built before fork: after it, only async-signal-safe calls.
  std::vector<std::string> environment = ChildEnvironment(variables);
  std::vector<char*> envp;
  // The pointers lead into the strings of `environment`, as those in `args` do into `arguments`,
  // so neither vector may change before execve.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  const std::string folderText = folder.string();
  const std::string outputText = outputFile.string();
  const pid_t parent = getpid();

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    // The child's group id becomes its own pid, which is why m_groups can simply hold the pid that
    // fork returned.
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);  // the test died before the line above
    const int input = open("/dev/null", O_RDONLY);
    // Opened before chdir, so a relative `outputFile` is resolved in the test's current directory,
    // whereas a relative argv[0] is resolved in `folder`.
    const int output = open(outputText.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0 || chdir(folderText.c_str()) != 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    execve(args[0], args.data(), envp.data());
    // Reached only when execve fails. _exit, unlike exit, leaves the test's copied atexit handlers
    // and stdio buffers alone.
    _exit(127);
  }
  setpgid(child, child);  // also here, so the group exists before we signal it
  m_groups.push_back(child);
  return child;
}

void ProcessGroups::Reap() {
  // Waiting on -group rather than -1 leaves children outside our groups to whoever waits for them.
  // The inner loop ends at 0 (some still run) and at -1 (no such child).
  for (const pid_t group : m_groups) {
    int status = 0;
    pid_t pid = 0;
    while ((pid = waitpid(-group, &status, WNOHANG)) > 0) {
      // An exit code of 3 stays 3; an end by SIGTERM (15) is stored as 143.
      m_exits[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
  }
}

std::optional<int> ProcessGroups::ExitStatus(pid_t pid) {
  Reap();
  const auto it = m_exits.find(pid);
  if (it == m_exits.end()) return std::nullopt;
  return it->second;
}

std::optional<int> ProcessGroups::WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // Looked up before the clock is read, so even a zero timeout gets one check.
    if (const auto status = ExitStatus(pid)) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

bool ProcessGroups::WaitForEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Reap();
    const bool reaped = m_exits.contains(pid);
    // Signal 0 delivers nothing and only tests for existence. Other errors, such as EPERM, mean
    // that the process is still there.
    const bool gone = kill(pid, 0) != 0 && errno == ESRCH;
    if (reaped || gone || IsZombie(pid)) return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

std::vector<pid_t> ProcessGroups::Running(const fs::path& executable) {
  Reap();
  std::error_code error;
  // /proc/PID/exe shows a resolved path, so symbolic links in `executable` have to be resolved
  // before the two can match.
  const fs::path wanted = fs::weakly_canonical(executable, error);
  std::vector<std::pair<unsigned long long, pid_t>> found;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const pid_t pid = static_cast<pid_t>(std::stol(name));
    const auto info = ReadProcessInfo(pid);
    if (!info || std::find(m_groups.begin(), m_groups.end(), info->group) == m_groups.end()) {
      continue;
    }
    std::error_code linkError;
    const fs::path exe = fs::read_symlink(entry.path() / "exe", linkError);
    // A zombie's exe link cannot be read, which keeps ended processes out of the result.
    if (!linkError && exe == wanted) found.emplace_back(info->startTime, pid);
  }
  // Pairs compare by start time first, then by pid; WaitForRunning relies on this order when it
  // takes the last one.
  std::sort(found.begin(), found.end());
  std::vector<pid_t> pids;
  for (const auto& [startTime, pid] : found) pids.push_back(pid);
  return pids;
}

std::optional<pid_t> ProcessGroups::WaitForRunning(const fs::path& executable,
                                                   std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<pid_t> pids = Running(executable);
    if (!pids.empty()) return pids.back();
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

bool ProcessGroups::AnyAlive() const {
  for (const pid_t group : m_groups) {
    // An unreaped zombie still lets kill succeed, so EndAll calls Reap before each check.
    if (kill(-group, 0) == 0 || errno != ESRCH) return true;
  }
  return false;
}

void ProcessGroups::EndAll(std::chrono::milliseconds grace) {
  const auto waitUntilGone = [this](std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Reap();
      if (!AnyAlive() || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(50ms);
    }
  };
  for (const pid_t group : m_groups) kill(-group, SIGTERM);
  waitUntilGone(grace);
  for (const pid_t group : m_groups) kill(-group, SIGKILL);
  waitUntilGone(5s);
}

}  // namespace kestrim::e2e
