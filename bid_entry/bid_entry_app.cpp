#include "bid_entry_app.h"

#include "bid_entry_dlg.h"
#include "common/bid_list_file.h"

namespace kestrim {

bool CBidEntryApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  CBidEntryDlg dialog(m_context);
  // BIDDER and MENU end the window with a posted quit, which is neither OK nor Cancel: the
  // other program has been started already.
  if (dialog.DoModal(Backend()) == ui::kIdCancel) ClosingReminder();
  return false;
}

void CBidEntryApp::ClosingReminder() {
  if (!BidListFile::HasLiveRow()) return;
  if (Backend().MessageBox(kClosingReminderText, ui::kMbOkCancel | ui::kMbIconExclamation) ==
      ui::kIdOk) {
    m_context.launcher.Start(Program::Bidder);
  }
}

}  // namespace kestrim
