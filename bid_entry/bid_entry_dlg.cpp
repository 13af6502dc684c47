/*
 * Runs the bid-entry window: typed text moves from the controls into string members, goes to
 * m_update as rows, and comes back as a view to display. UpdateData(true) reads the controls and
 * UpdateData(false) writes them, both through DoDataExchange, so a handler must read before it
 * uses the members and write after it changes them. OK runs the update pass, while the other
 * buttons start another program or open the groups window.
 */
#include "bid_entry_dlg.h"

#include "about_dlg.h"
#include "app/fatal_network_failure.h"
#include "bid_entry_templates.h"
#include "entry_site_words.h"
#include "groups_dlg.h"

namespace kestrim {

using namespace bid_entry;

namespace {

// Shows the wait cursor for the life of the guard, also when the pass ends by an exception.
class WaitCursor {
 public:
  explicit WaitCursor(ui::DialogWindow& window) : m_window(window) { m_window.SetWaitCursor(true); }
  ~WaitCursor() { m_window.SetWaitCursor(false); }
  // A copy's destructor would switch the wait cursor off while the first guard still needs it.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  ui::DialogWindow& m_window;
};

}  // namespace

// The base class is built before m_site is set, so the template has to be made from the site
// parameter.
CBidEntryDlg::CBidEntryDlg(const BidEntryContext& context, AuctionSite& site, NetworkRetry& retry)
    : CDialog(
          MainTemplate({.itemDigits = ItemNumberLimit(site), .protocolLine = ProtocolLine(site)})),
      m_context(context),
      m_site(site),
      m_retry(retry),
      m_update(context.services.folder, context.siteClock, site) {
  OnButton(kBidderId, [this] { OnBidder(); });
  OnButton(kMenuId, [this] { OnMenu(); });
  OnButton(kGroupsId, [this] { OnGroups(); });
}

// Fields and members pair up by index, so each id array must keep the order of its member array.
void CBidEntryDlg::DoDataExchange(ui::DataExchange& exchange) {
  for (std::size_t row = 0; row < kItemNumberIds.size(); ++row) {
    exchange.Text(kItemNumberIds[row], m_itemNumber[row], ItemNumberLimit(m_site));
  }
  for (std::size_t row = 0; row < kDescriptionIds.size(); ++row) {
    exchange.Text(kDescriptionIds[row], m_description[row], kDescriptionLimit);
  }
  exchange.Text(kLeadTimeId, m_leadTime, kLeadTimeLimit);
  for (std::size_t row = 0; row < kMaxBidIds.size(); ++row) {
    exchange.Text(kMaxBidIds[row], m_maxBid[row], kMaxBidLimit);
  }
  exchange.Text(kTitleBannerId, m_titleBanner);
  exchange.Text(kStatusLineId, m_statusLine);
}

bool CBidEntryDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Window().AddSystemMenuItem(kAboutMenuText, kAboutCommand);
  Window().SetProgramIcon(kProgramIconId);
  m_titleBanner = "BID ENTRY";
  Window().SetCharFormat(kTitleBannerId, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kStatusLineId, ui::kStatusLineFormat, ui::kDialogGrey);
  m_retry.Clear();
  EntryView opened = m_update.Open();
  // OpeningStatus takes the text Open returned, so this must come before Show builds the status
  // line.
  opened.statusText = OpeningStatus(m_site, opened.statusText);
  Show(opened);
  UpdateData(false);
  return true;
}

void CBidEntryDlg::OnSysCommand(unsigned command) {
  // Windows uses the low four bits of a system command itself, so they are masked off: 0x0013
  // compares as 0x0010.
  if ((command & 0xFFF0) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal(Backend());
    return;
  }
  CDialog::OnSysCommand(command);
}

void CBidEntryDlg::OnBidder() {
  m_context.services.launcher.Start(Program::Bidder);
  PostQuit();
}

void CBidEntryDlg::OnMenu() {
  m_context.services.launcher.Start(Program::Menu);
  PostQuit();
}

void CBidEntryDlg::OnGroups() {
  UpdateData(true);
  std::string items;
  for (const std::string& item : m_itemNumber) {
    const std::size_t first = item.find_first_not_of(' ');
    // Blank rows are skipped, which also ensures that find_last_not_of finds a character below; "
    // 123 " gives first 2, last 4, length 3.
    if (first == std::string::npos) continue;
    items +=
        (items.empty() ? "" : " ") + item.substr(first, item.find_last_not_of(' ') - first + 1);
  }
  CGroupsDlg groups(m_context.services.folder, items);
  groups.DoModal(Backend());
}

bid_entry::EntryRows CBidEntryDlg::TypedRows() const {
  return {.itemNumber = m_itemNumber,
          .maxBid = m_maxBid,
          .description = m_description,
          .leadTime = m_leadTime};
}

// Changes the members only; the caller's UpdateData(false) puts them on screen.
void CBidEntryDlg::Show(const bid_entry::EntryView& view) {
  m_itemNumber = view.rows.itemNumber;
  m_maxBid = view.rows.maxBid;
  m_description = view.rows.description;
  m_leadTime = view.rows.leadTime;
  m_statusLine = view.StatusLine();
}

void CBidEntryDlg::OnOK() {
  UpdateData(true);
  m_statusLine = " ";
  // Being a named local, the guard lasts until the results have been written to the controls.
  const WaitCursor waitCursor(Window());
  Show(EndOnFatalNetworkFailure(Backend(), m_context.services.exit,
                                [this] { return m_update.Update(TypedRows()); }));
  UpdateData(false);
}

}  // namespace kestrim
