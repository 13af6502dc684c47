#pragma once
// What the bidder asks the auction site beside its bids, one session of one check at a time:
// how an auction stands (ahead of the bid, and after the end for its result) and whether the
// folder's sign-in still holds. Each protocol has its own (site/classic/site_checks.h,
// site/rest/rest_site_checks.h), made by the folder's AuctionSite (site/auction_site.h).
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

#include "platform/date_time.h"
#include "platform/pc_clock.h"

namespace kestrim {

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

// What a check reads and signs in as, as the folder's site gives it (AuctionSite::CheckAccountNow):
// the stored pair on the classic pages, when the file could be read; the connected eBay account
// of a REST folder (whose sign-in is a refresh of the user's token, the pair unused).
struct CheckAccount {
  bool usable = false;
  std::string userId;
  std::string password;
  bool connectedAccount = false;
  bool noneStored = false;  // classic pages with no user ID or password stored (no wor.txt)
};

class SiteChecks {
 public:
  virtual ~SiteChecks() = default;
  // One read of the auction as the site shows it now, a win told from a loss by the account the
  // checks were made for. Ends by `deadline` on the boot clock, or soon after `stop` is asked
  // (then Phase::Unknown). Throws InternetError when the site cannot be reached.
  virtual AuctionState ReadAuction(const std::string& item, BootInstant deadline,
                                   const std::stop_token& stop) = 0;
  // One sign-in as that account, as the bid's own sign-in. An answer that says neither counts
  // as accepted, as for the bid. Throws InternetError.
  virtual SignInAnswer CheckSignIn(BootInstant deadline, const std::stop_token& stop) = 0;
};

// Makes the checks of one check for `account`, each time anew (so each check has a cookie store
// of its own). Called on the check's own thread: it owns everything it uses.
using SiteChecksFactory = std::function<std::unique_ptr<SiteChecks>(const CheckAccount& account)>;

// ASCII letters compared without case, as the site compares user IDs.
bool SameUserId(const std::string& a, const std::string& b);
// Who won, by the winner a page names (not empty) and the stored user ID ("": not known).
AuctionState::Sale WinnerIs(const std::string& winner, const std::string& userId);

}  // namespace kestrim
