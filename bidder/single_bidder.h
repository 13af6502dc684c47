#pragma once
// One bidder per data folder: two would both bid on the same rows and rewrite bid.txt.

#include <chrono>
#include <string>

#include "common/data_folder.h"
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

// Who this bidder is, for the lock file: the window or the headless bidder, its process id,
// and the systemd unit it runs as, when a service manager started it:
//   "the headless bidder (process 4242) of the systemd user service kestrim-bidder.service"
std::string BidderHolderText(bool headless);

// What the user is told when another bidder holds the folder: kBidderRunningMessage, then on
// a line of its own who holds it, when the holder said.
std::string BidderRunningMessage(const std::string& holder);

// Takes the folder's bidder lock, to be held for the life of the process, and writes `holder`
// into the lock file. When another bidder keeps it, says so (and which one) in a message box;
// the caller then ends without touching anything. A folder where no lock file can be made
// (read-only) does not stop the bidder.
FolderLock ClaimBidderFolder(const DataFolder& folder, ui::WindowBackend& windows, PcClock& clock,
                             const std::string& holder = {});

}  // namespace kestrim::bidder
