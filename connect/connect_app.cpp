#include "connect_app.h"

namespace kestrim::connect {

bool CConnectApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  CConnectDlg dialog(m_context);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::connect
