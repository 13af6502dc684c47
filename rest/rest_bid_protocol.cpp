#include "rest_bid_protocol.h"

#include "rest_credentials.h"

namespace kestrim::rest {

std::string RestBidProtocol::CheckCredentials() {
  RestCredentials credentials = ReadRestCredentials(m_settings, m_folder);
  if (!credentials.problem.empty()) return credentials.problem;
  m_hosts = credentials.hosts;
  m_oauth = std::make_unique<OAuthClient>(m_web, *m_hosts, m_clock);
  m_tokens = std::make_unique<UserTokenKeeper>(*m_oauth, std::move(credentials.keyset), m_clock,
                                               std::move(credentials.refreshToken),
                                               credentials.refreshExpires);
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
