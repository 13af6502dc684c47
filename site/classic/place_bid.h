#pragma once
// PlaceBid: signs in to the auction site and places one maximum bid, as a browser would:
// sign-in page (HTTP), sign-in (HTTPS), bid form, confirmation (HTTP). Every answer is read in
// pieces and judged by marker texts; the result is one of the codes below. Copies of the four
// answers go to files named after the item number plus A to D in the data folder.

#include <chrono>
#include <string>

#include "common/bid_list_file.h"
#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim {

enum BidResult : int {
  kBidNoVerdict = 0,
  kBidBelowMinimum = 1,
  kBidPasswordError = 3,
  kBidUserIdError = 4,
  kBidParseError = 5,
  kBidAuthenticationError = 6,
  kBidAuctionEnded = 7,
  kBidSignInRefused = 8,
  kBidOutbid = 9,
  kBidPlacedAtForm = 98,
  kBidHighBidder = 99,
};

struct PlaceBidContext {
  WebClient& web;
  const Settings& settings;
  const DataFolder& folder;  // where the copies of the answers go
  NetworkRetry& retry;       // the program-wide retry flag; a second failure ends the program
  // Optional; told of each request by its copy letter: 'A' sign-in page, 'B' sign-in, 'C' bid
  // form, 'D' confirmation.
  SiteRequestRecorder* recorder = nullptr;
  // The whole placement ends by then on `clock`'s boot clock, so that a site that answers slowly
  // cannot hold the bidder past the next auction's fire instant. A request still running then
  // is cut off, no request starts after it, and PlaceBid returns kBidNoVerdict ("MAY BE BAD
  // BID": the bid may have reached the site) without using the network retry.
  BootInstant budgetEnd = BootInstant::max();
  // The clock the budget is read on; may be null only without a budget.
  PcClock* clock = nullptr;
};

// Four requests, each within the request deadline D (KESTRIM_REQUEST_DEADLINE_MS, 30 s), and at
// most one repeat in the program's run after a 5 s wait: without a budget, a placement ends
// within 5 D + 5 s (155 s) whatever the site sends.
int PlaceBid(PlaceBidContext& context, const std::string& userId, const std::string& password,
             const std::string& itemNumber, const std::string& maxBid);

}  // namespace kestrim
