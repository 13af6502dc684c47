#include "menu_dlg.h"

#include "about_dlg.h"
#include "common/bid_list_file.h"
#include "menu_templates.h"
#include "version_check.h"

namespace kestrim::launcher {

CMenuDlg::CMenuDlg(const MenuProgramContext& context, AuctionSite& site)
    : CDialog(MenuTemplate(site.Kind() == SiteProtocolKind::Rest ? ProtocolDescription(site.Kind())
                                                                 : "")),
      m_context(context),
      m_site(site) {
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

// Details that are there but cannot be used are reported on the status line as missing ones
// are, in the same style; a notice about usable ones (a wor.txt that was open to others, and is
// now the user's only or could not be made so) is told in a box before the program starts.
bool CMenuDlg::SignInDetailsUsable() {
  const SignInDetailsTest details = m_site.TestSignInDetails();
  if (!details.stored) {
    ShowStatus(kProvidePasswordMessage);
    return false;
  }
  if (!details.Usable()) {
    ShowStatus(details.problem + kStatusPadding);
    return false;
  }
  if (!details.notice.empty()) {
    Backend().MessageBox(details.notice, ui::kMbOk | ui::kMbIconExclamation);
  }
  return true;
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
