#pragma once
// kestrim-bids and the bid list's lock: the engines wait on it without a word for as long as
// another program holds it, which from a terminal or a script looks like a hang. Before a
// command touches the list, its lock is tried here without blocking: after kTellAfter the user
// is told that another program holds it, and after kGiveUpAfter the command gives up (exit
// status 3). A reading command keeps the shared lock it got for its whole run; a writing one
// lets its probe go (the engine takes the lock itself, at once unless another program took it
// in between).

#include <chrono>
#include <filesystem>
#include <functional>

#include "common/atomic_replace.h"
#include "platform/pc_clock.h"

namespace kestrim::bids {

inline constexpr std::chrono::milliseconds kTellAfter{1000};
inline constexpr std::chrono::milliseconds kGiveUpAfter{10000};

struct ListLockWait {
  bool gaveUp = false;  // another program held the lock for the whole wait
  UniqueFd held;        // the lock, when `keep` asked for it (and the file was there)
};

// Tries flock(`operation`) on `file` (no file, or one that is not a regular file: nothing to
// wait for) every 20 ms; calls `tell` once when it has waited `tellAfter`. The wait is measured
// on `clock`'s boot clock and sleeps through it.
ListLockWait WaitForListLock(PcClock& clock, const std::filesystem::path& file, int operation,
                             bool keep, const std::function<void()>& tell,
                             std::chrono::milliseconds tellAfter = kTellAfter,
                             std::chrono::milliseconds giveUpAfter = kGiveUpAfter);

}  // namespace kestrim::bids
