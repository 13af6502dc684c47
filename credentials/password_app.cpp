#include "password_app.h"

#include "common/site_protocol.h"

namespace kestrim::credentials {

bool CPasswordApp::InitInstance() {
  SetDialogBkColor(ui::kDialogGrey, ui::kBlack);
  // A REST folder's user is told that bids do not go through these details.
  const SiteProtocolKind protocol = m_context.services.folder.Protocol();
  CPasswordDlg dialog(m_context,
                      protocol == SiteProtocolKind::Rest ? ProtocolDescription(protocol) : "");
  dialog.DoModal(Backend());
  return false;  // the program ends with its window
}

}  // namespace kestrim::credentials
