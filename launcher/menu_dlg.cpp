#include "menu_dlg.h"

#include "about_dlg.h"
#include "common/bid_list_file.h"
#include "common/credential_file.h"
#include "menu_templates.h"
#include "site/rest/rest_account_check.h"
#include "version_check.h"

namespace kestrim::launcher {

CMenuDlg::CMenuDlg(const MenuProgramContext& context, SiteProtocolKind protocol)
    : CDialog(
          MenuTemplate(protocol == SiteProtocolKind::Rest ? ProtocolDescription(protocol) : "")),
      m_context(context),
      m_protocol(protocol) {
  OnButton(kIdBidder, [this] { OnBidder(); });
  OnButton(kIdBidEntry, [this] { OnBidEntry(); });
  OnButton(kIdPassword, [this] { OnPassword(); });
}

void CMenuDlg::DoDataExchange(ui::DataExchange& exchange) {
  exchange.Text(kIdTitleBanner, m_bannerText);
  exchange.Text(kIdStatusLine, m_statusText);
}

// Runs before the window becomes visible, so a version check that ends the program leaves
// nothing on the screen but its message box.
bool CMenuDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Window().AddSystemMenuItem(kAboutMenuText, kAboutCommand);
  Window().SetProgramIcon(kMenuIconId);
  m_bannerText = kBannerText;
  Window().SetCharFormat(kIdTitleBanner, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kIdStatusLine, ui::kStatusLineFormat, ui::kDialogGrey);
  ShowVersionCheck(RunVersionCheck(m_context.services.web, m_context.services.settings,
                                   m_context.services.folder));
  UpdateData(false);
  return true;  // the first tab stop (BIDDER) takes the focus
}

void CMenuDlg::ShowVersionCheck(const VersionCheckView& check) {
  switch (check.notice) {
    case VersionCheckView::Notice::None:
      return;
    case VersionCheckView::Notice::Failed:
      Backend().MessageBox(check.message, ui::kMbOk | ui::kMbIconStop);
      return;
    case VersionCheckView::Notice::Outdated:
      Backend().MessageBox(check.message, ui::kMbOk | ui::kMbIconExclamation);
      m_context.services.exit.Exit(kOutdatedExitStatus);
      return;
  }
}

void CMenuDlg::OnSysCommand(unsigned command) {
  if ((command & ~0xFu) == kAboutCommand) {
    CAboutDlg about;
    about.DoModal(Backend());
    return;
  }
  CDialog::OnSysCommand(command);
}

void CMenuDlg::ShowStatus(const std::string& text) {
  m_statusText = text;
  UpdateData(false);
}

// The started program is not waited for and its start not checked: the launcher closes anyway.
void CMenuDlg::HandOver(Program program) {
  m_context.services.launcher.Start(program);
  PostQuit();
}

// A damaged or unreadable wor.txt is reported on the status line as a missing one is, in the
// same style; one that was open to others (and is now the user's only, or could not be made
// so) is told in a message box before the program starts.
bool CMenuDlg::CredentialFileUsable() {
  const CredentialRead read =
      CredentialFile::Read(m_context.services.folder, m_context.services.settings.credentialKey);
  const char* notice = CredentialFileNotice(read);
  if (notice == nullptr) return true;
  if (read.state != CredentialFileState::Ok) {
    ShowStatus(std::string(notice) + kStatusPadding);
    return false;
  }
  Backend().MessageBox(notice, ui::kMbOk | ui::kMbIconExclamation);
  return true;
}

bool CMenuDlg::SignInDetailsUsable() {
  if (m_protocol == SiteProtocolKind::Rest) {
    const std::string problem = RestAccountProblem(m_context.services.folder.Path());
    if (problem.empty()) return true;
    ShowStatus(problem + kStatusPadding);
    return false;
  }
  if (!CredentialFile::Exists(m_context.services.folder)) {
    ShowStatus(kProvidePasswordMessage);
    return false;
  }
  return CredentialFileUsable();
}

// The bid list is the folder's own (DataFolder::ListFormat): bid.txt or bid-rest.txt.
void CMenuDlg::OnBidder() {
  if (!SignInDetailsUsable()) return;
  if (!BidListFile::Exists(m_context.services.folder)) return ShowStatus(kProvideBidEntryMessage);
  HandOver(Program::Bidder);
}

void CMenuDlg::OnBidEntry() {
  if (!SignInDetailsUsable()) return;
  HandOver(Program::BidEntry);
}

void CMenuDlg::OnPassword() { HandOver(Program::Password); }

}  // namespace kestrim::launcher
