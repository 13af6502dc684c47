#pragma once
// The bidder's in-memory bid list and what each reload brings: the five rows of bid.txt, the
// site time and the kind of connection (the credentials are the folder's site's:
// site/auction_site.h). LoadBidList drops the rows the bidder must not bid on; SelectNextSlot
// chooses the auction that ends first.

#include <array>
#include <filesystem>
#include <optional>
#include <string>

#include "common/bid_list_file.h"
#include "common/settings.h"
#include "common/site_clock.h"
#include "platform/date_time.h"
#include "platform/power/power_services.h"

namespace kestrim::bidder {

// A row plus what the latest load computed for it.
struct LiveSlot : BidSlot {
  double minutesLeft = 0;  // whole minutes of timeLeft, truncated toward zero
  DateTimeSpan timeLeft;   // end time minus the site time of the load
};

// The latest choice: its row, and the two of its values that outlive it. A selection that
// finds no live row leaves all three as they were, and the next load's dial-up decision and
// the lead time shown after the stop read them as the last choice left them (0 before any).
struct ChosenSlot {
  int index = 0;
  double minutesLeft = 0;
  int leadTime = 0;
};

enum class LoadResult { Loaded, ClockFailed };

class BidList {
 public:
  BidList(const DataFolder& folder, SiteTimeSource& siteClock, PowerServices& power)
      : m_folder(folder), m_siteClock(siteClock), m_power(power) {}

  LoadResult LoadBidList();
  // Whether a slot was chosen. ChosenSlot names the earliest live slot even when its maximum
  // bid has no whole dollars, but then the answer is that none was chosen.
  bool SelectNextSlot();

  // Blanks a slot as the bidder does: ten-space item number, no dollars; the rest stays.
  void MakeBlank(BidSlot& slot) const;

  // After an attempt on the chosen row: blanks it in memory, and in bid.txt
  // under one lock, only while the row there is still the one the load read (same item and
  // fields; a row the user changed meanwhile stays). Every other row is written as it now is
  // in the file (an unreadable one as it was), blank rows in the short form. When no row was
  // attempted, bid.txt is not touched. Returns false only when an attempted row could not be
  // removed from the file.
  bool BlankAttemptedRow();
  // Set when the latest BlankAttemptedRow found bid.txt no list and kept a copy of it first.
  const std::optional<std::filesystem::path>& KeptCopy() const { return m_keptCopy; }
  // Whether bid.txt changed since the latest load (a stat, no read).
  bool ListChanged() const { return BidListFile::Stamp(m_folder) != m_loadedStamp; }

  std::array<LiveSlot, kBidRows>& Slots() { return m_slots; }
  // The rows as the latest successful read found them (unreadable ones among them).
  const BidSlots& LoadedRows() const { return m_loadedRows; }
  const ChosenSlot& Chosen() const { return m_chosen; }
  // The chosen row as the latest load computed it (blank once it was attempted).
  const LiveSlot& ChosenRow() const { return m_slots[m_chosen.index]; }
  // The site time of the latest successful load, or as SetSiteNow replaced it.
  const SiteTime& LoadedSiteNow() const { return m_siteNow; }
  void SetSiteNow(const SiteTime& now) { m_siteNow = now; }
  unsigned ConnectionFlags() const { return m_connectionFlags; }
  // Whether the latest load could not open bid.txt: the slots in memory are then not the
  // user's list, and must not be written over it.
  bool LastReadFailed() const { return !m_readFailure.empty(); }
  // Why the latest load could not open bid.txt (UnreadableListMessage); "" after a read.
  const std::string& ReadFailure() const { return m_readFailure; }

 private:
  void CheckSlots();

  const DataFolder& m_folder;
  SiteTimeSource& m_siteClock;
  PowerServices& m_power;
  std::array<LiveSlot, kBidRows> m_slots{};
  BidSlots m_loadedRows;  // as the latest successful read found them, before any blanking
  BidListFileStamp m_loadedStamp;
  SiteTime m_siteNow;
  unsigned m_connectionFlags = 0;
  ChosenSlot m_chosen;
  std::string m_readFailure;
  std::optional<std::filesystem::path> m_keptCopy;
};

}  // namespace kestrim::bidder
