#include "password_app.h"

namespace kestrim::credentials {

bool CPasswordApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  CPasswordDlg dialog(m_context);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::credentials
