/*
 * Bids through the site's classic pages with the user ID and password read from the folder's
 * credential file. The latest read stays in m_credentials, which PlaceBid and SignIn use without
 * reading the file again, so LoadCredentials or CheckCredentials has to run first.
 */
#include "classic_bid_protocol.h"

#include "outcome_messages.h"
#include "place_bid_requests.h"

namespace kestrim::bidder {

std::string ClassicBidProtocol::LoadCredentials() {
  m_credentials = CredentialFile::Read(m_folder, m_settings.credentialKey);
  const char* notice = CredentialFileNotice(m_credentials);
  // Null means nothing to tell; a std::string must not be built from a null pointer.
  return notice != nullptr ? notice : "";
}

std::string ClassicBidProtocol::CheckCredentials() {
  // Only a failed read is repeated, so a file repaired since the load still counts for this bid.
  if (m_credentials.state != CredentialFileState::Ok) {
    m_credentials = CredentialFile::Read(m_folder, m_settings.credentialKey);
  }
  if (m_credentials.state == CredentialFileState::Ok) return "";
  return CredentialFileNotice(m_credentials);
}

std::vector<std::string> ClassicBidProtocol::ConnectionUrls() const {
  return PlacementConnectionUrls(m_settings);
}

SiteBidOutcome ClassicBidProtocol::PlaceBid(const std::string& itemNumber, Money maxBid,
                                            BootInstant budgetEnd, SiteRequestRecorder* recorder) {
  PlaceBidContext placement{m_web, m_settings, m_folder, m_retry, recorder, budgetEnd, &m_clock};
  // Without the qualifier the name would find this member function instead of the free one.
  const int result = kestrim::PlaceBid(placement, m_credentials.userId, m_credentials.password,
                                       itemNumber, maxBid.Text());
  return SiteBidOutcome{OutcomeMessage(result, itemNumber).value_or(""), ""};
}

std::optional<StoredSignIn> ClassicBidProtocol::SignIn() const {
  // Values left by a failed read are not handed out.
  if (m_credentials.state != CredentialFileState::Ok) return std::nullopt;
  return StoredSignIn{m_credentials.userId, m_credentials.password};
}

}  // namespace kestrim::bidder
