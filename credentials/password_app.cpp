#include "password_app.h"

#include <memory>

#include "common/network_retry.h"
#include "common/site_protocol.h"
#include "site/folder_site.h"

namespace kestrim::credentials {

bool CPasswordApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // The folder's site checks the pair; a REST folder's user is told that bids do not go through
  // these details.
  const SiteProtocolKind protocol = m_context.services.folder.Protocol();
  NetworkRetry retry(m_context.services.pc);
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(m_context.services, retry);
  CPasswordDlg dialog(m_context, *site, retry,
                      protocol == SiteProtocolKind::Rest ? ProtocolDescription(protocol) : "");
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::credentials
