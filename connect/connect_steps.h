#pragma once
// ConnectSteps: what the connect window shows after each thing the user does. The rules stay in
// rest::ConnectAccount; this engine only adds what a window needs around them: the typed
// keyset trimmed, a finish before any consent page was opened told apart from a wrong
// address, the consent address kept for a browser that did not open, and the protocol the
// folder uses now.
//
//   Opening()                      "" status, no address, "BIDS GO THROUGH THE CLASSIC EBAY PAGES"
//   OpenConsentPage(keyset, env)   kAgreeThenPasteMessage and the address, or the refusal
//   Finish(pasted)                 "EBAY ACCOUNT CONNECTED - ..." and the REST protocol, or
//                                  the failure's words
//
// Runs on the calling thread (the window's); Finish waits for eBay's token endpoint.

#include <filesystem>
#include <string>

#include "common/data_folder.h"
#include "rest/connect_account.h"

namespace kestrim::connect {

inline constexpr const char* kAgreeThenPasteMessage =
    "AGREE ON THE EBAY PAGE, THEN PASTE THE ADDRESS YOUR BROWSER SHOWS";
inline constexpr const char* kOpenConsentPageFirstMessage = "OPEN THE EBAY CONSENT PAGE FIRST";

// "PRODUCTION" / "SANDBOX", as the window and the terminal show the choice.
const char* EnvironmentLabel(rest::RestEnvironment environment);

// The keyset as typed, without the blanks a copy from a web page brings around each value.
rest::Keyset TypedKeyset(const std::string& clientId, const std::string& clientSecret,
                         const std::string& ruName);

struct ConnectView {
  std::string status;          // the status line's words
  std::string consentAddress;  // the consent page's address, "" until one was opened
  std::string protocol;        // ProtocolDescription of the folder as it is now
  bool connected = false;
};

class ConnectSteps {
 public:
  ConnectSteps(rest::ConnectAccount& account, DataFolder folder)
      : m_account(account), m_folder(std::move(folder)) {}

  ConnectView Opening() const { return View(""); }
  ConnectView OpenConsentPage(const rest::Keyset& keyset, rest::RestEnvironment environment);
  ConnectView Finish(const std::string& pastedAddress);

 private:
  ConnectView View(std::string status) const;

  rest::ConnectAccount& m_account;
  // The folder as it is now: opened again after each step that may have connected an account,
  // so it bids through REST once the account file is there.
  DataFolder m_folder;
  std::string m_consentAddress;  // of the attempt under way, "" when none is
};

}  // namespace kestrim::connect
