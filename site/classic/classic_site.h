#pragma once
// ClassicSite: the classic pages behind AuctionSite, the protocol of a folder without a
// connected eBay account. Items are looked up on their item pages (ItemLookup, item_lookup.h),
// bids go through the sign-in, bid form and confirmation pages with the user ID and password of
// wor.txt (ClassicBidProtocol), and the checks beside the bids read the item page and sign in as
// the bid does (ClassicSiteChecks), on web clients of their own. A user ID and password are
// checked with one request to the item host's welcome page (RunSignInCheck, sign_in_check.h);
// the stored ones are those of wor.txt.

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/net/web_client.h"
#include "site/auction_site.h"
#include "site/classic/classic_bid_protocol.h"

namespace kestrim::site {

class ClassicSite final : public AuctionSite {
 public:
  // `retry` is the program's one network retry: one repeat in a run, a second failure ends the
  // program. `checks` makes the checks beside the bids; empty: ClassicSiteChecks on web clients
  // of the bidder made from `settings`. Every reference must outlive the site.
  ClassicSite(WebClient& web, const Settings& settings, const DataFolder& folder, PcClock& pc,
              NetworkRetry& retry, SiteChecksFactory checks = {});

  SiteProtocolKind Kind() const override { return SiteProtocolKind::Classic; }
  ItemLookupResult LookUpItem(const ItemLookupRequest& request) override;
  std::string LookupProblem() override { return ""; }
  PairVerdict CheckUserIdAndPassword(const std::string& userId,
                                     const std::string& password) override;
  // wor.txt: not stored when absent; a damaged, unreadable or irregular one is the problem; one
  // that was open to others is made the user's only, and that is the notice.
  SignInDetailsTest TestSignInDetails() override;
  std::string RequestSteps() const override { return m_bids.RequestSteps(); }
  std::string LoadCredentials() override { return m_bids.LoadCredentials(); }
  std::string CheckCredentials() override { return m_bids.CheckCredentials(); }
  bool HasAuction(const std::string& /*item*/) const override { return true; }
  std::string PrepareBid(PcClock::TimePoint /*fireAt*/) override { return ""; }
  std::vector<std::string> ConnectionUrls() const override { return m_bids.ConnectionUrls(); }
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder) override {
    return m_bids.PlaceBid(itemNumber, maxBid, budgetEnd, recorder);
  }
  // The stored pair of the latest load. An absent wor.txt reads as two empty texts: nothing to
  // sign in with, nor was anything refused.
  CheckAccount CheckAccountNow() const override;
  SiteChecksFactory ChecksFactory() const override;

 private:
  WebClient& m_web;
  const Settings& m_settings;
  const DataFolder& m_folder;
  PcClock& m_pc;
  NetworkRetry& m_retry;
  bidder::ClassicBidProtocol m_bids;
  SiteChecksFactory m_checks;
};

}  // namespace kestrim::site
