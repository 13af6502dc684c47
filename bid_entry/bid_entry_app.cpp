#include "bid_entry_app.h"

#include "bid_entry_dlg.h"
#include "common/bidder_restart_offer.h"

namespace kestrim {

bool CBidEntryApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  CBidEntryDlg dialog(m_context);
  // BIDDER and MENU end the window with a posted quit, which is neither OK nor Cancel: the
  // other program has been started already.
  if (dialog.DoModal(Backend()) == ui::kIdCancel) {
    OfferBidderRestart(Backend(), m_context.services.launcher);
  }
  return false;
}

}  // namespace kestrim
