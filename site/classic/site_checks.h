#pragma once
// The checks beside the bids on the classic pages: the item page (site/classic/item_page.h) and
// the bid's sign-in request (place_bid_requests.h, judged by place_bid_markers.h).

#include <memory>
#include <string>

#include "common/settings.h"
#include "platform/net/web_client.h"
#include "site/site_checks.h"

namespace kestrim::bidder {

// The stored pair comes with the checks: the user ID tells a win from a loss ("": not known),
// the pair signs in.
class ClassicSiteChecks final : public SiteChecks {
 public:
  // `clock` is the one the deadlines are on; it must outlive the checks.
  ClassicSiteChecks(std::unique_ptr<WebClient> web, Settings settings, CheckAccount account,
                    PcClock& clock)
      : m_web(std::move(web)),
        m_settings(std::move(settings)),
        m_account(std::move(account)),
        m_clock(clock) {}
  AuctionState ReadAuction(const std::string& item, BootInstant deadline,
                           const std::stop_token& stop) override;
  SignInAnswer CheckSignIn(BootInstant deadline, const std::stop_token& stop) override;

 private:
  std::unique_ptr<WebClient> m_web;
  Settings m_settings;
  CheckAccount m_account;
  PcClock& m_clock;
};

// ClassicSiteChecks, each on a new web client of the bidder with state of its own; `clock` must
// outlive every check, abandoned ones included.
SiteChecksFactory ClassicSiteChecksFactory(const Settings& settings, PcClock& clock);

}  // namespace kestrim::bidder
