#include "rest_bid_protocol.h"

namespace kestrim::rest {

std::string RestBidProtocol::CheckCredentials() {
  std::optional<RestAccount> account;
  try {
    account = ReadRestAccount(m_folder);
  } catch (const RestAccountError& error) {
    return error.what();
  }
  if (!account) return kConnectAgainMessage;
  std::optional<std::string> secret;
  std::optional<std::string> refreshToken;
  try {
    const auto store = OpenSecretStore(m_folder, account->secrets);
    secret = store->Lookup(SecretKind::ClientSecret);
    refreshToken = store->Lookup(SecretKind::RefreshToken);
  } catch (const SecretStoreError& error) {
    return error.what();
  }
  if (!secret || !refreshToken) return kConnectAgainMessage;
  m_hosts = HostsFor(m_settings, account->environment);
  m_oauth = std::make_unique<OAuthClient>(m_web, *m_hosts, m_clock);
  m_tokens = std::make_unique<UserTokenKeeper>(*m_oauth,
                                               Keyset{account->clientId, *secret, account->ruName},
                                               m_clock, *refreshToken, account->refreshExpires);
  return m_tokens->NeedsConnectAgain() ? kConnectAgainMessage : "";
}

std::string RestBidProtocol::PrepareBid(PcClock::TimePoint fireAt) {
  if (!m_tokens) {
    std::string problem = CheckCredentials();
    if (!problem.empty()) return problem;
  }
  const TokenOutcome outcome = m_tokens->EnsureValidUntil(fireAt);
  if (outcome.failure == ConnectFailure::InvalidGrant ||
      outcome.failure == ConnectFailure::InvalidClient) {
    return kConnectAgainMessage;
  }
  return ConnectFailureText(outcome.failure);
}

SiteBidOutcome RestBidProtocol::PlaceBid(const std::string& itemNumber, int dollars, int cents,
                                         std::chrono::steady_clock::time_point budgetEnd) {
  const std::optional<std::string> token =
      m_tokens ? m_tokens->AccessTokenFor(m_clock.UtcNow()) : std::nullopt;
  if (!token) {
    // Nothing was sent: the token should have come ahead of the fire instant.
    const bool reconnect = !m_tokens || m_tokens->NeedsConnectAgain();
    return SiteBidOutcome{reconnect
                              ? std::string(kConnectAgainMessage)
                              : "NO BID SENT ON ITEM " + itemNumber + " - NO EBAY SIGN-IN IN TIME",
                          RestHistoryFields(RestBidResult{})};
  }
  OfferBid offer(m_web, *m_hosts, m_recorder);
  const RestBidResult result = offer.Place({itemNumber, dollars, cents, *token}, budgetEnd);
  return SiteBidOutcome{RestOutcomeText(result, itemNumber), RestHistoryFields(result)};
}

}  // namespace kestrim::rest
