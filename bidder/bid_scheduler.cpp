#include "bid_scheduler.h"

#include <cstdio>

#include "attempt_observer.h"
#include "common/fire_instant.h"
#include "desktop_reports.h"

namespace kestrim::bidder {

using namespace std::chrono;

BidScheduler::BidScheduler(BidderContext& context)
    : m_context(context),
      m_list(context.services.folder, context.siteClock, context.power),
      m_site(*context.site) {}

const BidderDisplay& BidScheduler::Pass() {
  m_passAtOnce = false;
  switch (m_mode) {
    case SchedulerMode::Load:
      if (!m_stopped) LoadPass();
      break;
    case SchedulerMode::Watch:
      WatchPass();
      break;
    case SchedulerMode::Countdown:
      CountdownPass();
      break;
  }
  TellClockNotice();
  ChecksPass();
  // What the pass wrote (the headless log's lines, copies) leaves the process's buffers now.
  std::fflush(nullptr);
  return m_display;
}

void BidScheduler::TellClockNotice() {
  std::string notice = m_context.siteClock.TakeNotice();
  if (notice.empty()) return;
  AddWarning(m_display.statusLine, notice);
  m_clockNotice = std::move(notice);
}

void BidScheduler::ChecksPass() {
  // The sign-in check signs in as the bid does: with the stored pair on the classic pages, or
  // by a refresh of the connected account's token. The last step of a pass: a new status line
  // from the checks is shown with the pass's display.
  m_checks.Pass(NextFire(), m_site.CheckAccountNow(), m_display.statusLine);
}

std::optional<BootInstant> BidScheduler::NextFire() {
  if (m_anchor.boot == BootInstant{}) return std::nullopt;  // nothing loaded yet
  const BootInstant now = m_context.services.pc.BootNow();
  std::optional<BootInstant> next;
  for (const PlannedBid& bid : PlannedBids(m_anchor)) {
    if (bid.fireAt >= now - kCheckPoll && (!next || bid.fireAt < *next)) next = bid.fireAt;
  }
  return next;
}

std::vector<PlannedBid> BidScheduler::PlannedBids(const SiteTime& anchor) {
  std::vector<PlannedBid> bids;
  for (const LiveSlot& slot : m_list.Slots()) {
    if (slot.IsBlank() || !m_site.HasAuction(slot.itemNumber)) continue;
    bids.push_back(PlannedBid{slot.itemNumber, slot.EndTime(), anchor.BootAt(FireInstant(slot))});
  }
  return bids;
}

std::optional<BootInstant> BidScheduler::NextPassAt() {
  const std::optional<BootInstant> checks = m_checks.NextPassAt(NextFire());
  if (m_mode == SchedulerMode::Load && m_stopped) return checks;
  const BootInstant now = m_context.services.pc.BootNow();
  if (m_passAtOnce || m_mode == SchedulerMode::Load) return now;
  const BootInstant own = OwnNextPassAt(now);
  return checks ? std::min(*checks, own) : own;
}

BootInstant BidScheduler::OwnNextPassAt(BootInstant now) {
  const BootInstant nextSecond = m_anchor.BootAt(m_anchor.CivilAt(now) + DateTimeSpan(1));
  BootInstant next = nextSecond;
  if (m_mode == SchedulerMode::Countdown && m_fireAt > now && m_fireAt <= nextSecond) {
    // Woken ahead, to wait out the rest precisely; when already inside that margin, at the
    // instant itself.
    const BootInstant wake = m_fireAt - kFireWakeAhead;
    next = wake > now ? wake : m_fireAt;
  }
  // An exchange asked close to the quiet time still has its answer taken before it.
  if (m_mode != SchedulerMode::Load) {
    if (const std::optional<BootInstant> refine =
            m_refinement.NextPassAt(m_fireAt - kLatestRereadBeforeFire)) {
      next = std::min(next, *refine);
    }
  }
  return next;
}

void BidScheduler::LoadPass() {
  // The load reads the site clock, a web request: no warm-up may share the connection cache.
  m_warmUp.Abandon();
  m_refinement.Abandon();
  if (m_list.LoadBidList() == LoadResult::ClockFailed) {
    Stop(kNoConnectionMessage);
    return;
  }
  if (!m_list.LastReadFailed()) m_credentialNotice = m_site.LoadCredentials();
  TellUnreadableRows();
  m_checks.Loaded(PlannedBids(m_list.LoadedSiteNow()), m_list.LoadedSiteNow());
  const bool chosen = m_list.SelectNextSlot();
  m_display.group.clear();
  // A dial-up line is not held open through a long wait; it dials again when asked.
  if ((m_list.ConnectionFlags() & kConnectionModem) != 0 && m_list.Chosen().minutesLeft >= 5) {
    m_context.power.HangUpDialUp();
  }
  const bool keptAwake = m_context.power.KeepAwake();

  if (!chosen) {
    if (!m_reloaded) {
      Stop(m_list.LastReadFailed() ? m_list.ReadFailure() : kNoItemMessage);
      FinishSlot();
    } else {
      m_stopped = true;
    }
    return;
  }

  const LiveSlot& slot = m_list.ChosenRow();
  // The credentials' notice is shown with the auction chosen; a stop keeps the line it shows.
  if (!m_credentialNotice.empty()) m_display.statusLine = m_credentialNotice;
  m_display.currentItem = slot.itemNumber;
  m_connectionsWarm = false;
  m_bidPrepared = false;
  m_groupDecided = false;
  m_groupRefusal.clear();
  WarnOfGroups();
  const std::string group = m_groups.GroupOf(slot.itemNumber);
  m_display.group = group.empty() ? "" : "GROUP " + group;
  // An earlier auction of the chosen row's group whose result is owed is read more often.
  m_checks.Hurry(m_groups.OwedOfGroup(slot.itemNumber, m_checks.Results()));
  ShowParts(slot.timeLeft);
  // Before the power check, which may add a warning to the status line.
  ShowAtOnce();
  m_mode = SchedulerMode::Watch;
  m_passAtOnce = true;
  m_chosenEnd = slot.EndTime();
  AnchorFresh(m_list.LoadedSiteNow(), EarlierReadings::Keep);
  ClocksJumped();
  if (slot.timeLeft.TotalSeconds() < 0) {
    BackToLoad();
    return;
  }
  // Wakes the machine from suspend five minutes before the end; nothing waits on it. The
  // alarm is set in UTC, so the end is carried over from the boot clock.
  const BootInstant end = m_anchor.BootAt(m_chosenEnd);
  const auto untilEnd =
      duration_cast<system_clock::duration>(end - m_context.services.pc.BootNow());
  const bool wakeTimerSet = m_context.power.SetWakeTimer(
      floor<milliseconds>(m_context.services.pc.UtcNow() + untilEnd - minutes{5}));
  if (m_context.attempts != nullptr) {
    m_context.attempts->PowerChecked(keptAwake, wakeTimerSet, m_display.statusLine);
  }
}

void BidScheduler::Anchor(const SiteTime& anchor) {
  m_anchor = anchor;
  m_fireAt = m_anchor.BootAt(FireInstant(m_chosenEnd, m_list.Chosen().leadTime));
}

void BidScheduler::AnchorFresh(const SiteTime& reading, EarlierReadings earlier) {
  m_refinement.Begin(reading, earlier);
  m_list.SetSiteNow(m_refinement.Best());
  Anchor(m_refinement.Best());
}

void BidScheduler::Refine() {
  if (const std::optional<SiteTime> better =
          m_refinement.Pass(m_fireAt - kLatestRereadBeforeFire)) {
    m_list.SetSiteNow(*better);
    Anchor(*better);
  }
}

bool BidScheduler::ClocksJumped() {
  PcClock& pc = m_context.services.pc;
  const nanoseconds boot = pc.BootNow().time_since_epoch();
  const nanoseconds utcMinusBoot = pc.UtcNow().time_since_epoch() - boot;
  const nanoseconds bootMinusMonotonic = boot - pc.MonotonicNow().time_since_epoch();
  const bool jumped = abs(utcMinusBoot - m_utcMinusBoot) > kClockJumpLimit ||
                      abs(bootMinusMonotonic - m_bootMinusMonotonic) > kClockJumpLimit;
  m_utcMinusBoot = utcMinusBoot;
  m_bootMinusMonotonic = bootMinusMonotonic;
  return jumped;
}

void BidScheduler::WatchPass() {
  if (m_list.ListChanged()) {  // the user edited the list: a new row may end sooner
    BackToLoad();
    return;
  }
  // After a suspend or a step of the PC clock the site clock is asked again before anything
  // is decided; without an answer the count goes on from the boot clock.
  if (ClocksJumped()) {
    Reanchor(EarlierReadings::Drop);
  } else {
    Refine();
  }
  auto& slots = m_list.Slots();
  for (int row = 0; row < kBidRows; ++row) {
    const LiveSlot& slot = slots[row];
    if (slot.IsBlank()) {
      m_display.itemNumber[row].clear();
      m_display.description[row].clear();
      m_display.maxBid[row].clear();
    } else {
      m_display.itemNumber[row] = slot.itemNumber;
      m_display.description[row] = slot.description;
      m_display.maxBid[row] = slot.MaxBid().Text();
    }
  }
  m_display.currentItem = m_list.ChosenRow().itemNumber;
  const DateTimeSpan remaining = Remaining();
  ShowParts(remaining);

  // Keeps a local-network connection warm ahead of the last minutes of the last day: at 4:30,
  // 24:30 and 44:30 past each hour of time left.
  const std::int64_t secondsLeft = remaining.TotalSeconds();
  constexpr std::int64_t kDay = std::int64_t{24} * 3600;
  const std::int64_t intoHour = secondsLeft % 3600;
  if ((m_list.ConnectionFlags() & kConnectionLan) != 0 && secondsLeft >= 0 && secondsLeft < kDay &&
      (intoHour == 270 || intoHour == 1470 || intoHour == 2670)) {
    ShowAtOnce();  // the count stays on time while the site clock is asked
    for (int i = 0; i < 2; ++i) m_context.siteClock.Now();
  }

  if (secondsLeft < 0) {
    // The auction ended while nothing was counting (the machine slept): choose again.
    BackToLoad();
    return;
  }
  if (secondsLeft < kCountdownSeconds) {
    m_mode = SchedulerMode::Countdown;
    m_passAtOnce = true;
    // Re-based on a fresh reading, so the drift of the PC's clock during a long wait cannot
    // move the bid. Without one the countdown goes on from the reading of the load and the bid
    // still goes out.
    ShowAtOnce();
    if (!Reanchor(EarlierReadings::Keep)) {
      Stop(kNoConnectionMessage);
      return;
    }
  }
}

void BidScheduler::CountdownPass() {
  // The timer wakes the fire pass a little ahead; the rest is waited out on the boot clock.
  const BootInstant woken = m_context.services.pc.BootNow();
  if (woken < m_fireAt && m_fireAt - woken <= 2 * kFireWakeAhead) {
    m_context.services.pc.WaitUntil(m_fireAt);
  } else if (ClocksJumped() && m_fireAt - woken > kLatestRereadBeforeFire) {
    // The site-clock read is a web request: the warm-up, which shares the connection cache,
    // is ended first and started again by a later pass.
    m_warmUp.Abandon();
    m_connectionsWarm = false;
    Reanchor(EarlierReadings::Drop);
  } else {
    Refine();  // gives way to the quiet time of the last seconds by itself
  }
  const LiveSlot& chosen = m_list.ChosenRow();
  ShowParts(Remaining());
  m_display.currentItem = chosen.itemNumber;
  const BootInstant now = m_context.services.pc.BootNow();
  if (!m_groupDecided && chosen.itemNumber != kTestItemNumber && now >= m_fireAt - kCheckRoom) {
    m_groupDecided = true;
    if (!GroupAllowsBid()) return;
  }
  if (now < m_fireAt) {
    if (!m_site.HasAuction(chosen.itemNumber)) return;  // sends nothing: nothing to prepare
    // Whatever the placement needs from the site (a fresh access token) is had about a minute
    // ahead, before the warm-up starts, so the fire instant sends the bid alone.
    if (!m_bidPrepared && now >= m_fireAt - seconds{kPrepareBidSeconds}) {
      m_bidPrepared = true;
      ShowAtOnce();  // the preparation may wait for the site
      const std::string problem = m_site.PrepareBid(UtcAt(m_fireAt));
      if (!problem.empty()) {
        m_display.statusLine = problem;
        ShowAtOnce();
      }
    }
    // Open the placement's connections ahead, about ten seconds before the planned fire
    // instant. Only while there is time to spare.
    if (!m_connectionsWarm && now >= m_fireAt - seconds{kConnectionWarmUpSeconds}) {
      m_connectionsWarm = true;
      // Off the bid's path: kept warm until a second before the fire instant, nothing sent
      // after that, so that a server that drops idle connections has not dropped them.
      m_warmUp.Start(m_site.ConnectionUrls(), m_fireAt - seconds{1}, WarmUpKind::KeepWarm);
    }
    return;
  }

  if (!m_groupRefusal.empty()) {
    m_display.statusLine = m_groupRefusal;
    if (Remaining().TotalSeconds() < 0) BackToLoad();  // ended unbid: the row stays on disk
    return;
  }
  // Never signs in with the blank texts of a damaged file, nor bids for an account that must be
  // connected again.
  if (const std::string problem = m_site.CheckCredentials(); !problem.empty()) {
    m_display.statusLine = problem;
    ShowAtOnce();
    if (Remaining().TotalSeconds() < 0) BackToLoad();  // ended unbid: the row stays on disk
    return;
  }
  std::string item = chosen.itemNumber;
  item.erase(item.find_last_not_of(' ') + 1);
  // The window comes to the front with the countdown before the placement holds its thread.
  m_display.bringToFront = true;
  ShowAtOnce();
  m_display.bringToFront = false;
  m_warmUp.Abandon();  // returns at once; the bid never waits for the warm-up
  m_checks.Abandon();  // the same for a check beside the bids
  const BootInstant budgetEnd = NextFireAfterChosen().value_or(BootInstant::max());
  SiteRequestRecorder* recorder = nullptr;
  if (m_context.attempts != nullptr) {
    recorder = m_context.attempts->AttemptStarting(
        item, FireInstant(m_chosenEnd, chosen.leadTime),
        m_site.HasAuction(item) ? std::optional(m_chosenEnd) : std::nullopt, m_anchor,
        m_refinement.Readings(), m_site.RequestSteps());
  }
  const SiteBidOutcome outcome = m_site.PlaceBid(item, chosen.MaxBid(), budgetEnd, recorder);
  m_display.currentItem = item;
  if (!outcome.statusText.empty()) m_display.statusLine = outcome.statusText;
  if (m_context.attempts != nullptr) {
    // The site clock's notice of this run, first of the fields after the clock's own.
    std::string fields = outcome.historyFields;
    if (!m_clockNotice.empty()) {
      fields = "clock.notice=" + m_clockNotice + (fields.empty() ? "" : "\t" + fields);
    }
    m_context.attempts->AttemptEnded(m_display.statusLine, fields);
  }
  // What became of the auction is read after its end; the test item has no auction.
  if (m_site.HasAuction(item)) m_checks.Attempted(item, m_chosenEnd, m_anchor);
  FinishSlot();
}

void BidScheduler::WarnOfGroups() {
  BidSlots rows;
  std::copy(m_list.Slots().begin(), m_list.Slots().end(), rows.begin());
  for (const std::string& warning : m_groups.Loaded(GroupedBids(rows))) {
    m_display.statusLine = warning;
    ShowAtOnce();
    if (m_context.attempts != nullptr) m_context.attempts->TroubleFound(warning);
  }
}

bool BidScheduler::GroupAllowsBid() {
  const LiveSlot& chosen = m_list.ChosenRow();
  const GroupDecision decision =
      m_groups.Decide(chosen.itemNumber, m_checks.Told(), m_checks.Results());
  if (decision.kind == GroupDecision::Kind::Bid) return true;
  m_display.statusLine = decision.text;
  if (decision.kind != GroupDecision::Kind::Skip) {
    if (decision.kind == GroupDecision::Kind::Refuse) m_groupRefusal = decision.text;
    ShowAtOnce();
    if (m_context.attempts != nullptr) m_context.attempts->TroubleFound(decision.text);
    return true;  // counts down on; a refusal holds the bid at the fire instant
  }
  if (m_context.attempts != nullptr) {
    m_context.attempts->NotBidOn(TrimmedItem(chosen.itemNumber),
                                 FireInstant(m_chosenEnd, chosen.leadTime), decision.group,
                                 m_display.statusLine);
  }
  FinishSlot();
  return false;
}

std::optional<BootInstant> BidScheduler::NextFireAfterChosen() {
  std::optional<BootInstant> next;
  for (int row = 0; row < kBidRows; ++row) {
    const LiveSlot& slot = m_list.Slots()[row];
    if (row == m_list.Chosen().index || slot.IsBlank()) continue;
    const BootInstant fireAt = m_anchor.BootAt(FireInstant(slot));
    // A row whose fire instant is not after the chosen one's cannot be bid on in time anyway;
    // it must not cut the chosen bid short.
    if (fireAt > m_fireAt && (!next || fireAt < *next)) next = fireAt;
  }
  return next;
}

PcClock::TimePoint BidScheduler::UtcAt(BootInstant instant) {
  return m_context.services.pc.UtcNow() +
         duration_cast<system_clock::duration>(instant - m_context.services.pc.BootNow());
}

void BidScheduler::FinishSlot() {
  const ChosenSlot& chosen = m_list.Chosen();
  if (!m_list.BlankAttemptedRow()) {
    m_display.statusLine += kListNotSavedSuffix;
  } else if (m_list.KeptCopy()) {
    m_display.statusLine +=
        " - " + KeptCopyMessage(*m_list.KeptCopy(), m_context.services.folder.ListFormat());
  }
  BackToLoad();
  m_display.seconds = chosen.leadTime;
  ShowAtOnce();  // the outcome, before the checks' part may replace it
}

void BidScheduler::BackToLoad() {
  m_mode = SchedulerMode::Load;
  m_reloaded = true;
  m_passAtOnce = true;
}

bool BidScheduler::Reanchor(EarlierReadings earlier) {
  const std::optional<SiteTime> fresh = m_context.siteClock.Now();
  if (!fresh) return false;
  AnchorFresh(*fresh, earlier);
  return true;
}

void BidScheduler::TellUnreadableRows() {
  const std::string told =
      UnreadableRowsMessage(m_list.LoadedRows(), m_context.services.folder.ListFormat());
  if (!told.empty() && told != m_unreadableTold) {
    m_display.statusLine = told;
    ShowAtOnce();
  }
  m_unreadableTold = told;
}

void BidScheduler::Stop(const std::string& message) {
  m_display.statusLine = message;
  ShowAtOnce();
  m_stopped = true;
}

void BidScheduler::ShowParts(DateTimeSpan span) {
  m_display.days = static_cast<int>(span.Days());
  m_display.hours = span.Hours();
  m_display.minutes = span.Minutes();
  m_display.seconds = span.Seconds();
}

DateTimeSpan BidScheduler::Remaining() {
  return m_chosenEnd - m_anchor.CivilAt(m_context.services.pc.BootNow());
}

void BidScheduler::ShowAtOnce() {
  if (m_showNow) m_showNow(m_display);
}

}  // namespace kestrim::bidder
