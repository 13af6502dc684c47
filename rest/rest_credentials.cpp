#include "rest_credentials.h"

#include <optional>

#include "rest_account.h"
#include "secret_store.h"

namespace kestrim::rest {

RestCredentials ReadRestCredentials(const Settings& settings, const std::filesystem::path& folder) {
  RestCredentials credentials;
  std::optional<RestAccount> account;
  try {
    account = ReadRestAccount(folder);
  } catch (const RestAccountError& error) {
    credentials.problem = error.what();
    return credentials;
  }
  if (!account) {
    credentials.problem = kConnectAgainMessage;
    return credentials;
  }
  std::optional<std::string> secret;
  std::optional<std::string> refreshToken;
  try {
    const auto store = OpenSecretStore(folder, account->secrets);
    secret = store->Lookup(SecretKind::ClientSecret);
    refreshToken = store->Lookup(SecretKind::RefreshToken);
  } catch (const SecretStoreError& error) {
    credentials.problem = error.what();
    return credentials;
  }
  if (!secret || !refreshToken) {
    credentials.problem = kConnectAgainMessage;
    return credentials;
  }
  credentials.keyset = Keyset{account->clientId, *secret, account->ruName};
  credentials.hosts = HostsFor(settings, account->environment);
  credentials.refreshToken = *refreshToken;
  credentials.refreshExpires = account->refreshExpires;
  return credentials;
}

}  // namespace kestrim::rest
