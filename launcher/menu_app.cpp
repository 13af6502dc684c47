#include "menu_app.h"

#include "common/bid_list_file.h"
#include "common/site_protocol.h"

namespace kestrim::launcher {

bool CMenuApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The data folder decides which files the buttons look for.
  const SiteProtocolKind protocol = ProtocolOfFolder(m_context.services.folder.Path());
  BidListFile::UseFormat(BidListFormatOf(protocol));
  CMenuDlg dialog(m_context, protocol);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::launcher
