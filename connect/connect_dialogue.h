#pragma once
// The command-line form of "connect an eBay account": asks for the keyset one line at a time,
// opens eBay's consent page, and reads back the address the browser landed on.
//
//   $ kestrim-connect --sandbox
//   KESTRIM CONNECT EBAY ACCOUNT - SANDBOX
//   Client ID: demo-client
//   Client secret:                       (not shown while typed, on a terminal)
//   RuName: demo-runame
//   Open this address, sign in and agree:
//   https://auth.sandbox.ebay.com/oauth2/authorize?client_id=demo-client&...
//   Paste the address your browser shows now: https://.../connected?state=..&code=..
//   EBAY ACCOUNT CONNECTED - SECRETS KEPT IN THE DESKTOP KEYRING
//
// The secret is read from the input, never from the arguments or the environment.

#include <functional>
#include <ostream>
#include <string>

#include "rest/connect_account.h"

namespace kestrim::connect {

inline constexpr int kConnectedExitStatus = 0;
inline constexpr int kNotConnectedExitStatus = 1;

struct DialogueIo {
  // One line of input after showing `prompt` (without its line feed); nullopt at the end of
  // the input. `secret`: the line is not echoed.
  std::function<std::optional<std::string>(const std::string& prompt, bool secret)> readLine;
  std::ostream& out;
};

// The whole dialogue; returns the exit status.
int RunConnectDialogue(rest::ConnectAccount& connect, rest::RestEnvironment environment,
                       const DialogueIo& io);

}  // namespace kestrim::connect
