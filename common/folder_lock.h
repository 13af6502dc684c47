#pragma once
// An advisory lock on a file in the current directory, held for the life of the object: one
// process per data folder. The lock file ("bidder.lock") holds nothing; only its lock counts,
// and the kernel lets go of it when the process ends, however it ends.

#include <chrono>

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

  // Takes the lock on `fileName`, created when absent. While another process holds it, tries
  // again every 100 ms of `clock` until `wait` has passed. The descriptor is not inherited by
  // programs this process starts, so a started program never holds the lock by accident.
  static FolderLock Acquire(const char* fileName, std::chrono::milliseconds wait, PcClock& clock);

  State GetState() const { return m_state; }

 private:
  FolderLock(State state, UniqueFd fd) : m_state(state), m_fd(std::move(fd)) {}

  State m_state;
  UniqueFd m_fd;
};

}  // namespace kestrim
