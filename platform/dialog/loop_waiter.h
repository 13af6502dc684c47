#pragma once
// What the event loop of a program without a window blocks on between passes: the instant its
// next timer falls due, on the boot clock, a change of a watched file, or a request to end the
// program (SIGTERM, SIGINT, SIGHUP). SystemLoopWaiter is the real one; tests move a
// ManualPcClock instead of waiting.

#include <filesystem>
#include <optional>
#include <string>

#include "platform/pc_clock.h"

namespace kestrim::ui {

class LoopWaiter {
 public:
  enum class Wake {
    Due,        // the boot clock reached the instant asked for
    Changed,    // a watched file may have changed (the caller checks whether it did)
    Terminate,  // the program is asked to end; every later Wait says so at once
  };
  virtual ~LoopWaiter() = default;

  // Blocks until the boot clock reads `due` (returns at once when it has passed; no value: no
  // time limit), a watched file changes, or an end is requested. An end request wins over the
  // others.
  virtual Wake Wait(std::optional<BootInstant> due) = 0;
  // From now on, Wait also returns when `file` (a full path) is created, written or replaced.
  // Watching the same file again changes nothing.
  virtual void WatchFile(const std::filesystem::path& file) = 0;
  // Whether an end was requested.
  virtual bool TerminationRequested() = 0;
};

}  // namespace kestrim::ui
