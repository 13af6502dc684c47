#pragma once
// The bid-entry program's one window: five rows of item number, maximum bid and description,
// one lead time for all rows, and the buttons UPDATE BID INFORMATION (Enter), BIDDER, MENU and
// GROUPS... (the bid groups' box, groups_dlg.h).
// The window shows and forwards; the rules of opening and of the update pass are its engine's
// (bid_entry::BidListUpdate); items are looked up on the folder's site, which also decides how
// long an item number may be and what is said of the protocol (entry_site_words.h). Runs on
// the user-interface thread; the site clock, the lookups and any retry wait block it.

#include <array>
#include <string>

#include "bid_entry_context.h"
#include "bid_list_update.h"
#include "common/network_retry.h"
#include "platform/dialog/cdialog.h"
#include "site/auction_site.h"

namespace kestrim {

class CBidEntryDlg : public ui::CDialog {
 public:
  // `retry` is the program's one network retry, which the site's lookups use.
  CBidEntryDlg(const BidEntryContext& context, AuctionSite& site, NetworkRetry& retry);

  // Loads the saved list into the window; the status line stays empty (a REST folder's account
  // that cannot be used is named there).
  bool OnInitDialog() override;
  // Command 16 (after masking with 0xFFF0) opens the About box.
  void OnSysCommand(unsigned command) override;

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;
  // UPDATE BID INFORMATION: checks the rows, looks up new items, rewrites bid.txt. Never
  // closes the window.
  void OnOK() override;

 private:
  void OnBidder();
  void OnMenu();
  // GROUPS...: the bid groups' box, opened with the window's items.
  void OnGroups();
  bid_entry::EntryRows TypedRows() const;
  void Show(const bid_entry::EntryView& view);

  const BidEntryContext& m_context;
  AuctionSite& m_site;
  NetworkRetry& m_retry;  // cleared only when the window opens: one retry per run
  bid_entry::BidListUpdate m_update;

  // One field per control.
  std::array<std::string, 5> m_itemNumber;
  std::array<std::string, 5> m_description;
  std::string m_leadTime;
  std::array<std::string, 5> m_maxBid;
  std::string m_titleBanner;
  std::string m_statusLine;
};

}  // namespace kestrim
