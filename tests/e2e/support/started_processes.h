#pragma once
// The processes one end-to-end test starts, and every process those start in turn.
//
//   StartedProcesses processes;
//   const pid_t menu = processes.Start({menuPath}, folder, siteVariables, folder / "menu.out");
//   ... the launcher hands over to kestrim-pw, which we never started ourselves ...
//   const auto running = processes.Running(passwordPath);   // found all the same
//   processes.EndAll();                                       // also done by the destructor
//
// The test process is made a child subreaper: a program whose starter has already ended (the
// suite's programs hand over to one another) becomes our child, so every process a test caused
// stays among our descendants, where it is found, waited for and ended, and where a test
// runner that ends the test's process tree reaches it. Each process we start leads a process
// group of its own, which the programs it starts inherit.
//
// Should the test process die outright (a signal, Ctrl-C), a guard process that it forks sends
// SIGKILL to every process group the test has started or found, so that no program is left
// running (a bidder counting down keeps a processor busy).
//
// Not thread-safe; one object per test.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace kestrim::e2e {

class StartedProcesses {
 public:
  StartedProcesses();
  ~StartedProcesses();
  StartedProcesses(const StartedProcesses&) = delete;
  StartedProcesses& operator=(const StartedProcesses&) = delete;

  // Starts `argv` (argv[0] a path) in `folder` with this process's environment, less any proxy
  // variable, plus `variables`; standard input from /dev/null, standard output and error
  // appended to `outputFile`. Throws std::runtime_error when the process cannot be created; an
  // executable that cannot be run ends the child with status 127.
  pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& folder,
              const std::map<std::string, std::string>& variables,
              const std::filesystem::path& outputFile);

  // The exit status of a process once it has ended (128 + signal number when a signal ended
  // it), or nothing while it runs. Known only for the processes that end as our children: those
  // we started, and those whose starter ended before them.
  std::optional<int> ExitStatus(pid_t pid);
  std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
  // Waits up to `timeout` for a process to end, whoever's child it is; returns whether it did.
  bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout);

  // Our living descendants whose executable is `executable`, oldest first.
  std::vector<pid_t> Running(const std::filesystem::path& executable);
  // Waits up to `timeout` for a process of `executable` to run; returns the newest one.
  std::optional<pid_t> WaitForRunning(const std::filesystem::path& executable,
                                      std::chrono::milliseconds timeout);

  // SIGTERM to every descendant and every group we know, SIGKILL to what is left after
  // `grace`, then reaps everything.
  void EndAll(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  void Reap();
  // Notes a process group to end, and tells the guard about it.
  void Track(pid_t group);

  pid_t m_guard = -1;
  int m_toGuard = -1;  // the guard ends our groups when this pipe closes
  std::vector<pid_t> m_groups;
  std::map<pid_t, int> m_exits;
};

}  // namespace kestrim::e2e
