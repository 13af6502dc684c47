#pragma once
// The check ahead of each bid: about five minutes before its fire instant (the setting
// KESTRIM_PRE_BID_CHECK_SECONDS), the bidder asks the site whether the bid can go: the item
// is still listed and live and ends when the row says, and the stored user ID and password
// still sign in (on a web client and cookie store of the check's own). What it finds wrong is
// told at once, in words that say what to fix and by when (the second the bid is planned for,
// in site time as the bidder's other lines, "BEFORE 12:09:43 SITE TIME"). A row whose fire instant
// is less than kNoCheckWithin away when a load first finds it gets no check, nor does the test
// item; each row is checked once per run.
//
// The check never delays or changes the bid: it starts only while the next fire instant is at
// least kCheckRoom away, its requests end kCheckMargin before it, and one still running at a
// bid is abandoned (CheckThread) and its answer dropped.
// Runs on the window's thread, called by the scheduler's passes.

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bidder/check_thread.h"
#include "common/site_clock.h"
#include "platform/date_time.h"
#include "platform/pc_clock.h"
#include "site/site_checks.h"

namespace kestrim::bidder {

inline constexpr std::chrono::seconds kNoCheckWithin{90};

// One bid the list holds, as a load found it.
struct PlannedBid {
  std::string item;
  DateTime end;  // site time
  BootInstant fireAt;
};

// What a check found.
struct CheckFindings {
  bool reached = true;                  // false: the site could not be reached
  std::optional<AuctionState> auction;  // none: not read
  std::optional<SignInAnswer> signIn;   // none: not asked
  bool connectedAccount = false;        // the sign-in asked was the connected account's
  bool noneStored = false;              // no sign-in was asked: nothing is stored to ask with
};

// Nothing stored to sign in with, in the launcher's words; the time follows.
inline constexpr const char* kNoPasswordStoredTrouble =
    "PLEASE PROVIDE PASSWORD IN KESTRIM PW BEFORE ";

// "12:09:43 SITE TIME": the site second nearest `instant` by `anchor`. A fire instant is the
// start of a site second; mapped through a later reading of the site clock it may fall a hair
// before that second, which rounding down would tell as the second before.
std::string SiteSecondText(const SiteTime& anchor, BootInstant instant);

// What the findings say is wrong about the bid on `item`, whose row ends at `rowEnd` (site
// time), each to be fixed before `byWhen` (SiteSecondText of the fire instant); nothing when
// all is well.
std::vector<std::string> TroubleTexts(const std::string& item, const DateTime& rowEnd,
                                      const std::string& byWhen, const CheckFindings& found);

class PreBidChecks {
 public:
  // `lead`: how long before the fire instant; zero checks nothing.
  PreBidChecks(SiteChecksFactory factory, std::chrono::seconds lead)
      : m_factory(std::move(factory)), m_lead(lead) {}

  // After each load, the bids of the list: each one seen for the first time gets its check
  // planned; checks of bids that left the list are dropped.
  void Plan(const std::vector<PlannedBid>& bids, BootInstant now);
  // Takes a finished check's trouble and starts the next check that is due, unless
  // `nextFire` is less than kCheckRoom away. `clockText` gives a boot instant as the time the
  // messages name (SiteSecondText).
  std::vector<std::string> Pass(BootInstant now, std::optional<BootInstant> nextFire,
                                const CheckAccount& credentials,
                                const std::function<std::string(BootInstant)>& clockText);
  std::optional<BootInstant> NextPassAt(BootInstant now, std::optional<BootInstant> nextFire) const;
  // Right before a bid: a check still running is dropped, its answer never told.
  void Abandon();
  // Checks planned and not yet made (the running one included).
  std::size_t Planned() const { return m_planned.size(); }
  // Whether a check runs and has not answered yet.
  bool Running() const { return m_thread.Running(); }

 private:
  struct Check {
    PlannedBid bid;
    BootInstant Due(std::chrono::seconds lead) const { return bid.fireAt - lead; }
  };
  SiteChecksFactory m_factory;
  std::chrono::seconds m_lead;
  std::set<std::pair<std::string, DateTime>> m_seen;
  std::vector<Check> m_planned;
  std::optional<Check> m_running;
  CheckThread<CheckFindings> m_thread;
};

}  // namespace kestrim::bidder
