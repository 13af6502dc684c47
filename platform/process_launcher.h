#pragma once
// Starting a sibling program of the suite: a plain launch of its file, looked for in the
// starting program's own folder and then in the current directory. No shell, no waiting;
// the result is ignored by the callers, and the new process inherits the current directory.

#include <string>
#include <vector>

namespace kestrim {

enum class Program { Menu, Bidder, BidEntry, Password };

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
  // `ownFolder` is where the running executable lies; empty means "ask /proc/self/exe".
  explicit SpawnLauncher(std::string ownFolder = {});
  bool Start(Program program) override;
  bool OpenWebAddress(const std::string& address) override;
  // The file that Start would launch, or empty when there is none.
  std::string Resolve(Program program) const;

 private:
  std::string m_ownFolder;
};

// Records the starts for tests.
class RecordingLauncher final : public ProcessLauncher {
 public:
  bool Start(Program program) override {
    started.push_back(program);
    return true;
  }
  bool OpenWebAddress(const std::string& address) override {
    opened.push_back(address);
    return true;
  }
  std::vector<Program> started;
  std::vector<std::string> opened;
};

}  // namespace kestrim
