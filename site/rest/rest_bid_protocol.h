#pragma once
// RestBidProtocol: the bids of a REST data folder (RestSite). At each load it reads
// the account file and the secrets, and makes sure eBay still takes the refresh token
// (LoadCredentials), so an expired or refused consent is told long before a bid; ahead of each
// bid it refreshes the user's access token off the bid's path (PrepareBid); at the fire instant
// it sends the one placement request with the token it holds (PlaceBid), never asking for a
// token there.

#include <filesystem>
#include <memory>
#include <optional>

#include "common/money_text.h"
#include "common/site_protocol.h"
#include "rest/offer_bid.h"
#include "rest/rest_account.h"

namespace kestrim::rest {

class RestBidProtocol {
 public:
  RestBidProtocol(WebClient& web, PcClock& clock, const Settings& settings,
                  std::filesystem::path folder)
      : m_web(web), m_clock(clock), m_settings(settings), m_folder(std::move(folder)) {}

  std::string RequestSteps() const { return "PR"; }
  std::string LoadCredentials();
  std::string CheckCredentials();
  std::string PrepareBid(PcClock::TimePoint fireAt);
  std::vector<std::string> ConnectionUrls() const;
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder);

 private:
  // Reads the account and its secrets anew; "" when the tokens can be asked for.
  std::string ReadAccount();

  WebClient& m_web;
  PcClock& m_clock;
  const Settings& m_settings;
  std::filesystem::path m_folder;
  // Of the account the tokens belong to.
  std::string m_clientId;
  PcClock::TimePoint m_refreshExpires{};
  std::optional<RestHosts> m_hosts;
  std::unique_ptr<OAuthClient> m_oauth;
  std::unique_ptr<UserTokenKeeper> m_tokens;
};

}  // namespace kestrim::rest
