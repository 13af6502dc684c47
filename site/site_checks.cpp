#include "site/site_checks.h"

namespace kestrim {

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<BootInstant> WithRoom(std::optional<BootInstant> next, BootInstant now,
                                    std::optional<BootInstant> nextFire) {
  // A fire instant already due is being handled by the pass that fires it.
  if (!next || !nextFire || *nextFire <= now) return next;
  if (*nextFire - std::max(*next, now) < kCheckRoom) return *nextFire + kCheckPoll;
  return next;
}

AuctionState::Sale WinnerIs(const std::string& winner, const std::string& userId) {
  if (userId.empty()) return AuctionState::Sale::ToUnknown;
  // A page may mask the winner as the site masks bidders ("b***r"): one that cannot be ours is
  // someone else's; one that may be ours tells nothing.
  if (winner.find("***") != std::string::npos) {
    const bool mayBeUs = Lower(winner.front()) == Lower(userId.front()) &&
                         Lower(winner.back()) == Lower(userId.back());
    return mayBeUs ? AuctionState::Sale::ToUnknown : AuctionState::Sale::ToOther;
  }
  return SameUserId(winner, userId) ? AuctionState::Sale::ToUs : AuctionState::Sale::ToOther;
}

bool SameUserId(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

}  // namespace kestrim
