#pragma once
// RestSite: eBay's REST APIs behind AuctionSite, the protocol of a folder where an eBay account
// has been connected (common/site_protocol.h). Items are looked up through Browse
// (RestItemLookup), with the keyset's application token kept until shortly before it expires;
// bids go through the Offer API with the user's token (RestBidProtocol); the checks beside the
// bids read the bidding and the item and refresh the token (RestSiteChecks). The folder's
// sign-in details are its account file; a user ID and password, which its bids do not use, are
// checked and kept as a classic folder's are.
//
// The lookups' keyset (the account file's client ID and the client secret from the secret store
// it names) is read at the first lookup or LookupProblem, once; a program that only bids never
// reads it. When it cannot be used, LookupProblem says why and every item that gets past the
// number and zero-bid checks is answered ConnectAgain with nothing sent.

#include <memory>
#include <string>

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "rest/browse_item_lookup.h"
#include "rest/oauth_client.h"
#include "site/auction_site.h"
#include "site/rest/rest_bid_protocol.h"
#include "site/rest/rest_item_lookup.h"

namespace kestrim::site {

class RestSite final : public AuctionSite {
 public:
  // `retry` is the program's one network retry, for the lookups. Every reference must outlive
  // the site.
  RestSite(WebClient& web, const Settings& settings, const DataFolder& folder, PcClock& pc,
           NetworkRetry& retry);

  SiteProtocolKind Kind() const override { return SiteProtocolKind::Rest; }
  ItemLookupResult LookUpItem(const ItemLookupRequest& request) override;
  // The damaged account file, a secret store that does not answer, "PLEASE CONNECT YOUR EBAY
  // ACCOUNT AGAIN" for a missing client secret; "" when items can be looked up.
  std::string LookupProblem() override;
  // The classic pages' check (RunSignInCheck) with the same request and answer copy: the pair
  // goes to wor.txt, ready for the folder's bids on the pages once its account is taken away.
  PairVerdict CheckUserIdAndPassword(const std::string& userId,
                                     const std::string& password) override;
  // The account file (rest/rest_account.h) must be there and readable; its secrets are not
  // looked at here: the started program reads them, and says so when the account must be
  // connected again. The problem: rest::kAccountFileDamagedMessage, or "PLEASE CONNECT YOUR
  // EBAY ACCOUNT AGAIN" when the file is gone. Always stored, never a notice.
  SignInDetailsTest TestSignInDetails() override;
  std::string RequestSteps() const override { return m_bids.RequestSteps(); }
  std::string LoadCredentials() override { return m_bids.LoadCredentials(); }
  std::string CheckCredentials() override { return m_bids.CheckCredentials(); }
  bool HasAuction(const std::string& /*item*/) const override { return true; }
  std::string PrepareBid(PcClock::TimePoint fireAt) override { return m_bids.PrepareBid(fireAt); }
  std::vector<std::string> ConnectionUrls() const override { return m_bids.ConnectionUrls(); }
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder) override {
    return m_bids.PlaceBid(itemNumber, maxBid, budgetEnd, recorder);
  }
  // The connected account, whose sign-in is a refresh of the user's token.
  CheckAccount CheckAccountNow() const override {
    return CheckAccount{.usable = true, .connectedAccount = true};
  }
  // Each check reads the folder's account and secrets anew (a reconnected account counts at
  // once) and the site's clock, which must therefore outlive every check: a check abandoned
  // right before a bid may still be ending after the program's window is gone.
  SiteChecksFactory ChecksFactory() const override;

 private:
  // Reads the keyset and makes the Browse lookup, the first time only.
  void ConnectBrowse();

  WebClient& m_web;
  const Settings& m_settings;
  const DataFolder& m_folder;
  PcClock& m_pc;
  NetworkRetry& m_retry;
  rest::RestBidProtocol m_bids;
  bool m_browseRead = false;
  std::string m_accountProblem;
  std::unique_ptr<rest::OAuthClient> m_oauth;
  rest::AppTokenCache m_appTokens;
  std::unique_ptr<rest::BrowseItemLookup> m_browse;
  RestItemLookup m_lookup;
};

}  // namespace kestrim::site
