/*
 * Collects, by control id, the fixed texts for the connect window, taken from the constants and
 * functions that define them instead of being typed again here. One id may get several texts.
 */
#include "connect/connect_window_texts.h"

#include "common/site_protocol.h"
#include "connect/connect_dlg.h"
#include "connect/connect_steps.h"
#include "connect/connect_template.h"
#include "rest/connect_account.h"
#include "rest/oauth_client.h"
#include "rest/secret_store.h"

namespace kestrim::connect {

ui::WindowTexts ConnectWindowTexts() {
  ui::WindowTexts texts{
      .layout = ConnectTemplate(), .bannerId = kIdTitleBanner, .statusLineId = kIdStatusLine};
  texts.Add(kIdTitleBanner, kBannerText);
  // The kinds are named by hand, here and in the loops below: a new enumerator is not picked up by
  // itself and has to be added to its list.
  for (const SiteProtocolKind kind : {SiteProtocolKind::Classic, SiteProtocolKind::Rest}) {
    texts.Add(kIdProtocol, ProtocolDescription(kind));
  }
  for (const rest::RestEnvironment environment :
       {rest::RestEnvironment::Production, rest::RestEnvironment::Sandbox}) {
    texts.Add(kIdEnvironment, EnvironmentLabel(environment));
  }

  // The status line gets 3 texts here, 8 for the failures and 2 for the secret stores, 13 in all.
  for (const char* message :
       {kAgreeThenPasteMessage, kOpenConsentPageFirstMessage, rest::kKeysetRefusal}) {
    texts.Add(kIdStatusLine, message);
  }
  using rest::ConnectFailure;
  for (const ConnectFailure failure :
       {ConnectFailure::NotAnAddress, ConnectFailure::NoCode, ConnectFailure::Declined,
        ConnectFailure::StateMismatch, ConnectFailure::InvalidGrant, ConnectFailure::InvalidClient,
        ConnectFailure::NoNetwork, ConnectFailure::ServerError}) {
    texts.Add(kIdStatusLine, rest::ConnectFailureText(failure));
  }
  for (const rest::SecretStoreKind kind :
       {rest::SecretStoreKind::Keyring, rest::SecretStoreKind::File}) {
    texts.Add(kIdStatusLine, rest::ConnectedMessage(kind));
  }
  return texts;
}

}  // namespace kestrim::connect
