#include "site/classic/site_checks.h"

#include "common/web_client_factory.h"
#include "platform/net/web_deadline.h"
#include "site/classic/item_page.h"
#include "site/classic/place_bid_markers.h"
#include "site/classic/place_bid_requests.h"

namespace kestrim::bidder {
AuctionState ClassicSiteChecks::ReadAuction(const std::string& item, BootInstant deadline,
                                            const std::stop_token& stop) {
  AuctionState state;
  const std::unique_ptr<WebAnswer> answer =
      m_web->OpenUrlBefore(ItemViewUrl(m_settings, item), SteadyDeadline(m_clock, deadline));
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
  state.sale = WinnerIs(final.winner, m_account.userId);
  return state;
}

SignInAnswer ClassicSiteChecks::CheckSignIn(BootInstant deadline, const std::stop_token& stop) {
  const std::unique_ptr<WebAnswer> answer =
      m_web->OpenUrlBefore(SignInUrl(m_settings, m_account.userId, m_account.password),
                           SteadyDeadline(m_clock, deadline));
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

SiteChecksFactory ClassicSiteChecksFactory(const Settings& settings, PcClock& clock) {
  return [settings, &clock](const CheckAccount& account) -> std::unique_ptr<SiteChecks> {
    return std::make_unique<ClassicSiteChecks>(MakeWebClient(Program::Bidder, settings, true),
                                               settings, account, clock);
  };
}

}  // namespace kestrim::bidder
