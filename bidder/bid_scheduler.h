#pragma once
// The bidder's engine, one pass per timer call of the window. Three modes:
//   Load      reload the list, choose the auction that ends first, set the wake timer;
//   Watch     show the list and the countdown until less than four minutes remain;
//   Countdown show the last minutes and fire the bid at the lead time.
// Nothing polls: after each pass NextPassAt tells the window when the next one is due (the
// next site-second boundary, so the countdown turns over on the site's second, or the planned
// fire instant). All times are measured on the PC's boot clock, tied to site time by the
// latest site-clock reading (SiteTime), so neither the PC's zone nor steps of its clock move
// a bid; a step or a suspend noticed between passes makes the site clock be read again.
// After each reading the passes refine it (SiteClockRefinement): a few more exchanges with
// the time server off the bid's path, the anchor becoming what they and the earlier readings
// agree on, never within the last kLatestRereadBeforeFire before the fire instant.
// Beside the bids, each pass ends with the checks' part (BidderChecks: the check ahead of each
// bid, the result of each attempted auction), which runs its requests on threads of its own,
// is abandoned right before each placement and starts nothing close to a fire instant.
// Every decision is taken from the boot-clock instants (the planned fire instant, the time left
// to the chosen auction's end), never from what the window shows.
// Each pass returns what the window is to show (BidderDisplay); a pass that is about to block
// shows it at once through the window's ShowNow callback.
// Runs on the window's thread only; a pass may block for the site clock or the placement.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "bid_groups.h"
#include "bid_list.h"
#include "bidder_checks.h"
#include "bidder_context.h"
#include "bidder_display.h"
#include "common/network_retry.h"
#include "connection_warm_up.h"

namespace kestrim::bidder {

enum class SchedulerMode { Load, Watch, Countdown };

// Less time left than this (four minutes) turns the watch into the countdown.
inline constexpr std::int64_t kCountdownSeconds = std::int64_t{4} * 60;
inline constexpr const char* kNoConnectionMessage = "unable to connect to internet";
inline constexpr const char* kNoItemMessage = "NO ITEM TO BID ON";
// Added to the status line when bid.txt could not be rewritten after an attempt.
inline constexpr const char* kListNotSavedSuffix = " - BID LIST NOT SAVED";
// How many seconds before the fire second the placement's connections are opened, on a thread
// of their own (ConnectionWarmUp), so that the bid does not wait for new connections and a TLS
// handshake.
inline constexpr int kConnectionWarmUpSeconds = 10;
// How many seconds before the fire second the protocol prepares the placement
// (AuctionSite::PrepareBid: a REST access token), on the window's thread, before the
// warm-up starts.
inline constexpr int kPrepareBidSeconds = 60;
// The fire pass is woken this much ahead of the planned instant and waits out the rest on the
// boot clock, since a window timer may be late by a millisecond or two.
inline constexpr std::chrono::milliseconds kFireWakeAhead{3};
// A change of UTC against the boot clock (a step of the PC clock) or of the boot clock against
// the monotonic one (a suspend) larger than this makes the site clock be read again.
inline constexpr std::chrono::seconds kClockJumpLimit{1};
// In the countdown the site clock is read again after a jump only while the fire instant is
// further away than this: a slow time server must not hold the bid.
inline constexpr std::chrono::seconds kLatestRereadBeforeFire{10};

class BidScheduler {
 public:
  using ShowNow = std::function<void(const BidderDisplay&)>;

  explicit BidScheduler(BidderContext& context);

  // Shows the display in the middle of a pass: before a step that blocks the window's thread
  // (the site clock, the preparation of a placement, the placement itself, with bringToFront
  // set) and after each change of the status line that a later step of the same pass may
  // replace. Empty: nothing is shown before the pass returns.
  void SetShowNow(ShowNow showNow) { m_showNow = std::move(showNow); }
  // The status line the window opens with; the passes replace it or add to it.
  void SetStatusLine(std::string text) { m_display.statusLine = std::move(text); }

  // One pass; the window runs it when NextPassAt falls due and shows what it returns.
  const BidderDisplay& Pass();
  const BidderDisplay& Display() const { return m_display; }
  // When the next pass is due on the boot clock: at once after a change of mode, else at the
  // next site-second boundary, or a little ahead of the planned fire instant, or sooner for a
  // check beside the bids (BidderChecks) or for the answer of a refining exchange asked just
  // before the last kLatestRereadBeforeFire. No value: the scheduler has stopped and no check is
  // owed.
  std::optional<BootInstant> NextPassAt();
  // The boot-clock instant at which the chosen bid is to leave: the start of the site second
  // in which the time left first comes to the lead time + 2 seconds.
  BootInstant PlannedFireAt() const { return m_fireAt; }

  // A stopped Load does nothing more; a countdown that continues after a stop keeps its
  // timer passes.
  SchedulerMode Mode() const { return m_mode; }
  bool Stopped() const { return m_stopped; }
  bool Reloaded() const { return m_reloaded; }
  BidList& List() { return m_list; }
  const ConnectionWarmUp& WarmUp() const { return m_warmUp; }
  const BidderChecks& Checks() const { return m_checks; }
  // The bid group of `item` as the latest load read it; "" for none.
  std::string GroupOf(const std::string& item) const { return m_groups.GroupOf(item); }

 private:
  void LoadPass();
  void WatchPass();
  void CountdownPass();
  void FinishSlot();
  void Stop(const std::string& message);
  // Shows which rows of the list just loaded cannot be read, when they differ from the last
  // ones told: the rows are kept as they are, and the user is to mend them.
  void TellUnreadableRows();
  void ShowParts(DateTimeSpan span);
  DateTimeSpan Remaining();
  // Hands the display to the window's ShowNow callback, if it set one.
  void ShowAtOnce();
  // The one way back to Load: the next pass, at once, chooses again.
  void BackToLoad();
  // Reads the site clock again and counts down from what it agrees on with the earlier
  // readings (or, after a suspend or a step of the PC clock, from it alone), refining it from
  // then on; false (nothing changed) when the site could not be reached.
  bool Reanchor(EarlierReadings earlier);
  // Counts down from `anchor` from now on.
  void Anchor(const SiteTime& anchor);
  // Counts down from a new reading of the site clock, agreed with the earlier readings or
  // not, and starts refining it.
  void AnchorFresh(const SiteTime& reading, EarlierReadings earlier);
  // Takes a better reading of the refinement as the anchor, while the fire instant is far
  // enough away.
  void Refine();
  // Notes how UTC and the monotonic clock stand against the boot clock; returns whether
  // either moved by more than kClockJumpLimit since the last note.
  bool ClocksJumped();
  // The fire instant of the earliest other live row that fires after the chosen one, if any:
  // the placement must be over by then.
  std::optional<BootInstant> NextFireAfterChosen();
  // The scheduler's own next pass, when it has not stopped.
  BootInstant OwnNextPassAt(BootInstant now);
  // The fire instant of the earliest live row that has not fired yet, if any.
  std::optional<BootInstant> NextFire();
  // The live rows that will be bid on, for the checks ahead of them.
  std::vector<PlannedBid> PlannedBids(const SiteTime& anchor);
  // Tells the warnings of the groups that cannot work, after a load that chose an auction.
  void WarnOfGroups();
  // Whether the chosen row may still be bid on as far as its bid group goes; false when it is
  // not bid on and its slot is finished as after an attempt. Once per chosen slot, when results
  // are no longer told before its bid (kCheckRoom).
  bool GroupAllowsBid();
  // The checks' part of a pass, after the scheduler's own.
  void ChecksPass();
  // Adds what the site clock has to tell (SiteTimeSource::TakeNotice) to the status line, and
  // keeps it for the history lines of this run.
  void TellClockNotice();
  // `instant` in UTC on the PC's clock, which access tokens expire by.
  PcClock::TimePoint UtcAt(BootInstant instant);

  BidderContext& m_context;
  BidderDisplay m_display;
  ShowNow m_showNow;
  BidList m_list;
  AuctionSite& m_site;             // what the bids and their credentials go through
  std::string m_credentialNotice;  // of the latest load that read the list
  std::string m_clockNotice;       // the site clock's latest notice, "" for none

  SchedulerMode m_mode = SchedulerMode::Load;
  bool m_stopped = false;
  bool m_reloaded = false;
  std::string m_unreadableTold;  // what TellUnreadableRows last found
  SiteTime m_anchor;             // the site-clock reading the countdown runs from
  DateTime m_chosenEnd;          // in site time
  BootInstant m_fireAt;
  bool m_passAtOnce = false;  // the mode changed: the next pass follows at once
  std::chrono::nanoseconds m_utcMinusBoot{};
  std::chrono::nanoseconds m_bootMinusMonotonic{};
  bool m_connectionsWarm = false;  // for the chosen slot
  bool m_bidPrepared = false;      // for the chosen slot
  bool m_groupDecided = false;     // for the chosen slot
  std::string m_groupRefusal;      // the chosen slot is not bid on, and stays in the list
  BidderGroups m_groups{m_context.services.folder};
  SiteClockRefinement m_refinement{m_context.siteClock, m_context.services.pc,
                                   m_context.timeExchanges};
  BidderChecks m_checks{m_context};
  ConnectionWarmUp m_warmUp{m_context.services.web,
                            m_context.services.pc};  // declared last: abandoned first
};

}  // namespace kestrim::bidder
