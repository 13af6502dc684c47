#pragma once
// What the bidder asks the auction site beside its bids: how an auction stands (ahead of the
// bid, and after the end for its result) and whether the stored user ID and password still
// sign in. One protocol per implementation; ClassicSiteChecks asks the classic pages,
// RestSiteChecks (bidder/rest_site_checks.h) eBay's REST APIs.
//
// Each instance has a web client of its own, made for it: its own cookie store, connections
// and TLS sessions, which no placement sees, and no request of a placement is ever sent
// through it. One check thread uses it at a time (bidder/check_thread.h).

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>

#include "common/settings.h"
#include "platform/date_time.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

// When a check may run. A check starts only while the next bid's fire instant is at least
// kCheckRoom away; its requests end kCheckMargin before that instant at the latest, and
// within kCheckTimeLimit in any case. While one runs, the window looks for its answer every
// kCheckPoll.
inline constexpr std::chrono::seconds kCheckRoom{20};
inline constexpr std::chrono::seconds kCheckMargin{3};
inline constexpr std::chrono::seconds kCheckTimeLimit{20};
inline constexpr std::chrono::milliseconds kCheckPoll{250};

// `next`, or just after `nextFire` when `next` falls within kCheckRoom of it (a check does
// nothing there).
std::optional<BootInstant> WithRoom(std::optional<BootInstant> next, BootInstant now,
                                    std::optional<BootInstant> nextFire);

struct AuctionState {
  enum class Phase {
    Unknown,    // the answer was no item page we can read
    NotListed,  // the site does not know the item
    Live,       // bidding is open
    Ended,      // bidding has closed
  };
  enum class Sale {
    None,       // nobody won (no bid, or the seller ended the listing early)
    ToUs,       // the stored user won
    ToOther,    // someone else won
    ToUnknown,  // someone won, and no stored user ID to compare
  };
  Phase phase = Phase::Unknown;
  std::optional<DateTime> end;  // site time, when the site gave it
  bool endedEarly = false;
  Sale sale = Sale::None;
  std::string price;  // the final price, "1,212.50", when it sold
};

enum class SignInAnswer { Accepted, Refused };

class SiteChecks {
 public:
  virtual ~SiteChecks() = default;
  // One read of the auction as the site shows it now. `userId` tells a win from a loss ("":
  // not known). Ends by `deadline` on the steady clock, or soon after `stop` is asked (then
  // Phase::Unknown). Throws InternetError when the site cannot be reached.
  virtual AuctionState ReadAuction(const std::string& item, const std::string& userId,
                                   std::chrono::steady_clock::time_point deadline,
                                   const std::stop_token& stop) = 0;
  // One sign-in with the stored pair, as the bid's own sign-in. An answer that says neither
  // counts as accepted, as for the bid. Throws InternetError.
  virtual SignInAnswer CheckSignIn(const std::string& userId, const std::string& password,
                                   std::chrono::steady_clock::time_point deadline,
                                   const std::stop_token& stop) = 0;
};

// Makes the checks of one check, each time anew (so each check has a cookie store of its own).
using SiteChecksFactory = std::function<std::unique_ptr<SiteChecks>()>;

// The classic pages: the item page (common/item_page.h) and the bid's sign-in request
// (bidder/place_bid_requests.h, judged by bidder/place_bid_markers.h).
class ClassicSiteChecks final : public SiteChecks {
 public:
  ClassicSiteChecks(std::unique_ptr<WebClient> web, Settings settings)
      : m_web(std::move(web)), m_settings(std::move(settings)) {}
  AuctionState ReadAuction(const std::string& item, const std::string& userId,
                           std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) override;
  SignInAnswer CheckSignIn(const std::string& userId, const std::string& password,
                           std::chrono::steady_clock::time_point deadline,
                           const std::stop_token& stop) override;

 private:
  std::unique_ptr<WebClient> m_web;
  Settings m_settings;
};

// ClassicSiteChecks, each on a new web client of the bidder with state of its own.
SiteChecksFactory ClassicSiteChecksFactory(const Settings& settings);

// ASCII letters compared without case, as the site compares user IDs.
bool SameUserId(const std::string& a, const std::string& b);
// Who won, by the winner a page names (not empty) and the stored user ID ("": not known).
AuctionState::Sale WinnerIs(const std::string& winner, const std::string& userId);

}  // namespace kestrim::bidder
