#include "menu_app.h"

namespace kestrim::launcher {

bool CMenuApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  CMenuDlg dialog(m_context);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::launcher
