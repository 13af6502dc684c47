/*
 * Carries text between the controls and the string members through one exchange, and turns a press
 * of the update button into a chain that stops at the first failing step: field checks, site
 * check, file write, hand-over. The members are current only after UpdateData(true), and the
 * window only after UpdateData(false).
 */
#include "password_dlg.h"

#include "app/fatal_network_failure.h"
#include "common/credential_file.h"
#include "password_template.h"

namespace kestrim::credentials {

CPasswordDlg::CPasswordDlg(const PasswordProgramContext& context, AuctionSite& site,
                           NetworkRetry& retry, const std::string& protocolLine)
    : CDialog(PasswordTemplate(protocolLine)), m_context(context), m_site(site), m_retry(retry) {
  OnButton(kIdUpdatePassword, [this] { OnUpdatePasswordInformation(); });
  OnButton(kIdMenu, [this] { OnMenu(); });
}

void CPasswordDlg::DoDataExchange(ui::DataExchange& exchange) {
  exchange.Text(kIdPassword, m_password, kMaxFieldLength);
  exchange.Text(kIdUserId, m_userId, kMaxFieldLength);
  exchange.Text(kIdTitleBanner, m_bannerText);
  exchange.Text(kIdStatusLine, m_statusText);
}

bool CPasswordDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Window().SetProgramIcon(kPasswordIconId);
  m_bannerText = kBannerText;
  Window().SetCharFormat(kIdTitleBanner, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kIdStatusLine, ui::kStatusLineFormat, ui::kDialogGrey);
  UpdateData(false);
  Window().SetFocusTo(kIdUserId);
  return false;  // the focus is set
}

// UpdateData(false) writes all four texts, the two fields included, so what was typed survives
// because the press read it into the members first.
void CPasswordDlg::ShowStatus(const char* text) {
  m_statusText = text;
  UpdateData(false);
}

void CPasswordDlg::OnUpdatePasswordInformation() {
  UpdateData(true);
  if (m_userId.empty()) return ShowStatus(kEnterUserIdMessage);
  if (m_password.empty()) return ShowStatus(kEnterPasswordMessage);
  // size() counts bytes: a text of 25 passes, one of 26 stops here before the site is asked.
  if (m_userId.size() > CredentialFile::kMaxTextLength ||
      m_password.size() > CredentialFile::kMaxTextLength) {
    return ShowStatus(kTooLongMessage);
  }

  // Each press starts with no failure counted: one wait and repeat per press.
  m_retry.Clear();
  const PairVerdict verdict = EndOnFatalNetworkFailure(Backend(), m_context.services.exit, [&] {
    return m_site.CheckUserIdAndPassword(m_userId, m_password);
  });
  // Only Rejected stops the press; any other verdict goes on to storing the pair.
  if (verdict == PairVerdict::Rejected) return ShowStatus(kInvalidPairMessage);

  try {
    // Has to succeed before the launcher starts: on a CredentialFileError the return leaves the
    // window open for another press.
    CredentialFile::Write(m_context.services.folder, m_userId, m_password,
                          m_context.services.settings.credentialKey);
  } catch (const CredentialFileError& error) {
    MessageBox(error.what(), ui::kMbOk | ui::kMbIconExclamation);
    return;
  }
  m_context.services.launcher.Start(Program::Menu);
  PostQuit();  // a hand-over, neither OK nor Cancel
}

void CPasswordDlg::OnMenu() {
  m_context.services.launcher.Start(Program::Menu);
  PostQuit();
}

}  // namespace kestrim::credentials
