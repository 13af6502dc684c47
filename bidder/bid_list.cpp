#include "bid_list.h"

#include "site/classic/place_bid.h"

namespace kestrim::bidder {

void BidList::MakeBlank(BidSlot& slot) const {
  slot.itemNumber = BlankItemNumber(m_folder.ListFormat());
  slot.maxBidDollars = 0;
}

bool BidList::BlankAttemptedRow() {
  const int index = m_chosen.index;
  const BidSlot loaded = m_loadedRows[index];
  LiveSlot& slot = m_slots[index];
  const bool attempted = !loaded.IsBlank() && loaded.itemNumber == slot.itemNumber;
  slot.itemNumber = BlankItemNumber(m_folder.ListFormat());
  slot.maxBidDollars = 0;
  slot.maxBidCents = 0;
  m_keptCopy.reset();
  // Nothing attempted, nothing to change: the file is left as the user made it.
  if (!attempted) return true;
  m_loadedRows[index] = BlankSlot(m_folder.ListFormat());

  const BidListRewrite rewrite =
      BidListFile::Modify(m_folder, BlankRowForm::Short, [&](BidSlots& rows) {
        if (rows[index] == loaded) rows[index] = BlankSlot(m_folder.ListFormat());
      });
  m_keptCopy = rewrite.keptCopy;
  return rewrite.saved;
}

LoadResult BidList::LoadBidList() {
  // Taken before the read: a write that falls between the two shows as a change later.
  m_loadedStamp = BidListFile::Stamp(m_folder);
  m_readFailure.clear();
  const std::optional<BidSlots> rows = BidListFile::Read(m_folder, &m_readFailure);
  if (rows) {
    m_loadedRows = *rows;
    for (int row = 0; row < kBidRows; ++row) {
      m_slots[row] = LiveSlot{};
      static_cast<BidSlot&>(m_slots[row]) = (*rows)[row];
    }
    const std::optional<SiteTime> now = m_siteClock.Now();
    if (!now) return LoadResult::ClockFailed;
    m_connectionFlags = m_power.ConnectionFlags();
    m_siteNow = *now;
  }
  CheckSlots();
  return LoadResult::Loaded;
}

void BidList::CheckSlots() {
  const DateTime current = m_siteNow.civil;
  for (LiveSlot& slot : m_slots) {
    if (slot.statusFlag != 'V') {
      MakeBlank(slot);
      continue;
    }
    if (slot.itemNumber == kTestItemNumber) {
      // The test item ends 45 seconds after the load, or at second 20 of the next minute when
      // that would pass second 60; the date-time arithmetic carries into the hour and day.
      const int second = current.Second() + 45;
      const DateTime end =
          second > 60 ? DateTime::Normalized(current.Year(), current.Month(), current.Day(),
                                             current.Hour(), current.Minute() + 1, 20)
                      : DateTime::Normalized(current.Year(), current.Month(), current.Day(),
                                             current.Hour(), current.Minute(), second);
      slot.end = end;
    }
    if (slot.IsBlank()) continue;
    const DateTime end = slot.EndTime();
    if (!end.IsValid()) {
      // Only a damaged file holds such a row; it cannot be timed, so it is not bid on.
      MakeBlank(slot);
      continue;
    }
    slot.timeLeft = end - current;
    slot.minutesLeft = static_cast<double>(slot.timeLeft.TotalMinutes());
    if (current > end) MakeBlank(slot);
  }
}

bool BidList::SelectNextSlot() {
  // The last live row, then any row that ends sooner than the one chosen so far: of rows that
  // end together, the last wins when it is among them, else the first.
  int chosen = -1;
  for (int row = 0; row < kBidRows; ++row) {
    if (!m_slots[row].IsBlank()) chosen = row;
  }
  if (chosen < 0) return false;
  for (int row = 0; row < kBidRows; ++row) {
    if (!m_slots[row].IsBlank() && m_slots[row].timeLeft < m_slots[chosen].timeLeft) chosen = row;
  }
  const LiveSlot& slot = m_slots[chosen];
  m_chosen =
      ChosenSlot{.index = chosen, .minutesLeft = slot.minutesLeft, .leadTime = slot.leadTime};
  return slot.maxBidDollars != 0;
}

}  // namespace kestrim::bidder
