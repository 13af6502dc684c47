#pragma once
// AuctionSite: everything the programs ask of the auction site, the one interface a protocol
// implements. The data folder's protocol (common/site_protocol.h) picks the implementation once,
// when a program starts (MakeAuctionSite, site/folder_site.h):
//
//   site/classic/  ClassicSite  the site's pages: item page, sign-in, bid form, confirmation
//   site/rest/     RestSite     eBay's REST APIs (Browse, Offer, OAuth) of the connected account
//
// and TestItemSite (site/test_item_site.h) wraps it, so the test item (kTestItemNumber) is
// answered as the site's practice item by every program without a word sent. The bid entry and
// kestrim-bids look items up; the bidder loads and checks the credentials, prepares and places
// its bids and makes the checks beside them; KESTRIM PW and kestrim-bids check a user ID and
// password before they store them; the launcher tests the folder's sign-in details before it
// starts a program that uses them. Each program's engine speaks only to this.
//
// A third protocol is a folder beside classic/ and rest/ with a class that implements this, and
// a case in MakeAuctionSite.

#include <chrono>
#include <string>
#include <vector>

#include "common/money_text.h"
#include "common/site_protocol.h"
#include "platform/pc_clock.h"
#include "site/item_lookup_result.h"
#include "site/sign_in_details.h"
#include "site/site_checks.h"

namespace kestrim {

class AuctionSite {
 public:
  virtual ~AuctionSite() = default;
  virtual SiteProtocolKind Kind() const = 0;

  // ---- Items (the bid entry, kestrim-bids; their one thread) ----
  // One row checked against the site: a blank row, a malformed item number or a zero bid is
  // answered without traffic. A failure of the network goes to the program's network retry,
  // which ends the program at the second (then nothing returns).
  virtual ItemLookupResult LookUpItem(const ItemLookupRequest& request) = 0;
  // Why items cannot be looked up at all (a REST account to connect again); "" when they can.
  virtual std::string LookupProblem() = 0;

  // ---- Sign-in details (KESTRIM PW, kestrim-bids, the launcher; their one thread) ----
  // Whether the site takes `userId` with `password`, asked before they are stored. A failure of
  // the network goes to the program's network retry, which ends the program at the second (then
  // nothing returns).
  virtual PairVerdict CheckUserIdAndPassword(const std::string& userId,
                                             const std::string& password) = 0;
  // Whether the folder holds sign-in details a program can use; reads them, and nothing is sent.
  virtual SignInDetailsTest TestSignInDetails() = 0;

  // ---- Bids (the bidder's scheduler, on the window's thread) ----
  // The letters of the placement's requests, in the order they go out, by which the recorder
  // is told of them: "ABCD" for the classic pages, "PR" for REST (placement, result).
  virtual std::string RequestSteps() const = 0;
  // At each load of the bid list, long before any bid: reads what the protocol signs in with.
  // "" when there is nothing to tell, else the status line's words (a damaged password file;
  // an account to connect again).
  virtual std::string LoadCredentials() = 0;
  // Right before a bid: "" when the credentials can be used, else the status line's words.
  // Nothing is sent when they cannot.
  virtual std::string CheckCredentials() = 0;
  // Whether `item` is an auction the site holds: false for the test item, which has no auction
  // to prepare for, to check ahead of its bid or to read the result of.
  virtual bool HasAuction(const std::string& item) const = 0;
  // Off the bid's path, ahead of the fire instant (about a minute before): whatever the
  // placement will need, such as a fresh access token valid past `fireAt` (UTC). "" when
  // ready, else the status line's words. The placement itself never does this work.
  virtual std::string PrepareBid(PcClock::TimePoint fireAt) = 0;
  // The roots of the places the placement connects to, opened ahead of the bid.
  virtual std::vector<std::string> ConnectionUrls() const = 0;
  // At the fire instant: places the bid and reads its outcome, all by `budgetEnd`.
  virtual SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid,
                                  BootInstant budgetEnd, SiteRequestRecorder* recorder) = 0;

  // ---- Checks beside the bids (made on the window's thread, run on their own) ----
  // What a check reads and signs in as now, after the latest LoadCredentials.
  virtual CheckAccount CheckAccountNow() const = 0;
  // Makes the checks of each check; asked once, by the bidder's checks.
  virtual SiteChecksFactory ChecksFactory() const = 0;
};

// Hands every call to another site; a wrapper overrides what it changes.
class ForwardingSite : public AuctionSite {
 public:
  explicit ForwardingSite(AuctionSite& inner) : m_inner(inner) {}
  SiteProtocolKind Kind() const override { return m_inner.Kind(); }
  ItemLookupResult LookUpItem(const ItemLookupRequest& request) override {
    return m_inner.LookUpItem(request);
  }
  std::string LookupProblem() override { return m_inner.LookupProblem(); }
  PairVerdict CheckUserIdAndPassword(const std::string& userId,
                                     const std::string& password) override {
    return m_inner.CheckUserIdAndPassword(userId, password);
  }
  SignInDetailsTest TestSignInDetails() override { return m_inner.TestSignInDetails(); }
  std::string RequestSteps() const override { return m_inner.RequestSteps(); }
  std::string LoadCredentials() override { return m_inner.LoadCredentials(); }
  std::string CheckCredentials() override { return m_inner.CheckCredentials(); }
  bool HasAuction(const std::string& item) const override { return m_inner.HasAuction(item); }
  std::string PrepareBid(PcClock::TimePoint fireAt) override { return m_inner.PrepareBid(fireAt); }
  std::vector<std::string> ConnectionUrls() const override { return m_inner.ConnectionUrls(); }
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder) override {
    return m_inner.PlaceBid(itemNumber, maxBid, budgetEnd, recorder);
  }
  CheckAccount CheckAccountNow() const override { return m_inner.CheckAccountNow(); }
  SiteChecksFactory ChecksFactory() const override { return m_inner.ChecksFactory(); }

 protected:
  AuctionSite& Inner() const { return m_inner; }

 private:
  AuctionSite& m_inner;
};

}  // namespace kestrim
