#include "single_bidder.h"

#include <systemd/sd-login.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

#include "common/data_file_open.h"

namespace kestrim::bidder {

namespace {
// The unit this process runs in, when the service manager started it as a service (it sets
// INVOCATION_ID for a unit's processes); empty otherwise.
std::string ServiceUnit(bool& userService) {
  if (std::getenv("INVOCATION_ID") == nullptr) return {};
  char* unit = nullptr;
  // The user unit is asked for first: a process of a user service also lies inside a system unit,
  // its user manager's, so the second call would name that one instead.
  userService = sd_pid_get_user_unit(0, &unit) >= 0;
  if (!userService && sd_pid_get_unit(0, &unit) < 0) return {};
  const std::unique_ptr<char, decltype(&std::free)> owned(unit, &std::free);
  return unit != nullptr ? std::string(unit) : std::string{};
}
}  // namespace

std::string BidderHolderText(bool headless) {
  std::string text = headless ? "the headless bidder" : "the bidder window";
  text += " (process " + std::to_string(::getpid()) + ")";
  bool userService = false;
  const std::string unit = ServiceUnit(userService);
  if (!unit.empty()) {
    text += std::string(" of the systemd ") + (userService ? "user " : "") + "unit " + unit;
  }
  return text;
}

std::string BidderRunningMessage(const std::string& holder) {
  if (holder.empty()) return kBidderRunningMessage;
  return std::string(kBidderRunningMessage) + "\nRunning: " + holder;
}

FolderLock ClaimBidderFolder(const DataFolder& folder, ui::WindowBackend& windows, PcClock& clock,
                             const std::string& holder) {
  const std::filesystem::path file = folder.File(kBidderLockFileName);
  FolderLock lock = FolderLock::Acquire(file, kBidderLockWait, clock, holder);
  if (lock.GetState() == FolderLock::State::HeldByAnother) {
    windows.MessageBox(BidderRunningMessage(FolderLock::Holder(file)),
                       ui::kMbOk | ui::kMbIconExclamation);
  }
  // Without the lock the bidder still runs, as in a read-only folder; a name that is there but
  // is no lock file is worth telling, since nothing then keeps a second bidder out.
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(file, error);
  if (lock.GetState() == FolderLock::State::Unavailable && !error &&
      std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    windows.MessageBox(NotRegularFileMessage(kBidderLockFileName),
                       ui::kMbOk | ui::kMbIconExclamation);
  }
  return lock;
}

}  // namespace kestrim::bidder
