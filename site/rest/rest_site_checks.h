#pragma once
// The checks beside the bids of a REST data folder, through eBay's published APIs with the
// connected account:
//
//   how an auction stands   GET https://API/buy/offer/v1_beta/bidding/v1%7CN%7C0 (user token)
//                           {"auctionStatus":"ENDED","auctionEndDate":"2026-07-01T19:03:00.000Z",
//                            "highBidder":true,"currentPrice":{"value":"1212.50",..},..}
//                           and, when the user has not bid on it (404), the item itself:
//                           GET https://API/buy/browse/v1/item/get_item_by_legacy_id
//                               ?legacy_item_id=N (application token)
//                           {"itemEndDate":"..","buyingOptions":["AUCTION"],"bidCount":3,
//                            "currentBidPrice":{"value":"12.50",..},..}
//   whether the consent     a refresh of the user's access token (POST .../oauth2/token,
//   still holds             grant_type=refresh_token): invalid_grant is a refusal
//
// The user is known by the token, so the stored user ID plays no part. Each instance reads the
// folder's credentials once, when the factory makes it, and keeps the tokens it gets for its
// own check only; no token request of a check is ever made on a bid's path.

#include <filesystem>
#include <memory>

#include "rest/rest_credentials.h"
#include "site/site_checks.h"

namespace kestrim::bidder {

class RestSiteChecks final : public SiteChecks {
 public:
  // `clock` gives UTC for the token lifetimes and for an item's end seen through Browse; it
  // must outlive the instance (which may run on after its check was abandoned).
  RestSiteChecks(std::unique_ptr<WebClient> web, rest::RestCredentials credentials, PcClock& clock);
  ~RestSiteChecks() override;
  RestSiteChecks(const RestSiteChecks&) = delete;
  RestSiteChecks& operator=(const RestSiteChecks&) = delete;

  // Phase::Live or Ended with the end in site time. An ended auction the user bid on is won
  // (Sale::ToUs) when eBay names the user the high bidder, else lost (ToOther), unless the
  // reserve was not met (None); one the user never bid on is lost when it had bids, else
  // None. Phase::Unknown when the credentials cannot be used or an answer cannot be read.
  AuctionState ReadAuction(const std::string& item, BootInstant deadline,
                           const std::stop_token& stop) override;
  // Refused when eBay refuses the refresh token (invalid_grant) or the folder asks for the
  // account to be connected again; Accepted otherwise (a token came, or eBay said neither).
  SignInAnswer CheckSignIn(BootInstant deadline, const std::stop_token& stop) override;

 private:
  struct Parts;
  std::unique_ptr<Parts> m_parts;
};

// RestSiteChecks of `folder`, each on a new web client of the bidder with state of its own,
// with the account and secrets read anew for each check (a reconnected account counts at once).
SiteChecksFactory RestSiteChecksFactory(const Settings& settings, std::filesystem::path folder,
                                        PcClock& clock);

// "1,212.50" from an API amount's value ("1212.50", "7", "7.5"); "" for anything else.
std::string PriceText(const std::string& value);

}  // namespace kestrim::bidder
