#include "bid_scheduler.h"

#include <cstdio>
#include <cstdlib>

#include "attempt_observer.h"
#include "outcome_messages.h"
#include "place_bid.h"

namespace kestrim::bidder {

using namespace std::chrono;

BidScheduler::BidScheduler(BidderContext& context, BidderFields& fields, BidderView& view)
    : m_context(context),
      m_fields(fields),
      m_view(view),
      m_list(context.siteClock, context.power, context.settings),
      m_retry(context.pc, context.windows, context.exit) {}

void BidScheduler::Pass(long idleCount) {
  if (idleCount < m_idleThreshold) return;
  switch (m_mode) {
    case SchedulerMode::Load:
      if (m_stopped) {
        EndPassWithFlush();
      } else {
        LoadPass();
      }
      break;
    case SchedulerMode::Watch:
      WatchPass();
      break;
    case SchedulerMode::Countdown:
      CountdownPass();
      break;
  }
}

void BidScheduler::LoadPass() {
  if (m_list.LoadBidList() == LoadResult::ClockFailed) {
    Stop(kNoConnectionMessage);
    EndPassWithFlush();
    return;
  }
  const bool chosen = m_list.SelectNextSlot();
  ChosenSlot& slot = m_list.Chosen();
  // A dial-up line is not held open through a long wait; it dials again when asked.
  if ((m_list.ConnectionFlags() & kConnectionModem) != 0 && slot.minutesLeft >= 5) {
    m_context.power.HangUpDialUp();
  }
  const bool keptAwake = m_context.power.KeepAwake();

  if (!chosen) {
    if (!m_reloaded) {
      Stop(kNoItemMessage);
      FinishSlot();
    } else {
      m_idleThreshold = kStoppedIdleThreshold;
      m_stopped = true;
      EndPassWithFlush();
    }
    return;
  }

  m_fields.m_currentItem = slot.itemNumber;
  m_connectionsWarm = false;
  ShowParts(slot.timeLeft);
  m_view.UpdateControls();
  m_mode = SchedulerMode::Watch;
  m_watchStart = m_context.pc.LocalNow();
  m_chosenEnd = m_list.LoadedSiteNow().AsDateTime() + slot.timeLeft;
  if (slot.timeLeft.TotalSeconds() < 0) {
    m_mode = SchedulerMode::Load;
    m_reloaded = true;
    EndPassWithFlush();
    return;
  }
  // Wakes the machine from suspend five minutes before the end; nothing waits on it.
  const auto nowUtc = floor<seconds>(m_context.pc.UtcNow());
  const bool wakeTimerSet =
      m_context.power.SetWakeTimer(nowUtc + seconds{slot.timeLeft.TotalSeconds()} - minutes{5});
  if (m_context.attempts != nullptr) {
    m_context.attempts->PowerChecked(keptAwake, wakeTimerSet, m_fields.m_statusLine);
  }
}

void BidScheduler::WatchPass() {
  auto& slots = m_list.Slots();
  for (int row = 0; row < kBidRows; ++row) {
    const LiveSlot& slot = slots[row];
    if (slot.IsBlank()) {
      m_fields.m_itemNumber[row].clear();
      m_fields.m_description[row].clear();
      m_fields.m_maxBid[row].clear();
    } else {
      m_fields.m_itemNumber[row] = slot.itemNumber;
      m_fields.m_description[row] = slot.description;
      m_fields.m_maxBid[row] = BidAmountText(slot.maxBidDollars, slot.maxBidCents);
    }
  }
  ChosenSlot& chosen = m_list.Chosen();
  m_fields.m_currentItem = chosen.itemNumber;
  const DateTimeSpan remaining = Remaining();
  ShowParts(remaining);
  ShowAndUpdate();

  // Keeps a local-network connection warm ahead of the last minutes of the last day.
  if ((m_list.ConnectionFlags() & kConnectionLan) != 0 && m_fields.m_days == 0 &&
      (m_fields.m_minutes == 4 || m_fields.m_minutes == 24 || m_fields.m_minutes == 44) &&
      m_fields.m_seconds == 30) {
    SiteNow ignored = m_list.LoadedSiteNow();
    for (int i = 0; i < 2; ++i) {
      m_context.siteClock.Now(ignored.year, ignored.month, ignored.day, ignored.hour,
                              ignored.minute, ignored.second);
    }
  }

  if (remaining.TotalSeconds() < 0) {
    // The auction ended while nothing was counting (the machine slept): choose again.
    m_mode = SchedulerMode::Load;
    m_reloaded = true;
    EndPassWithFlush();
    return;
  }
  if (m_fields.m_days == 0 && m_fields.m_hours == 0 && m_fields.m_minutes <= 3) {
    m_mode = SchedulerMode::Countdown;
    SiteNow fresh = m_list.LoadedSiteNow();
    if (m_context.siteClock.Now(fresh.year, fresh.month, fresh.day, fresh.hour, fresh.minute,
                                fresh.second) == kSiteClockNoConnection) {
      // The countdown goes on and the bid still goes out; only the passes slow down.
      Stop(kNoConnectionMessage);
      EndPassWithFlush();
      return;
    }
    // Re-based on the fresh reading, so a PC clock that was stepped or drifted during a long
    // wait cannot move the bid.
    m_list.SetSiteNow(fresh);
    chosen.timeLeft = m_chosenEnd - fresh.AsDateTime();
    m_watchStart = m_context.pc.LocalNow();
  }
  // About one pass in ten pauses for a millisecond; the others give up their time slice.
  m_context.pc.Sleep(milliseconds{std::rand() % 10 == 0 ? 1 : 0});
}

void BidScheduler::CountdownPass() {
  ChosenSlot& chosen = m_list.Chosen();
  ShowParts(Remaining());
  m_fields.m_currentItem = chosen.itemNumber;
  m_bidAmount = BidAmountText(chosen.dollars, chosen.cents);
  ShowAndUpdate();
  const int left = 60 * m_fields.m_minutes + m_fields.m_seconds;
  const int fireAt = chosen.leadTime + 2;
  if (left > fireAt) {
    // Only while there is time to spare, and never for the test item, which sends nothing.
    if (!m_connectionsWarm && left <= fireAt + kConnectionWarmUpSeconds &&
        chosen.itemNumber != kTestItemNumber) {
      m_connectionsWarm = true;
      WarmUpPlacementConnections(m_context.web, m_context.settings);
    }
    return;
  }

  std::string& item = m_fields.m_currentItem;
  item.erase(item.find_last_not_of(' ') + 1);
  m_view.FocusWindow();
  const Credentials& credentials = m_list.LoadedCredentials();
  PlaceBidContext placement{m_context.web, m_context.settings, m_retry};
  if (m_context.attempts != nullptr) {
    placement.recorder =
        m_context.attempts->AttemptStarting(item, m_chosenEnd - DateTimeSpan(fireAt));
  }
  const int result =
      PlaceBid(placement, credentials.userId, credentials.password, item, m_bidAmount);
  ReportOutcome(result);
  if (m_context.attempts != nullptr) m_context.attempts->AttemptEnded(m_fields.m_statusLine);
  FinishSlot();
}

void BidScheduler::ReportOutcome(int result) {
  if (auto message = OutcomeMessage(result, m_fields.m_currentItem)) {
    m_fields.m_statusLine = *message;
  }
}

void BidScheduler::FinishSlot() {
  ChosenSlot& chosen = m_list.Chosen();
  LiveSlot& slot = m_list.Slots()[chosen.index];
  slot.itemNumber = std::string(10, ' ');
  slot.maxBidDollars = 0;
  slot.maxBidCents = 0;
  chosen.itemNumber = std::string(10, ' ');
  chosen.dollars = 0;
  chosen.cents = 0;

  // Slots that could not be read from bid.txt are not the user's list: never write them over it.
  if (!m_list.LastReadFailed()) {
    BidSlots rows;
    for (int row = 0; row < kBidRows; ++row) rows[row] = m_list.Slots()[row];
    if (!BidListFile::Write(rows, BlankRowForm::Short))
      m_fields.m_statusLine += kListNotSavedSuffix;
  }
  m_mode = SchedulerMode::Load;
  m_reloaded = true;
  m_fields.m_seconds = chosen.leadTime;
  ShowAndUpdate();
  EndPassWithFlush();
}

void BidScheduler::Stop(const char* message) {
  m_fields.m_statusLine = message;
  ShowAndUpdate();
  m_idleThreshold = kStoppedIdleThreshold;
  m_stopped = true;
}

void BidScheduler::ShowParts(DateTimeSpan span) {
  m_fields.m_days = static_cast<int>(span.Days());
  m_fields.m_hours = span.Hours();
  m_fields.m_minutes = span.Minutes();
  m_fields.m_seconds = span.Seconds();
}

DateTimeSpan BidScheduler::Remaining() {
  return m_list.Chosen().timeLeft - (m_context.pc.LocalNow() - m_watchStart);
}

void BidScheduler::ShowAndUpdate() {
  m_view.UpdateControls();
  m_view.ShowWithoutActivating();
}

void BidScheduler::EndPassWithFlush() { std::fflush(nullptr); }

}  // namespace kestrim::bidder
