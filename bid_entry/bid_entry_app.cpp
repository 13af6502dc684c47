#include "bid_entry_app.h"

#include "app/bidder_restart_offer.h"
#include "bid_entry_dlg.h"
#include "common/bid_list_file.h"
#include "site/folder_site.h"

namespace kestrim {

bool CBidEntryApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The data folder's protocol decides for the whole run: the bid list's format, how items are
  // looked up, and what the window says of it.
  NetworkRetry retry(m_context.services.pc);
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(m_context.services, retry);
  // A REST folder's keyset is read now, before the window opens.
  site->LookupProblem();
  CBidEntryDlg dialog(m_context, *site, retry);
  // BIDDER and MENU end the window with a posted quit, which is neither OK nor Cancel: the
  // other program has been started already.
  if (dialog.DoModal(Backend()) == ui::kIdCancel) {
    OfferBidderRestart(m_context.services);
  }
  return false;
}

}  // namespace kestrim
