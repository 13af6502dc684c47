/*
 * Moves text between the connect window's controls and ConnectSteps. Each button handler first
 * reads the controls into the members, then acts, then writes the members back through
 * DoDataExchange. Show is the shared last step after opening, consent and finish, and takes
 * status, address and protocol from a ConnectView.
 */
#include "connect_dlg.h"

#include "connect_template.h"

namespace kestrim::connect {

// m_steps keeps a reference to m_account, so m_account must stay declared before it in the class.
CConnectDlg::CConnectDlg(const ConnectProgramContext& context)
    : CDialog(ConnectTemplate()),
      m_account(context.services.web, context.services.pc, context.services.settings,
                context.services.folder.Path(), context.services.launcher, context.keyringAnswers),
      m_steps(m_account, context.services.folder),
      m_environmentChoice(context.environment) {
  OnButton(kIdProduction, [this] { OnChooseEnvironment(rest::RestEnvironment::Production); });
  OnButton(kIdSandbox, [this] { OnChooseEnvironment(rest::RestEnvironment::Sandbox); });
  OnButton(kIdOpenConsentPage, [this] { OnOpenConsentPage(); });
  OnButton(kIdFinish, [this] { OnFinish(); });
}

void CConnectDlg::DoDataExchange(ui::DataExchange& exchange) {
  exchange.Text(kIdClientId, m_clientId, kMaxKeysetFieldLength);
  exchange.Text(kIdClientSecret, m_clientSecret, kMaxKeysetFieldLength);
  exchange.Text(kIdRuName, m_ruName, kMaxKeysetFieldLength);
  exchange.Text(kIdEnvironment, m_environment);
  exchange.Text(kIdConsentAddress, m_consentAddress);
  exchange.Text(kIdPastedAddress, m_pastedAddress, kMaxPastedAddressLength);
  exchange.Text(kIdProtocol, m_protocol);
  exchange.Text(kIdTitleBanner, m_bannerText);
  exchange.Text(kIdStatusLine, m_statusText);
}

bool CConnectDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  Window().SetProgramIcon(kConnectIconId);
  // Banner and environment are set before Show, whose UpdateData(false) puts them on screen
  // together with the opening view.
  m_bannerText = kBannerText;
  m_environment = EnvironmentLabel(m_environmentChoice);
  Window().SetCharFormat(kIdTitleBanner, ui::kBannerFormat, ui::kDialogGrey);
  Window().SetCharFormat(kIdStatusLine, ui::kStatusLineFormat, ui::kDialogGrey);
  Show(m_steps.Opening());
  Window().SetFocusTo(kIdClientId);
  return false;  // the focus is set
}

void CConnectDlg::Show(const ConnectView& view) {
  m_statusText = view.status;
  m_consentAddress = view.consentAddress;
  m_protocol = view.protocol;
  UpdateData(false);
}

void CConnectDlg::OnChooseEnvironment(rest::RestEnvironment environment) {
  // Without this read, the UpdateData(false) below would put old member values over a keyset that
  // is typed but not yet used.
  UpdateData(true);
  // The choice counts from the next consent page on: Finish is given no environment, so a switch
  // made after the page was opened does not reach it.
  m_environmentChoice = environment;
  m_environment = EnvironmentLabel(environment);
  UpdateData(false);
}

void CConnectDlg::OnOpenConsentPage() {
  UpdateData(true);
  Show(m_steps.OpenConsentPage(TypedKeyset(m_clientId, m_clientSecret, m_ruName),
                               m_environmentChoice));
}

void CConnectDlg::OnFinish() {
  UpdateData(true);
  Window().SetWaitCursor(true);  // eBay's token endpoint answers within the request deadline
  const ConnectView view = m_steps.Finish(m_pastedAddress);
  Window().SetWaitCursor(false);
  Show(view);
}

}  // namespace kestrim::connect
