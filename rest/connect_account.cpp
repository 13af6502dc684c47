/*
 * Connects an account in two calls joined by m_setup and m_state, which Begin fills and Finish
 * checks the pasted address against. Finish trades the code for tokens, stores the secrets and
 * writes the account file last. A failure returns early and leaves the pending setup in place;
 * only success clears it.
 */
#include "connect_account.h"

#include "rest_account.h"

namespace kestrim::rest {

std::string ConnectedMessage(SecretStoreKind kind) {
  return "EBAY ACCOUNT CONNECTED - " + SecretStoreDescription(kind);
}

std::optional<std::string> ConnectAccount::Begin(const ConnectSetup& setup, std::string& refusal) {
  if (!IsPlainText(setup.keyset.clientId) || !IsPlainText(setup.keyset.clientSecret) ||
      !IsPlainText(setup.keyset.ruName)) {
    refusal = kKeysetRefusal;
    return std::nullopt;
  }
  // Reached only by an accepted keyset, so a refused one leaves an earlier Begin pending with its
  // own state.
  m_setup = setup;
  m_state = NewState();
  const std::string address =
      AuthorizeUrl(HostsFor(m_settings, setup.environment), setup.keyset, m_state);
  m_launcher.OpenWebAddress(address);
  return address;
}

ConnectResult ConnectAccount::Finish(const std::string& pastedAddress) {
  ConnectResult result;
  // Without a pending Begin there is no state to compare with, so this is answered like a wrong
  // state.
  if (!m_setup) {
    result.message = ConnectFailureText(ConnectFailure::StateMismatch);
    return result;
  }
  const PastedAddress pasted = ReadPastedAddress(pastedAddress, m_state);
  if (pasted.failure != ConnectFailure::None) {
    result.message = ConnectFailureText(pasted.failure);
    return result;
  }
  OAuthClient oauth(m_web, HostsFor(m_settings, m_setup->environment), m_clock);
  const TokenOutcome outcome = oauth.ExchangeCode(m_setup->keyset, pasted.code);
  if (outcome.failure != ConnectFailure::None) {
    result.message = ConnectFailureText(outcome.failure);
    return result;
  }

  // A keyring that refuses the secrets (locked, or the user said no) leaves the file.
  std::optional<RestAccount> previous;
  // Read before the account file is overwritten, because it tells which store holds the earlier
  // secrets.
  try {
    previous = ReadRestAccount(m_folder);
  } catch (const RestAccountError&) {
    // Replaced below.
  }
  // Returns the kind only when both secrets went in, so a keyring that fails on the second sends
  // both to the file.
  const auto storeIn = [&](SecretStoreKind kind) {
    const auto store = OpenSecretStore(m_folder, kind);
    store->Store(SecretKind::ClientSecret, m_setup->keyset.clientSecret);
    store->Store(SecretKind::RefreshToken, outcome.tokens.refreshToken);
    return kind;
  };
  SecretStoreKind kind = SecretStoreKind::File;
  try {
    kind = storeIn(m_keyringAnswers() ? SecretStoreKind::Keyring : SecretStoreKind::File);
  } catch (const SecretStoreError&) {
    try {
      kind = storeIn(SecretStoreKind::File);
    } catch (const SecretStoreError& fileError) {
      result.message = fileError.what();
      return result;
    }
  }
  // The file names the store kind, so it is written only after that store has taken both secrets.
  try {
    WriteRestAccount(m_folder,
                     RestAccount{m_setup->keyset.clientId, m_setup->keyset.ruName,
                                 m_setup->environment, kind, outcome.tokens.refreshExpires});
  } catch (const RestAccountError& error) {
    result.message = error.what();
    return result;
  }
  // Secrets of an earlier connection in the other store are not left behind.
  if (previous && previous->secrets != kind) {
    // Only for a different store, such as keyring before and file now; clearing the same one would
    // erase the secrets just stored.
    try {
      OpenSecretStore(m_folder, previous->secrets)->Clear();
    } catch (const SecretStoreError&) {
      // Nothing more to do: the new account works without it.
    }
  }
  m_setup.reset();
  m_state.clear();
  result.connected = true;
  result.message = ConnectedMessage(kind);
  return result;
}

}  // namespace kestrim::rest
