#include "menu_app.h"

#include <filesystem>

#include "common/bid_list_file.h"
#include "common/site_protocol.h"

namespace kestrim::launcher {

bool CMenuApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The data folder (the current directory) decides which files the buttons look for.
  std::error_code error;
  const SiteProtocolKind protocol = ProtocolOfFolder(std::filesystem::current_path(error));
  BidListFile::UseFormat(BidListFormatOf(protocol));
  CMenuDlg dialog(m_context, protocol);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::launcher
