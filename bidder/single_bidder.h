#pragma once
// One bidder per data folder: two would both bid on the same rows and rewrite bid.txt.

#include <chrono>

#include "common/folder_lock.h"
#include "platform/dialog/window_backend.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

inline constexpr const char* kBidderLockFileName = "bidder.lock";
inline constexpr const char* kBidderRunningMessage =
    "KESTRIM BIDDER IS ALREADY RUNNING IN THIS FOLDER";
// A bidder is often started by one that is still ending (the restart offer, MENU then BIDDER),
// so every bidder waits this long for the other to let go before it gives up.
inline constexpr std::chrono::seconds kBidderLockWait{5};

// Takes the folder's bidder lock, to be held for the life of the process. When another bidder
// keeps it, says so in a message box; the caller then ends without touching anything. A folder
// where no lock file can be made (read-only) does not stop the bidder.
FolderLock ClaimBidderFolder(ui::WindowBackend& windows, PcClock& clock);

}  // namespace kestrim::bidder
