#pragma once
// The bid-entry program's engine: what opening the window shows, and the UPDATE BID
// INFORMATION pass over the five rows. The window hands in its rows as typed and shows the
// rows and the status text that come back; bid.txt, the site clock and the item lookups are
// touched only here. Runs on the window's thread; a pass blocks it for the site clock and up
// to five lookups.
//
// The pass, in order:
//   1. read bid.txt and take the site time ("now"); rows that ended before it are blanked; a
//      row another program took away since the window showed it is shown as it is now;
//   2. duplicate item numbers in the window are cleared silently;
//   3. rows 1 to 5: check the maximum bid; keep a verified row whose item number is unchanged
//      (only its amount and the lead time are taken), else look the item up; the first
//      failing row stops the pass for itself and every later row, which keep their lines;
//   4. bid.txt is rewritten under one lock with the file as it is then: only the rows this
//      pass changed are written, so a row the bidder attempted meanwhile is not brought back.
// A row of bid.txt that cannot be read is shown empty and marked, is never looked up or
// written over, and is named in the view's notice; a lead time outside the field rules
// (common/bid_field_rules.h) stops the pass before anything is written.

#include <array>
#include <string>

#include "common/bid_list_file.h"
#include "common/site_clock.h"
#include "platform/date_time.h"
#include "site/auction_site.h"
#include "site_now.h"

namespace kestrim::bid_entry {

// The window's five rows and its lead time. Item numbers are "" for an empty row.
struct EntryRows {
  std::array<std::string, kBidRows> itemNumber;
  std::array<std::string, kBidRows> maxBid;       // as typed, e.g. "1,250.00"
  std::array<std::string, kBidRows> description;  // shown only: 40 characters
  std::string leadTime;                           // seconds, as typed
  // Set by the engine: rows of bid.txt that cannot be read, kept as they are (not typed into).
  std::array<bool, kBidRows> unreadable{};
};

// What the window shows after opening or after a pass.
struct EntryView {
  EntryRows rows;
  std::string statusText;
  // Which rows cannot be read and are kept as they are, and where a copy of a file that was no
  // list is kept: for the user to mend. "" when there is nothing of the kind.
  std::string notice;
  // The status line: the status text, or the notice when the text has nothing to say.
  std::string StatusLine() const;
};

class BidListUpdate {
 public:
  BidListUpdate(const DataFolder& folder, SiteTimeSource& siteTime, AuctionSite& site)
      : m_folder(folder), m_siteTime(siteTime), m_site(site) {}

  // The saved list as the window shows it when it opens: ended rows blank, cents with two
  // digits, the lead time of the last row that has one above 0, else 15. Status: "", or why
  // the list cannot be read (UnreadableListMessage: "UNABLE TO READ BID LIST",
  // "bid.txt IS NOT A REGULAR FILE"). Changes nothing in bid.txt.
  EntryView Open();

  // One UPDATE BID INFORMATION pass over the rows as typed. The status text is " " when there
  // is nothing to report. A bid.txt that cannot be opened is not written at all, nor is any
  // file when the lead time is refused (kLeadTimeRangeMessage). An empty lead time is saved as
  // kDefaultLeadTime and shown so.
  EntryView Update(const EntryRows& typed);

 private:
  // Reads bid.txt into m_slots and blanks the rows that ended before "now" (taken after the
  // read). False when bid.txt cannot be read; m_slots are then blank and `failure` holds the
  // words for it (UnreadableListMessage), else it is left as it was.
  bool Load(std::string& failure);
  // Step 3 above over m_slots with the lead time `leadTime`; returns the status text.
  std::string UpdateRows(EntryRows& rows, int leadTime, std::string statusText);
  // Step 4 above; the rows of the window that another program changed meanwhile are shown as
  // they are now saved. False when bid.txt could not be rewritten.
  bool Save(const BidSlots& atStart, EntryView& view);
  // The notice and the unreadable marks of `view` from m_slots.
  void ShowUnreadable(EntryView& view) const;
  // The one call of the site clock: "now" of the last successful call of the run.
  DateTime TakeSiteNow();

  const DataFolder& m_folder;
  SiteTimeSource& m_siteTime;
  AuctionSite& m_site;
  SiteNow m_now;
  DateTime m_passNow;  // "now" of the current pass
  // During a pass the rows it decides; between passes the rows as last read or written, which
  // the window shows as saved.
  BidSlots m_slots{};
};

}  // namespace kestrim::bid_entry
