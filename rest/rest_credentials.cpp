/*
 * Gathers the account file, the stored secrets and the hosts into one RestCredentials. Each
 * failure returns early with only `problem` set, so callers must look at it before they use the
 * rest.
 */
#include "rest_credentials.h"

#include <optional>

#include "rest_account.h"
#include "secret_store.h"

namespace kestrim::rest {

RestCredentials ReadRestCredentials(const Settings& settings, const std::filesystem::path& folder,
                                    CredentialNeed need) {
  const bool userTokens = need == CredentialNeed::UserTokens;
  RestCredentials credentials;
  std::optional<RestAccount> account;
  try {
    account = ReadRestAccount(folder);
  } catch (const RestAccountError& error) {
    credentials.problem = error.what();
    return credentials;
  }
  // A missing file is no error for ReadRestAccount, but here it means that no account is
  // connected.
  if (!account) {
    credentials.problem = kConnectAgainMessage;
    return credentials;
  }
  std::optional<std::string> secret;
  std::optional<std::string> refreshToken;
  try {
    const auto store = OpenSecretStore(folder, account->secrets);
    secret = store->Lookup(SecretKind::ClientSecret);
    // With CredentialNeed::Keyset the token stays unset, which the check below allows; the result
    // then has an empty refreshToken although refreshExpires is filled.
    if (userTokens) refreshToken = store->Lookup(SecretKind::RefreshToken);
  } catch (const SecretStoreError& error) {
    credentials.problem = error.what();
    return credentials;
  }
  if (!secret || (userTokens && !refreshToken)) {
    credentials.problem = kConnectAgainMessage;
    return credentials;
  }
  credentials.keyset = Keyset{account->clientId, *secret, account->ruName};
  credentials.hosts = HostsFor(settings, account->environment);
  if (refreshToken) credentials.refreshToken = *refreshToken;
  credentials.refreshExpires = account->refreshExpires;
  return credentials;
}

}  // namespace kestrim::rest
