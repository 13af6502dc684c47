#include "site/classic/site_checks.h"

#include "common/web_client_factory.h"
#include "site/classic/item_page.h"
#include "site/classic/place_bid_markers.h"
#include "site/classic/place_bid_requests.h"

namespace kestrim::bidder {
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

AuctionState ClassicSiteChecks::ReadAuction(const std::string& item, const std::string& userId,
                                            std::chrono::steady_clock::time_point deadline,
                                            const std::stop_token& stop) {
  AuctionState state;
  const std::unique_ptr<WebAnswer> answer =
      m_web->OpenUrlBefore(ItemViewUrl(m_settings, item), deadline);
  bool itemPage = false;
  item_page::FinalState final;
  std::string piece;
  while (answer->ReadPiece(piece)) {
    if (stop.stop_requested()) return AuctionState{};
    if (item_page::IsInvalidItemPage(piece)) {
      state.phase = AuctionState::Phase::NotListed;
      return state;
    }
    if (item_page::ReadTitle(piece)) itemPage = true;
    if (!state.end) {
      if (const auto end = item_page::ReadEndTime(piece)) {
        state.end = DateTime(end->year, end->month, end->day, end->hour, end->minute, end->second);
      }
    }
    item_page::ReadFinalState(piece, final);
  }
  if (!itemPage) return AuctionState{};
  if (!final.ended) {
    state.phase = AuctionState::Phase::Live;
    return state;
  }
  state.phase = AuctionState::Phase::Ended;
  state.endedEarly = final.endedEarly;
  if (final.winner.empty()) return state;
  // A winner without a price is a page we do not read whole: nothing is said of it.
  if (final.price.empty()) return AuctionState{};
  state.price = final.price;
  state.sale = WinnerIs(final.winner, userId);
  return state;
}

SignInAnswer ClassicSiteChecks::CheckSignIn(const std::string& userId, const std::string& password,
                                            std::chrono::steady_clock::time_point deadline,
                                            const std::stop_token& stop) {
  const std::unique_ptr<WebAnswer> answer =
      m_web->OpenUrlBefore(SignInUrl(m_settings, userId, password), deadline);
  std::string piece;
  while (!stop.stop_requested() && answer->ReadPiece(piece)) {
    switch (JudgeSignInPiece(piece)) {
      case SignInVerdict::SignedIn:
        return SignInAnswer::Accepted;
      case SignInVerdict::Refused:
        return SignInAnswer::Refused;
      case SignInVerdict::None:
        break;
    }
  }
  return SignInAnswer::Accepted;
}

SiteChecksFactory ClassicSiteChecksFactory(const Settings& settings) {
  return [settings]() -> std::unique_ptr<SiteChecks> {
    return std::make_unique<ClassicSiteChecks>(MakeWebClient(Program::Bidder, settings, true),
                                               settings);
  };
}

}  // namespace kestrim::bidder
