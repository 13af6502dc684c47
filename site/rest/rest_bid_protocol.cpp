#include "rest_bid_protocol.h"

#include "platform/net/web_deadline.h"
#include "rest/rest_credentials.h"

namespace kestrim::rest {

std::string RestBidProtocol::ReadAccount() {
  m_tokens.reset();
  RestCredentials credentials = ReadRestCredentials(m_settings, m_folder);
  if (!credentials.problem.empty()) return credentials.problem;
  m_clientId = credentials.keyset.clientId;
  m_refreshExpires = credentials.refreshExpires;
  m_hosts = credentials.hosts;
  m_oauth = std::make_unique<OAuthClient>(m_web, *m_hosts, m_clock);
  m_tokens = std::make_unique<UserTokenKeeper>(*m_oauth, std::move(credentials.keyset), m_clock,
                                               std::move(credentials.refreshToken),
                                               credentials.refreshExpires);
  return "";
}

std::string RestBidProtocol::LoadCredentials() {
  // The account is read again when the user may have connected it anew since: after a refusal
  // and whenever the account file changed (its expiry moves with each connect).
  std::optional<RestAccount> onDisk;
  try {
    onDisk = ReadRestAccount(m_folder);
  } catch (const RestAccountError&) {
    onDisk.reset();
  }
  const bool changed =
      !onDisk || onDisk->clientId != m_clientId || onDisk->refreshExpires != m_refreshExpires;
  if (!m_tokens || m_tokens->NeedsConnectAgain() || changed) {
    if (std::string problem = ReadAccount(); !problem.empty()) return problem;
  }
  // A token valid now: one refresh unless one is held, so a refused consent is told at once.
  return PrepareBid(m_clock.UtcNow());
}

std::string RestBidProtocol::CheckCredentials() {
  if (!m_tokens) {
    if (std::string problem = ReadAccount(); !problem.empty()) return problem;
  }
  return m_tokens->NeedsConnectAgain() ? kConnectAgainMessage : "";
}

std::string RestBidProtocol::PrepareBid(PcClock::TimePoint fireAt) {
  if (std::string problem = CheckCredentials(); !problem.empty()) return problem;
  const TokenOutcome outcome = m_tokens->EnsureValidUntil(fireAt);
  if (outcome.failure == ConnectFailure::InvalidGrant ||
      outcome.failure == ConnectFailure::InvalidClient) {
    return kConnectAgainMessage;
  }
  return ConnectFailureText(outcome.failure);
}

std::vector<std::string> RestBidProtocol::ConnectionUrls() const {
  if (!m_hosts) return {};
  return {"https://" + m_hosts->api + "/"};
}

SiteBidOutcome RestBidProtocol::PlaceBid(const std::string& itemNumber, Money maxBid,
                                         BootInstant budgetEnd, SiteRequestRecorder* recorder) {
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
  OfferBid offer(m_web, *m_hosts, recorder);
  const RestBidResult result = offer.Place({itemNumber, maxBid.dollars, maxBid.cents, *token},
                                           SteadyDeadline(m_clock, budgetEnd));
  return SiteBidOutcome{RestOutcomeText(result, itemNumber), RestHistoryFields(result)};
}

}  // namespace kestrim::rest
