#pragma once
// What every program that talks to eBay for a REST data folder needs from it, read in one
// place: the keyset (client ID and RuName from the account file, the client secret from the
// secret store), the hosts of the account's environment and the user's refresh token with its
// expiry. Secrets stay in memory only (secret_store.h).

#include <filesystem>
#include <string>

#include "common/settings.h"
#include "oauth_client.h"
#include "platform/pc_clock.h"
#include "rest_hosts.h"

namespace kestrim::rest {

struct RestCredentials {
  // "" when the rest can be used; else the status line's words: the damaged account file's or
  // the secret store's, or kConnectAgainMessage when no account or secret is there.
  std::string problem;
  Keyset keyset;
  RestHosts hosts;
  std::string refreshToken;
  PcClock::TimePoint refreshExpires{};
};

// What a caller asks for: the keyset alone (item lookups with the application token), or the
// user's refresh token too (bids and the checks beside them).
enum class CredentialNeed { Keyset, UserTokens };

// Reads the account file and the secrets of `folder` that `need` takes (with Keyset the refresh
// token is neither read nor required). Never throws for what the folder holds: a problem is
// told in `problem`. Runs on the calling thread (the keyring store asks the desktop's Secret
// Service).
RestCredentials ReadRestCredentials(const Settings& settings, const std::filesystem::path& folder,
                                    CredentialNeed need = CredentialNeed::UserTokens);

}  // namespace kestrim::rest
