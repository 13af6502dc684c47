#pragma once
// An advisory lock on a file in the data folder, held for the life of the object: one
// process per data folder. Only the lock counts, and the kernel lets go of it when the process
// ends, however it ends. The holder writes one line into the file that says who it is
// ("the headless bidder (process 4242) of the systemd user service kestrim-bidder.service"),
// so that a process that finds the lock taken can tell the user which one runs; the line of a
// process that has ended means nothing, since the lock is free then.

#include <chrono>
#include <filesystem>
#include <string>

#include "common/atomic_replace.h"
#include "platform/pc_clock.h"

namespace kestrim {

class FolderLock {
 public:
  enum class State {
    Held,           // this process holds the lock
    HeldByAnother,  // another process held it for the whole wait
    Unavailable,    // the lock file cannot be opened or locked (read-only folder, say)
  };

  // Takes the lock on `file`, created when absent. While another process holds it, tries
  // again every 100 ms of `clock` until `wait` has passed. The descriptor is not inherited by
  // programs this process starts, so a started program never holds the lock by accident.
  // Once held, the file's text is replaced by `holder` (nothing when it is empty).
  static FolderLock Acquire(const std::filesystem::path& file, std::chrono::milliseconds wait,
                            PcClock& clock, const std::string& holder = {});
  // Whether a process holds the lock on `file` now (tried and let go at once; a missing
  // file is not held).
  static bool IsHeld(const std::filesystem::path& file);
  // What the holder wrote into `file` (at most 512 bytes, up to the first line break);
  // empty when nothing or no file.
  static std::string Holder(const std::filesystem::path& file);

  State GetState() const { return m_state; }

 private:
  FolderLock(State state, UniqueFd fd) : m_state(state), m_fd(std::move(fd)) {}

  State m_state;
  UniqueFd m_fd;
};

}  // namespace kestrim
