#include "menu_app.h"

#include "common/data_folder.h"

namespace kestrim::launcher {

bool CMenuApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The data folder decides which files the buttons look for.
  CMenuDlg dialog(m_context, m_context.services.folder.Protocol());
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::launcher
