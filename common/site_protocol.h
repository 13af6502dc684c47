#pragma once
// The two ways the suite speaks to the auction site, chosen per data folder:
//
//   classic   the site's pages (sign-in, bid form, confirmation); the default
//   REST      eBay's published REST APIs (OAuth, Browse, Offer), once an eBay account has been
//             connected to the folder: the REST account file (kRestAccountFileName) is there
//
// Engines speak to the folder's AuctionSite (site/auction_site.h), never to a protocol; what is
// here is what the shared files and the REST clients need to know of the protocols.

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
// placing thread. Each protocol names its steps by letters (AuctionSite::RequestSteps). A
// request repeated by the network retry is told again.
class SiteRequestRecorder {
 public:
  virtual ~SiteRequestRecorder() = default;
  virtual void RequestSent(char step) = 0;
  // `dateHeader` is the answer's Date header, "" when it has none.
  virtual void AnswerArrived(char step, const std::string& dateHeader) = 0;
};

}  // namespace kestrim
