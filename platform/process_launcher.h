#pragma once
// Starting a sibling program of the suite: a plain launch of its file, looked for in the
// starting program's own folder and then in its data folder. No shell, no waiting; the result
// is ignored by the callers. The new process starts in the starter's data folder as its current
// directory, which makes that folder its own.
// Also running a command the user named (CommandRunner): no shell, a time limit.

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace kestrim {

enum class Program { Menu, Bidder, BidEntry, Password, Connect };

// "kestrim-bidder" ...
const char* ExecutableName(Program program);
// "KESTRIM BIDDER" ..., the application name: window title of message boxes, HTTP agent name.
const char* ApplicationName(Program program);

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;
  // Returns whether a process was started; callers of the suite ignore it.
  virtual bool Start(Program program) = 0;
  // Opens an https:// address in the desktop's web browser (xdg-open, from an argument list).
  // Returns whether the opener was started; the default opens nothing.
  virtual bool OpenWebAddress(const std::string& /*address*/) { return false; }
};

class SpawnLauncher final : public ProcessLauncher {
 public:
  // `dataFolder` is the starter's data folder; `ownFolder` is where the running executable
  // lies, empty for "ask /proc/self/exe".
  explicit SpawnLauncher(std::filesystem::path dataFolder, std::string ownFolder = {});
  bool Start(Program program) override;
  bool OpenWebAddress(const std::string& address) override;
  // The file that Start would launch, or empty when there is none.
  std::string Resolve(Program program) const;

 private:
  std::filesystem::path m_dataFolder;
  std::string m_ownFolder;
};

// How a command run with a time limit ended.
struct CommandResult {
  enum class Ending {
    Exited,      // `status` is its exit status
    Signalled,   // `status` is the signal that ended it
    TimedOut,    // it ran past the limit and was ended (SIGTERM, then SIGKILL)
    NotStarted,  // `error` says why
    Unknown,     // it ended, but its status was taken by automatic reaping (SIGCHLD ignored)
  };
  Ending ending = Ending::NotStarted;
  int status = 0;
  std::string error;

  bool Succeeded() const { return ending == Ending::Exited && status == 0; }
  // "exit status 3", "ended by signal 9", "ran longer than 30 s", "not started: ...".
  std::string Describe(std::chrono::milliseconds limit) const;
};

// Runs a program with arguments and added environment variables, and waits for it up to a
// limit. Never through a shell: argv[0] is the program's path and every argument reaches it as
// it is. Standard input is /dev/null; its standard output goes to this program's standard
// error, so it cannot mix into this program's own output. It runs in a process group of its
// own, which is ended whole when it runs past the limit.
class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // `environment` holds "NAME=value" entries added to this process's environment (replacing
  // the same names). Blocks the calling thread for at most `limit` and a few seconds.
  virtual CommandResult Run(const std::vector<std::string>& argv,
                            const std::vector<std::string>& environment,
                            std::chrono::milliseconds limit) = 0;
};

class SpawnCommandRunner final : public CommandRunner {
 public:
  // Commands run with `startIn` (the program's data folder) as their working directory; empty:
  // this process's.
  explicit SpawnCommandRunner(std::filesystem::path startIn = {}) : m_startIn(std::move(startIn)) {}
  CommandResult Run(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds limit) override;

 private:
  std::filesystem::path m_startIn;
};

}  // namespace kestrim
