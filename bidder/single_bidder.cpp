#include "single_bidder.h"

namespace kestrim::bidder {

FolderLock ClaimBidderFolder(ui::WindowBackend& windows, PcClock& clock) {
  FolderLock lock = FolderLock::Acquire(kBidderLockFileName, kBidderLockWait, clock);
  if (lock.GetState() == FolderLock::State::HeldByAnother) {
    windows.MessageBox(kBidderRunningMessage, ui::kMbOk | ui::kMbIconExclamation);
  }
  return lock;
}

}  // namespace kestrim::bidder
