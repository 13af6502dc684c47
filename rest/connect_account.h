#pragma once
// ConnectAccount: connects an eBay account to a data folder, which from then on bids through
// the REST APIs. Two steps, as the user lives them:
//
//   Begin   the keyset (client ID, secret, RuName) and environment are checked, a new random
//           state made, and eBay's consent page opened in the browser (its address is also
//           returned, to be shown for a browser that did not open)
//   Finish  the address the browser landed on, pasted by the user: its state is checked, the
//           code exchanged for tokens, the client secret and refresh token stored (keyring or
//           0600 file) and the REST account file written
//
// Every failure comes back with words for the user; nothing is stored unless all went well.
// Runs on the calling thread.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "common/settings.h"
#include "oauth_client.h"
#include "platform/process_launcher.h"
#include "rest_hosts.h"
#include "secret_store.h"

namespace kestrim::rest {

// The words for a keyset that cannot be right, and for an account connected.
inline constexpr const char* kKeysetRefusal =
    "CLIENT ID, CLIENT SECRET AND RUNAME MUST BE GIVEN, WITHOUT BLANKS";
std::string ConnectedMessage(SecretStoreKind kind);

struct ConnectSetup {
  Keyset keyset;
  RestEnvironment environment = RestEnvironment::Production;
};

struct ConnectResult {
  bool connected = false;
  // The failure's words, or ConnectedMessage.
  std::string message;
};

class ConnectAccount {
 public:
  ConnectAccount(WebClient& web, PcClock& clock, const Settings& settings,
                 std::filesystem::path folder, ProcessLauncher& launcher,
                 std::function<bool()> keyringAnswers = &KeyringAnswers)
      : m_web(web),
        m_clock(clock),
        m_settings(settings),
        m_folder(std::move(folder)),
        m_launcher(launcher),
        m_keyringAnswers(std::move(keyringAnswers)) {}

  // The consent address, or the words of a keyset that cannot be right (in `refusal`).
  std::optional<std::string> Begin(const ConnectSetup& setup, std::string& refusal);
  ConnectResult Finish(const std::string& pastedAddress);

 private:
  WebClient& m_web;
  PcClock& m_clock;
  const Settings& m_settings;
  std::filesystem::path m_folder;
  ProcessLauncher& m_launcher;
  std::function<bool()> m_keyringAnswers;
  std::optional<ConnectSetup> m_setup;
  std::string m_state;
};

}  // namespace kestrim::rest
