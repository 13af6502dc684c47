#pragma once
// PlaceBid: signs in to the auction site and places one maximum bid, as a browser would:
// sign-in page (HTTP), sign-in (HTTPS), bid form, confirmation (HTTP). Every answer is read in
// pieces and judged by marker texts; the result is one of the codes below. Copies of the four
// answers go to files named after the item number plus A to D in the current directory.

#include <string>

#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "common/settings.h"
#include "platform/net/web_client.h"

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

// Told when each of the four requests goes out and when its answer's headers are in, on the
// placing thread. Steps are the copy letters: 'A' sign-in page, 'B' sign-in, 'C' bid form,
// 'D' confirmation. A request repeated by the network retry is told again.
class PlacementRecorder {
 public:
  virtual ~PlacementRecorder() = default;
  virtual void RequestSent(char step) = 0;
  // `dateHeader` is the answer's Date header, "" when it has none.
  virtual void AnswerArrived(char step, const std::string& dateHeader) = 0;
};

struct PlaceBidContext {
  WebClient& web;
  const Settings& settings;
  NetworkRetry& retry;  // the program-wide retry flag; a second failure ends the program
  PlacementRecorder* recorder = nullptr;  // optional
};

int PlaceBid(PlaceBidContext& context, const std::string& userId, const std::string& password,
             const std::string& itemNumber, const std::string& maxBid);

}  // namespace kestrim
