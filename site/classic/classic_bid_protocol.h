#pragma once
// ClassicBidProtocol: the bids of a classic data folder (ClassicSite). The
// user ID and password come from wor.txt, read again at each load of the list; the bid goes
// through the site's pages (PlaceBid, place_bid.h), whose four requests the recorder is told
// of by their copy letters A to D.

#include <optional>
#include <string>

#include "common/credential_file.h"
#include "common/money_text.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "site/classic/place_bid.h"

namespace kestrim::bidder {

// The stored pair, for the checks beside the bids that sign in as the bid does.
struct StoredSignIn {
  std::string userId;
  std::string password;
};

class ClassicBidProtocol {
 public:
  // `retry` is the scheduler's: one repeat in a run, a second failure ends the program.
  // `clock` is the one the placement's budget is on.
  ClassicBidProtocol(WebClient& web, const Settings& settings, const DataFolder& folder,
                     PcClock& clock, NetworkRetry& retry)
      : m_web(web), m_settings(settings), m_folder(folder), m_clock(clock), m_retry(retry) {}

  std::string RequestSteps() const { return "ABCD"; }
  // Reads wor.txt; its notice, if any (damaged, unreadable, made private, open to others).
  std::string LoadCredentials();
  // A damaged or unreadable wor.txt is read again first, so a file the user has mended is
  // used as soon as it is; never signs in with the blank texts of a damaged file.
  std::string CheckCredentials();
  std::vector<std::string> ConnectionUrls() const;
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder);

  // The pair of the latest read, when it can be used.
  std::optional<StoredSignIn> SignIn() const;

 private:
  WebClient& m_web;
  const Settings& m_settings;
  const DataFolder& m_folder;
  PcClock& m_clock;
  NetworkRetry& m_retry;
  CredentialRead m_credentials;
};

}  // namespace kestrim::bidder
