/*
 * Starts programs for an end-to-end test and keeps hold of everything they start, by walking the
 * process tree below the test process. Descendants rebuilds that tree from /proc on each call, and
 * Running, EndAll and its waiting loop work from the result. The known process groups are kept
 * besides, for a forked guard that learns each one through a pipe and kills them once the pipe
 * closes. The constructor therefore sets up the guard before anything is started, and the
 * destructor ends the processes first, then closes the pipe, then waits for the guard.
 */
#include "started_processes.h"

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

// Matches HTTP_PROXY as well as http_proxy. std::tolower needs a non-negative value, hence the
// unsigned char parameter.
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
    const auto equals = text.find('=');
    if (equals == std::string::npos || IsProxyVariable(text.substr(0, equals))) continue;
    merged[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Assignment replaces an inherited value of the same name, so each name reaches the child once.
  // These entries are not filtered for proxies.
  for (const auto& [name, value] : variables) merged[name] = value;
  std::vector<std::string> result;
  result.reserve(merged.size());
  for (const auto& [name, value] : merged)
    result.push_back(std::string(name).append("=").append(value));
  return result;
}

struct ProcessInfo {
  pid_t pid = 0;
  char state = '?';
  pid_t parent = 0;
  unsigned long long startTime = 0;
};

// From /proc/PID/stat: "PID (COMM) STATE PPID PGRP ... STARTTIME(22) ...". COMM may hold
// blanks and parentheses, so the fields are counted from the last ')'.
std::optional<ProcessInfo> ReadProcessInfo(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(in, line)) return std::nullopt;
  // In "42 (a) b) S 1 ..." the last ')' is the one that closes the name, leaving S as values[0]
  // and the parent 1 as values[1].
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream fields(line.substr(close + 1));
  std::vector<std::string> values;
  for (std::string value; fields >> value;) values.push_back(value);
  // values[0] is field 3 (state), so field n is values[n - 3].
  if (values.size() < 20 || values[0].size() != 1) return std::nullopt;
  try {
    return ProcessInfo{pid, values[0][0], static_cast<pid_t>(std::stol(values[1])),
                       std::stoull(values[19])};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Every process below the test process but `guard`, zombies included, oldest first.
std::vector<ProcessInfo> Descendants(pid_t guard) {
  std::map<pid_t, ProcessInfo> all;
  std::error_code error;
  // Processes come and go during the walk, so this is no exact snapshot; one that ends before its
  // stat file is read is simply left out.
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    if (const auto info = ReadProcessInfo(static_cast<pid_t>(std::stol(name)))) {
      all[info->pid] = *info;
    }
  }
  const pid_t self = getpid();
  std::vector<ProcessInfo> found;
  for (const auto& [pid, info] : all) {
    pid_t parent = info.parent;
    // Climbs from parent to parent until it meets the test process. With the test as 100, 200 its
    // child and 300 a child of 200, process 300 goes 200, 100 and is kept. A missing link gives 0
    // and ends the climb, as does init (1). The depth limit stops it should inconsistent entries
    // form a loop.
    for (int depth = 0; depth < 64 && parent > 1 && parent != self; ++depth) {
      const auto it = all.find(parent);
      parent = it == all.end() ? 0 : it->second.parent;
    }
    if (parent == self && pid != guard) found.push_back(info);
  }
  std::sort(found.begin(), found.end(),
            [](const ProcessInfo& a, const ProcessInfo& b) { return a.startTime < b.startTime; });
  return found;
}

bool AnyDescendantAlive(pid_t guard) {
  const auto descendants = Descendants(guard);
  // Zombies do not count: one whose parent is another living process cannot be reaped by us, and
  // EndAll would wait for it until its limit.
  return std::any_of(descendants.begin(), descendants.end(),
                     [](const ProcessInfo& info) { return info.state != 'Z'; });
}

// The guard: reads process group ids (one pid_t per write) until the test process closes the
// pipe or dies, then ends those groups. Only read, kill and _exit: it runs in a fork.
[[noreturn]] void RunGuard(int input) {
  signal(SIGINT, SIG_IGN);  // Ctrl-C reaches the test's process group, the guard's too
  signal(SIGHUP, SIG_IGN);
  constexpr int kMostGroups = 256;
  // A fixed array, because allocating memory is not async-signal-safe after a fork. Ids beyond the
  // limit are still read, but not kept.
  pid_t groups[kMostGroups];
  int count = 0;
  for (;;) {
    pid_t group = 0;
    const ssize_t got = read(input, &group, sizeof group);
    if (got < 0 && errno == EINTR) continue;
    // 0 means that every write end is closed, which the kernel also brings about when the test
    // process is killed.
    if (got != static_cast<ssize_t>(sizeof group)) break;
    if (count < kMostGroups) groups[count++] = group;
  }
  for (int i = 0; i < count; ++i) kill(-groups[i], SIGKILL);
  _exit(0);
}

}  // namespace

StartedProcesses::StartedProcesses() {
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  int ends[2];
  // Close-on-exec keeps the started programs from holding the write end open, which would hide the
  // test's death from the guard. Without a pipe the object works on, just without a guard.
  if (pipe2(ends, O_CLOEXEC) != 0) return;
  m_guard = fork();
  if (m_guard == 0) {
    // The guard's own copy of the write end has to go, or its read would never report the end of
    // the pipe.
    close(ends[1]);
    RunGuard(ends[0]);
  }
  close(ends[0]);
  if (m_guard < 0) {
    close(ends[1]);
    return;
  }
  m_toGuard = ends[1];
}

StartedProcesses::~StartedProcesses() {
  // The order matters: the guard exits only after the pipe is closed, so waiting for it first
  // would block forever.
  EndAll();
  if (m_toGuard >= 0) close(m_toGuard);
  if (m_guard > 0) waitpid(m_guard, nullptr, 0);
}

void StartedProcesses::Track(pid_t group) {
  // Ids of 1 and below must not get through: kill(-1) would signal every process we may signal,
  // and kill(0) our own group. This also drops the -1 of a failed getpgid.
  if (group <= 1 || std::find(m_groups.begin(), m_groups.end(), group) != m_groups.end()) return;
  m_groups.push_back(group);
  if (m_toGuard >= 0) {
    // An id is far smaller than PIPE_BUF, so it is written whole or not at all and the guard never
    // reads half of one.
    [[maybe_unused]] const ssize_t written = write(m_toGuard, &group, sizeof group);
  }
}

pid_t StartedProcesses::Start(const std::vector<std::string>& argv, const fs::path& folder,
                              const std::map<std::string, std::string>& variables,
                              const fs::path& outputFile) {
  if (argv.empty()) throw std::runtime_error("no program to start");
  // Everything the child needs is built before fork: after it, only async-signal-safe calls.
  std::vector<std::string> environment = ChildEnvironment(variables);
  std::vector<char*> envp;
  envp.reserve(environment.size() + 1);
  // These pointers lead into the strings of `environment`, which must stay untouched until execve.
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  std::vector<std::string> arguments = argv;
  std::vector<char*> args;
  args.reserve(arguments.size() + 1);
  for (std::string& argument : arguments) args.push_back(argument.data());
  args.push_back(nullptr);
  const std::string folderText = folder.string();
  const std::string outputText = outputFile.string();
  const pid_t parent = getpid();

  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::string("fork: ") + std::strerror(errno));
  if (child == 0) {
    setpgid(0, 0);
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(126);  // the test died before the line above
    const int input = open("/dev/null", O_RDONLY);
    // A relative `outputFile` is resolved here, before chdir, in the test's current directory; a
    // relative argv[0] is resolved in `folder`.
    const int output = open(outputText.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (input < 0 || output < 0 || chdir(folderText.c_str()) != 0) _exit(126);
    dup2(input, 0);
    dup2(output, 1);
    dup2(output, 2);
    execve(args[0], args.data(), envp.data());
    _exit(127);
  }
  setpgid(child, child);  // also here, so the group exists before we signal it
  Track(child);
  return child;
}

// Only this thread starts children, and RunTool waits for each of its own before returning, so
// every child ending here is one of the test's processes.
void StartedProcesses::Reap() {
  int status = 0;
  pid_t pid = 0;
  while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
    // Once reaped, the guard's pid may be given to another process, so it is forgotten; the
    // destructor then has nothing to wait for.
    if (pid == m_guard) m_guard = -1;
    m_exits[pid] = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
}

std::optional<int> StartedProcesses::ExitStatus(pid_t pid) {
  Reap();
  const auto it = m_exits.find(pid);
  if (it == m_exits.end()) return std::nullopt;
  return it->second;
}

std::optional<int> StartedProcesses::WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (const auto status = ExitStatus(pid)) return status;
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

bool StartedProcesses::WaitForEnd(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    Reap();
    const auto info = ReadProcessInfo(pid);
    // Three signs of an end: we reaped it, its /proc entry is gone, or it is a zombie that another
    // parent has yet to reap.
    if (m_exits.contains(pid) || !info || info->state == 'Z') return true;
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
}

std::vector<pid_t> StartedProcesses::Running(const fs::path& executable) {
  Reap();
  std::error_code error;
  const fs::path wanted = fs::weakly_canonical(executable, error);
  std::vector<pid_t> pids;
  for (const ProcessInfo& info : Descendants(m_guard)) {
    std::error_code linkError;
    const fs::path exe = fs::read_symlink("/proc/" + std::to_string(info.pid) + "/exe", linkError);
    if (info.state != 'Z' && !linkError && exe == wanted) {
      pids.push_back(info.pid);
      // Tells the guard about groups that Start did not create; without this it could not end them
      // after the test's death.
      Track(getpgid(info.pid));  // a group of its own, when the practice site started it
    }
  }
  return pids;
}

std::optional<pid_t> StartedProcesses::WaitForRunning(const fs::path& executable,
                                                      std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const std::vector<pid_t> pids = Running(executable);
    if (!pids.empty()) return pids.back();
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(50ms);
  }
}

void StartedProcesses::EndAll(std::chrono::milliseconds grace) {
  // The groups come first, then each descendant by pid, which reaches those in groups we never
  // noted. The tree is read anew for each signal, so SIGKILL also covers processes started during
  // the grace period.
  const auto signalAll = [this](int signal) {
    for (const pid_t group : m_groups) kill(-group, signal);
    for (const ProcessInfo& info : Descendants(m_guard)) kill(info.pid, signal);
  };
  const auto waitUntilGone = [this](std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
      Reap();
      // m_guard is read afresh on each round, since Reap may just have reset it.
      if (!AnyDescendantAlive(m_guard) || std::chrono::steady_clock::now() > deadline) return;
      std::this_thread::sleep_for(50ms);
    }
  };
  signalAll(SIGTERM);
  waitUntilGone(grace);
  signalAll(SIGKILL);
  waitUntilGone(5s);
}

}  // namespace kestrim::e2e
