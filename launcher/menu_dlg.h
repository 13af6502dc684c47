#pragma once
// CMenuDlg: the launcher's window. Before its window shows, the version check runs (and may end
// the program). BIDDER, BID ENTRY and PASSWORD each test the data files the started program
// needs, in order, and either name what is missing on the status line or start the program and
// close the launcher. Escape closes it. The files depend on the folder's protocol, which the app
// hands in:
//
//   classic  BIDDER: wor.txt, then bid.txt; BID ENTRY: wor.txt
//   REST     BIDDER: the REST account file, then bid-rest.txt; BID ENTRY: the account file;
//            and the window says that bids go through the REST API

#include <string>

#include "common/program_services.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "launcher/version_check.h"
#include "platform/dialog/cdialog.h"
#include "platform/net/web_client.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"
#include "site/auction_site.h"

namespace kestrim::launcher {

// Status texts, exactly as shown: both end in four blanks.
inline constexpr const char* kProvidePasswordMessage = "PLEASE PROVIDE PASSWORD    ";
inline constexpr const char* kProvideBidEntryMessage = "PLEASE PROVIDE BID ENTRY INFORMATION    ";
inline constexpr const char* kBannerText = "KESTRIM MENU";
// Ends every status text of the launcher's own, as it ends the two above.
inline constexpr const char* kStatusPadding = "    ";

// Everything the launcher reaches outside itself; tests hand in fakes.
struct MenuProgramContext {
  ProgramServices services;
};

class CMenuDlg : public ui::CDialog {
 public:
  // `site`, the folder's, tests the sign-in details; its protocol decides what the window says.
  CMenuDlg(const MenuProgramContext& context, AuctionSite& site);

  bool OnInitDialog() override;
  void OnSysCommand(unsigned command) override;

 protected:
  void DoDataExchange(ui::DataExchange& exchange) override;

 private:
  void OnBidder();
  void OnBidEntry();
  void OnPassword();
  // The folder's sign-in details (wor.txt, or the REST account file) are there and usable;
  // else their status is shown. A notice about usable ones is told in a box first.
  bool SignInDetailsUsable();
  void ShowStatus(const std::string& text);
  // The check's box, and the end of the program for an outdated version.
  void ShowVersionCheck(const VersionCheckView& check);
  void HandOver(Program program);

  const MenuProgramContext& m_context;
  AuctionSite& m_site;
  std::string m_bannerText;
  std::string m_statusText;
};

}  // namespace kestrim::launcher
