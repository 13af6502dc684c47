#include "menu_app.h"

#include <memory>

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "site/folder_site.h"

namespace kestrim::launcher {

bool CMenuApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The data folder's site decides which files the buttons look for. Its network retry is
  // unused: the launcher sends nothing through the site.
  NetworkRetry retry(m_context.services.pc);
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(m_context.services, retry);
  CMenuDlg dialog(m_context, *site);
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::launcher
