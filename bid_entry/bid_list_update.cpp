#include "bid_list_update.h"

#include "bid_entry_messages.h"
#include "common/bid_field_rules.h"
#include "common/money_text.h"
#include "max_bid.h"

namespace kestrim::bid_entry {
namespace {

// The item number as the window shows it: "" for a blank row.
std::string ShownItem(const BidSlot& slot) { return slot.IsBlank() ? "" : slot.itemNumber; }

void ShowSlot(const BidSlot& slot, EntryRows& rows, std::size_t row) {
  rows.itemNumber[row] = ShownItem(slot);
  rows.maxBid[row] = slot.IsBlank() ? "" : slot.MaxBid().Text();
  rows.description[row] = slot.description;
}

// A row has ended when "now" is later than its end time.
void BlankEnded(BidSlots& slots, const DateTime& now, const BidListFormat& format) {
  for (BidSlot& slot : slots) {
    if (!slot.IsBlank() && now > slot.EndTime()) slot = BlankSlot(format);
  }
}

// Whether another program took the row away or put another item into it since `seen` was read:
// the bidder blanks the row it attempted, another window or kestrim-bids may replace it.
bool ChangedElsewhere(const BidSlot& seen, const BidSlot& now) {
  return !seen.IsBlank() && now.itemNumber != seen.itemNumber;
}

// Whether the user left the row's item box as the window showed `seen`.
bool UserKeptItem(const std::string& typedItem, const BidSlot& seen) {
  return typedItem == ShownItem(seen);
}

// Whether the row this pass decided goes into bid.txt, rather than the row as it is on disk
// now. Only rows the pass changed are written. A row changed elsewhere meanwhile stays as it is
// unless the user put another item into it: writing the same item back would have a later
// bidder bid on it again.
bool PassWritesRow(const BidSlot& atStart, const BidSlot& decided, const BidSlot& onDisk) {
  if (decided == atStart) return false;
  return !ChangedElsewhere(atStart, onDisk) || decided.itemNumber != atStart.itemNumber;
}

bool IsBlankText(const std::string& text) {
  return text.find_first_not_of(' ') == std::string::npos;
}

}  // namespace

std::string EntryView::StatusLine() const {
  return IsBlankText(statusText) && !notice.empty() ? notice : statusText;
}

void BidListUpdate::ShowUnreadable(EntryView& view) const {
  for (std::size_t row = 0; row < m_slots.size(); ++row) {
    view.rows.unreadable[row] = m_slots[row].IsUnreadable();
  }
  const std::string rows = UnreadableRowsMessage(m_slots, m_folder.ListFormat());
  if (rows.empty()) return;
  view.notice += (view.notice.empty() ? "" : "; ") + rows;
}

DateTime BidListUpdate::TakeSiteNow() {
  m_now.Take(m_siteTime);
  return m_now.AsDateTime();
}

bool BidListUpdate::Load(std::string& failure) {
  const std::optional<BidSlots> read = BidListFile::Read(m_folder, &failure);
  m_passNow = TakeSiteNow();
  m_slots = read.value_or(BlankSlots(m_folder.ListFormat()));
  BlankEnded(m_slots, m_passNow, m_folder.ListFormat());
  return read.has_value();
}

EntryView BidListUpdate::Open() {
  EntryView view;
  Load(view.statusText);  // left "" when the list is read
  view.rows.leadTime = std::to_string(kDefaultLeadTime);
  for (std::size_t row = 0; row < m_slots.size(); ++row) {
    ShowSlot(m_slots[row], view.rows, row);
    if (m_slots[row].leadTime > 0) view.rows.leadTime = std::to_string(m_slots[row].leadTime);
  }
  ShowUnreadable(view);
  return view;
}

EntryView BidListUpdate::Update(const EntryRows& typed) {
  EntryView view{.rows = typed, .statusText = " "};
  // Every row saved in this pass carries the lead time: one the reader would refuse must not
  // reach the file, where it would make each such row unreadable.
  const std::optional<int> leadTime = LeadTimeFromText(typed.leadTime);
  if (!leadTime) {
    view.statusText = kLeadTimeRangeMessage;
    ShowUnreadable(view);
    return view;
  }
  if (typed.leadTime.empty()) view.rows.leadTime = std::to_string(*leadTime);
  const BidSlots shown = m_slots;
  if (!Load(view.statusText)) {
    // Writing now would put blank rows over a list that may still hold verified items.
    return view;
  }
  const BidSlots atStart = m_slots;
  // A row another program took away or replaced since the window showed it (the bidder blanks
  // the row it attempted) is taken as it is now, unless the user typed another item into it:
  // looking the same item up again would bring back a row that was already bid on. A row that
  // has ended meanwhile is looked up as before and reported as ended.
  for (std::size_t k = 0; k < atStart.size(); ++k) {
    const bool ended = m_passNow > shown[k].EndTime();
    if (!ended && ChangedElsewhere(shown[k], atStart[k]) &&
        UserKeptItem(view.rows.itemNumber[k], shown[k])) {
      ShowSlot(atStart[k], view.rows, k);
    }
  }
  view.statusText = UpdateRows(view.rows, *leadTime, view.statusText);
  const bool saved = Save(atStart, view);
  // After the write: rows saved in this pass carry lead time 0 then ("00" passes).
  if (typed.leadTime == "0") view.statusText = kLeadTimeMessage;
  if (!saved) view.statusText = kSaveFailedMessage;
  ShowUnreadable(view);
  return view;
}

std::string BidListUpdate::UpdateRows(EntryRows& rows, int leadTime, std::string statusText) {
  const std::size_t count = rows.itemNumber.size();
  // Duplicates are cleared silently; empty item numbers count as equal, so an empty row
  // below another empty row loses its maximum bid.
  const std::string blankItem = BlankItemNumber(m_folder.ListFormat());
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = i + 1; j < count; ++j) {
      if (rows.itemNumber[i] != blankItem && rows.itemNumber[i] == rows.itemNumber[j]) {
        rows.itemNumber[j].clear();
        rows.maxBid[j].clear();
      }
    }
  }

  // The first failing row stops the pass for itself and every later row: they keep the
  // lines they had in the file.
  bool rowError = false;
  for (std::size_t k = 0; k < count; ++k) {
    BidSlot& slot = m_slots[k];
    if (slot.IsUnreadable()) {
      // Kept as it is whatever was typed over it: the user mends it in the file (the notice
      // names it), and the rows after it go on.
      ShowSlot(slot, rows, k);
      continue;
    }
    int dollars = 0;
    int cents = 0;
    if (!rowError) {
      const MaxBidCheck check = ParseMaxBid(rows.maxBid[k], dollars, cents);
      if (check != kMaxBidUsable) {
        statusText = MaxBidMessage(check);
        rowError = true;
      }
    }
    if (!rowError && rows.itemNumber[k] == slot.itemNumber && slot.statusFlag == 'V') {
      // The same verified item as saved: no lookup, only the amounts and the lead time.
      slot.maxBidDollars = dollars;
      slot.maxBidCents = cents;
      slot.leadTime = leadTime;
    } else if (!rowError) {
      const std::string typed = rows.itemNumber[k];
      const ItemLookupResult found =
          m_site.LookUpItem({.itemNumber = typed, .maxBid = {dollars, cents}, .now = m_passNow});
      // Taken before the result is examined: an ended new item is saved with its "V" and
      // drops out at the next read. A page without a readable end time is not taken.
      if (found.statusFlag == 'V' && found.endTime) {
        const DateTime& end = *found.endTime;
        slot = BidSlot{.itemNumber = typed,
                       .statusFlag = 'V',
                       .description = found.description,
                       .maxBidDollars = dollars,
                       .maxBidCents = cents,
                       .end = end,
                       .leadTime = leadTime};
      }
      if (found.blankRow) {
        slot = BlankSlot(m_folder.ListFormat());
        rows.maxBid[k].clear();
      }
      if (found.code != LookupResult::Ok) {
        statusText = found.message.empty() ? LookupMessage(found.code, typed) : found.message;
        rowError = true;
      }
      if (found.code == LookupResult::NotListed || found.code == LookupResult::Ended) {
        rows.itemNumber[k].clear();
        rows.maxBid[k].clear();
      }
    }
    rows.description[k] = slot.description;
  }
  return statusText;
}

bool BidListUpdate::Save(const BidSlots& atStart, EntryView& view) {
  EntryRows& rows = view.rows;
  const BidSlots decided = m_slots;
  const BidListRewrite saved =
      BidListFile::Modify(m_folder, BlankRowForm::Long, [&](BidSlots& onDisk) {
        BlankEnded(onDisk, m_passNow, m_folder.ListFormat());
        for (std::size_t k = 0; k < onDisk.size(); ++k) {
          if (PassWritesRow(atStart[k], decided[k], onDisk[k])) onDisk[k] = decided[k];
        }
        m_slots = onDisk;
      });
  if (!saved) {
    m_slots = atStart;  // still what the file holds
    return false;
  }
  if (saved.keptCopy) view.notice = KeptCopyMessage(*saved.keptCopy, m_folder.ListFormat());
  for (std::size_t k = 0; k < m_slots.size(); ++k) {
    rows.description[k] = m_slots[k].description;
    // A row the file holds otherwise than this pass decided (changed elsewhere meanwhile) is
    // shown as saved, unless the user has typed another item into it: a pass must not bring
    // back a row it did not write.
    if (m_slots[k] != decided[k] && UserKeptItem(rows.itemNumber[k], atStart[k])) {
      ShowSlot(m_slots[k], rows, k);
    }
  }
  return true;
}

}  // namespace kestrim::bid_entry
