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
  ClassicSiteChecks(std::unique_ptr<WebClient> web, Settings settings, CheckAccount account)
      : m_web(std::move(web)), m_settings(std::move(settings)), m_account(std::move(account)) {}
  AuctionState ReadAuction(const std::string& item, std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) override;
  SignInAnswer CheckSignIn(std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) override;

 private:
  std::unique_ptr<WebClient> m_web;
  Settings m_settings;
  CheckAccount m_account;
};

// ClassicSiteChecks, each on a new web client of the bidder with state of its own.
SiteChecksFactory ClassicSiteChecksFactory(const Settings& settings);

}  // namespace kestrim::bidder
