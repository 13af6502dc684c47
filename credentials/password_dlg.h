#pragma once
// CPasswordDlg: the credentials window. The user types the user ID and the password and presses
// UPDATE PASSWORD INFORMATION; unless the site rejects the pair it is stored in wor.txt and
// the launcher takes over. The pair is checked by the folder's site, which the app hands in.
// MENU goes back to the launcher without storing anything. Enter in a field and Escape close
// the window (standard OK and Cancel) without checking, storing or starting anything. In a REST
// folder (the app's choice) the window also says that bids go through the REST API, where these
// details are not used.

#include <string>

#include "common/network_retry.h"
#include "common/program_services.h"
#include "common/settings.h"
#include "credentials/credentials_messages.h"
#include "platform/dialog/cdialog.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"
#include "site/auction_site.h"

namespace kestrim::credentials {

inline constexpr const char* kBannerText = "PASSWORD";

// Everything the credentials program reaches outside itself; tests hand in fakes.
struct PasswordProgramContext {
  ProgramServices services;
};

class CPasswordDlg : public ui::CDialog {
 public:
  // `site` checks the pair on `retry`, the site's network retry, which each press clears: one
  // wait and repeat per press. `protocolLine`: what the window says of the folder's protocol;
  // none when empty (classic).
  CPasswordDlg(const PasswordProgramContext& context, AuctionSite& site, NetworkRetry& retry,
               const std::string& protocolLine = "");

  bool OnInitDialog() override;

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;

 private:
  void OnUpdatePasswordInformation();
  void OnMenu();
  void ShowStatus(const char* text);

  const PasswordProgramContext& m_context;
  AuctionSite& m_site;
  NetworkRetry& m_retry;
  std::string m_password;
  std::string m_userId;
  std::string m_bannerText;
  std::string m_statusText;
};

}  // namespace kestrim::credentials
