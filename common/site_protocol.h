#pragma once
// The two ways the suite speaks to the auction site, chosen per data folder, and the seam the
// bidder places bids through:
//
//   classic   the site's pages (sign-in, bid form, confirmation); the default
//   REST      eBay's published REST APIs (OAuth, Browse, Offer), once an eBay account has been
//             connected to the folder: the REST account file (kRestAccountFileName) is there
//
// Engines speak to SiteBidProtocol, never to a protocol; each protocol implements it (the REST
// one in rest/rest_site_protocol.h). The bid entry looks items up through its ItemLookupSource.

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc_clock.h"

namespace kestrim {

enum class SiteProtocolKind { Classic, Rest };

// The REST account file: the non-secret parts of the connected account (rest/rest_account.h).
inline constexpr const char* kRestAccountFileName = "ebay-account.json";

// REST when the folder holds the REST account file (whatever its state: a damaged one is
// reported by the program reading it, not taken for a classic folder).
SiteProtocolKind ProtocolOfFolder(const std::filesystem::path& folder);

// What every program says about the folder, in its own words:
// "BIDS GO THROUGH THE CLASSIC EBAY PAGES" / "BIDS GO THROUGH THE EBAY REST API".
std::string ProtocolDescription(SiteProtocolKind kind);

struct SiteBidOutcome {
  std::string statusText;     // the status line's words ("SUCCESSFUL BID ON ITEM n", ...);
                              // "": the status line stays as it is
  std::string historyFields;  // tab-separated fields the protocol adds to the history line
};

// Told when each request of a placement goes out and when its answer's headers are in, on the
// placing thread. Each protocol names its steps by letters (SiteBidProtocol::RequestSteps). A
// request repeated by the network retry is told again.
class SiteRequestRecorder {
 public:
  virtual ~SiteRequestRecorder() = default;
  virtual void RequestSent(char step) = 0;
  // `dateHeader` is the answer's Date header, "" when it has none.
  virtual void AnswerArrived(char step, const std::string& dateHeader) = 0;
};

class SiteBidProtocol {
 public:
  virtual ~SiteBidProtocol() = default;
  virtual SiteProtocolKind Kind() const = 0;
  // The letters of the placement's requests, in the order they go out: "ABCD" for the classic
  // pages (sign-in page, sign-in, bid form, confirmation), "PR" for REST (placement, result).
  virtual std::string RequestSteps() const = 0;
  // At each load of the bid list, long before any bid: reads what the protocol signs in with.
  // "" when there is nothing to tell, else the status line's words (a damaged password file;
  // an account to connect again).
  virtual std::string LoadCredentials() = 0;
  // Right before a bid: "" when the credentials can be used, else the status line's words.
  // Nothing is sent when they cannot.
  virtual std::string CheckCredentials() = 0;
  // Off the bid's path, ahead of the fire instant (about a minute before): whatever the
  // placement will need, such as a fresh access token valid past `fireAt` (UTC). "" when
  // ready, else the status line's words. The placement itself never does this work.
  virtual std::string PrepareBid(PcClock::TimePoint fireAt) = 0;
  // The roots of the places the placement connects to, opened ahead of the bid.
  virtual std::vector<std::string> ConnectionUrls() const = 0;
  // At the fire instant: places the bid and reads its outcome, all by `budgetEnd`.
  virtual SiteBidOutcome PlaceBid(const std::string& itemNumber, int dollars, int cents,
                                  std::chrono::steady_clock::time_point budgetEnd,
                                  SiteRequestRecorder* recorder) = 0;
};

}  // namespace kestrim
