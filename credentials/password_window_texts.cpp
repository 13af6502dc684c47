/*
 * Pairs the window's layout with the texts its banner and status line can hold, built from the
 * same template and constants the dialog uses.
 */
#include "credentials/password_window_texts.h"

#include <string>

#include "common/site_protocol.h"
#include "credentials/password_dlg.h"
#include "credentials/password_template.h"

namespace kestrim::credentials {

ui::WindowTexts PasswordWindowTexts(bool rest) {
  ui::WindowTexts texts{.layout = PasswordTemplate(
                            rest ? ProtocolDescription(SiteProtocolKind::Rest) : std::string()),
                        .bannerId = kIdTitleBanner,
                        .statusLineId = kIdStatusLine};
  texts.Add(kIdTitleBanner, kBannerText);
  // These are the four messages the dialog passes to ShowStatus; a new one there belongs here too.
  for (const char* message :
       {kEnterUserIdMessage, kEnterPasswordMessage, kInvalidPairMessage, kTooLongMessage}) {
    texts.Add(kIdStatusLine, message);
  }
  return texts;
}

}  // namespace kestrim::credentials
