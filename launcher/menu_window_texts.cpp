/*
 * Gathers the launcher window's layout with texts for its banner, status line and message boxes,
 * taken from shared constants. The REST flag changes only the layout; messages of both protocols
 * are listed either way.
 */
#include "launcher/menu_window_texts.h"

#include <string>

#include "common/credential_file.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "launcher/menu_dlg.h"
#include "launcher/menu_templates.h"
#include "launcher/version_check.h"
#include "rest/oauth_client.h"
#include "rest/rest_account.h"

namespace kestrim::launcher {

ui::WindowTexts MenuWindowTexts(bool rest) {
  ui::WindowTexts texts{
      .layout = MenuTemplate(rest ? ProtocolDescription(SiteProtocolKind::Rest) : std::string()),
      .bannerId = kIdTitleBanner,
      .statusLineId = kIdStatusLine};
  texts.Add(kIdTitleBanner, kBannerText);
  for (const char* message : {kProvidePasswordMessage, kProvideBidEntryMessage}) {
    texts.Add(kIdStatusLine, message);
  }
  for (const char* problem : {kCredentialFileDamagedMessage, kCredentialFileUnreadableMessage,
                              rest::kAccountFileDamagedMessage, rest::kConnectAgainMessage}) {
    // CMenuDlg pads a sign-in problem the same way; the two messages above already end in the
    // blanks.
    texts.Add(kIdStatusLine, std::string(problem) + kStatusPadding);
  }
  // Answering null for every variable keeps this machine's environment out of the address in the
  // update message.
  texts.boxes = {kCredentialFileMadePrivateMessage, kCredentialFileOpenMessage,
                 kUpdateMessage + Settings::FromEnvironment([](const char*) {
                                    return nullptr;
                                  }).updateWebAddress};
  return texts;
}

}  // namespace kestrim::launcher
