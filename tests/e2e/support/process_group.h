#pragma once
// The processes one end-to-end test starts, and every process those start in turn.
//
//   ProcessGroups processes;
//   const pid_t menu = processes.Start({menuPath}, folder, siteVariables, folder / "menu.out");
//   ... the launcher hands over to kestrim-pw, which we never started ourselves ...
//   const auto running = processes.Running(passwordPath);   // found all the same
//   processes.EndAll();                                       // also done by the destructor
//
// Each started process leads a process group of its own, which the programs it starts inherit
// (the suite starts its programs without a new group). The test process is made a child
// subreaper, so a program whose starter has already ended becomes our child: we can wait for it
// and reap it, and a test runner that ends the test's process tree reaches it too. A process we
// started ourselves also gets SIGKILL when the test process dies.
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

class ProcessGroups {
 public:
  ProcessGroups();
  ~ProcessGroups();
  ProcessGroups(const ProcessGroups&) = delete;
  ProcessGroups& operator=(const ProcessGroups&) = delete;

  // Starts `argv` (argv[0] a path) in `folder` with this process's environment, less any proxy
  // variable, plus `variables`; standard input from /dev/null, standard output and error
  // appended to `outputFile`. Throws std::runtime_error when the process cannot be created; an
  // executable that cannot be run ends the child with status 127.
  pid_t Start(const std::vector<std::string>& argv, const std::filesystem::path& folder,
              const std::map<std::string, std::string>& variables,
              const std::filesystem::path& outputFile);

  // The exit status of a process of our groups once it has ended (128 + signal number when a
  // signal ended it), or nothing while it runs. Known only for the processes that end as our
  // children: those we started, and those whose starter ended before them.
  std::optional<int> ExitStatus(pid_t pid);
  std::optional<int> WaitForExit(pid_t pid, std::chrono::milliseconds timeout);
  // Waits up to `timeout` for any process to end, whoever's child it is; returns whether it did.
  bool WaitForEnd(pid_t pid, std::chrono::milliseconds timeout);

  // The living processes of our groups whose executable is `executable`, oldest first.
  std::vector<pid_t> Running(const std::filesystem::path& executable);
  // Waits up to `timeout` for a process of `executable` to run; returns the newest one.
  std::optional<pid_t> WaitForRunning(const std::filesystem::path& executable,
                                      std::chrono::milliseconds timeout);

  // SIGTERM to every group, SIGKILL to what is left after `grace`, then reaps everything.
  void EndAll(std::chrono::milliseconds grace = std::chrono::seconds(5));

 private:
  void Reap();
  bool AnyAlive() const;

  std::vector<pid_t> m_groups;
  std::map<pid_t, int> m_exits;
};

}  // namespace kestrim::e2e
