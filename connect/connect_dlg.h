#pragma once
// CConnectDlg: the connect window. The user types the keyset (client ID, client secret shown
// masked, RuName), chooses PRODUCTION or SANDBOX, and presses OPEN EBAY CONSENT PAGE: the page
// opens in the browser and its address shows in the window for a browser that did not open.
// After agreeing on eBay's page the user pastes the address the browser landed on and presses
// FINISH CONNECTING. The status line shows the words of each step; the line under the banner
// says which protocol the folder bids through now. Enter in a field and Escape close the
// window (standard OK and Cancel), as in every window of the suite. Everything the buttons
// mean is ConnectSteps' (connect_steps.h); the window shows and forwards.

#include <filesystem>
#include <functional>
#include <string>

#include "common/program_services.h"
#include "connect_steps.h"
#include "platform/dialog/cdialog.h"
#include "platform/pc_clock.h"
#include "rest/connect_account.h"

namespace kestrim::connect {

inline constexpr const char* kBannerText = "KESTRIM CONNECT";

// Everything the connect program reaches outside itself; tests hand in fakes and the practice
// site.
struct ConnectProgramContext {
  // launcher: opens the consent page (or nothing, --no-browser); pc: the tokens' expiry instants
  ProgramServices services;
  rest::RestEnvironment environment = rest::RestEnvironment::Production;  // chosen at the start
  std::function<bool()> keyringAnswers = &rest::KeyringAnswers;
};

class CConnectDlg : public ui::CDialog {
 public:
  explicit CConnectDlg(const ConnectProgramContext& context);

  bool OnInitDialog() override;

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;

 private:
  void OnChooseEnvironment(rest::RestEnvironment environment);
  void OnOpenConsentPage();
  void OnFinish();
  void Show(const ConnectView& view);

  rest::ConnectAccount m_account;
  ConnectSteps m_steps;
  rest::RestEnvironment m_environmentChoice;
  std::string m_clientId;
  std::string m_clientSecret;
  std::string m_ruName;
  std::string m_environment;
  std::string m_consentAddress;
  std::string m_pastedAddress;
  std::string m_protocol;
  std::string m_bannerText;
  std::string m_statusText;
};

}  // namespace kestrim::connect
