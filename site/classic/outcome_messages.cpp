#include "outcome_messages.h"

#include "place_bid.h"

namespace kestrim::bidder {

std::optional<std::string> OutcomeMessage(int result, const std::string& item) {
  switch (result) {
    case kBidNoVerdict:
      return "MAY BE BAD BID ON ITEM " + item;
    case kBidBelowMinimum:
      return "ITEM " + item + " MAX BID TO LOW";
    case kBidPasswordError:
      return std::string("EBAY PASSWORD ERROR   ");
    case kBidUserIdError:
      return std::string("EBAY USERID INVALID  ");
    case kBidParseError:
      return std::string("PARSE ERROR      ");
    case kBidAuthenticationError:
      return std::string("KEY ERROR        ");
    case kBidAuctionEnded:
      return "ITEM " + item + " BID PLACED LATE - INCREASE SUBMIT TIME ";
    case kBidSignInRefused:
      return std::string("INVALID PASSWORD OR EBAY ID        ");
    case kBidOutbid:
      return "YOU WERE OUTBIDDED ON ITEM " + item;
    case kBidPlacedAtForm:
      return "BID PLACED ON ITEM " + item;
    case kBidHighBidder:
      return "SUCCESSFUL BID ON ITEM " + item;
    default:
      return std::nullopt;
  }
}

bool IsOutcomeMessage(const std::string& text) {
  // Each message, made with a marker for the item, is the text before and after the item.
  constexpr char kItemMarker[] = "\x01";
  for (int result : {kBidNoVerdict, kBidBelowMinimum, kBidPasswordError, kBidUserIdError,
                     kBidParseError, kBidAuthenticationError, kBidAuctionEnded, kBidSignInRefused,
                     kBidOutbid, kBidPlacedAtForm, kBidHighBidder}) {
    const std::string message = OutcomeMessage(result, kItemMarker).value_or("");
    const std::size_t item = message.find(kItemMarker);
    if (item == std::string::npos) {
      if (text == message) return true;
      continue;
    }
    const std::string before = message.substr(0, item);
    const std::string after = message.substr(item + 1);
    if (text.size() > before.size() + after.size() && text.compare(0, before.size(), before) == 0 &&
        text.compare(text.size() - after.size(), after.size(), after) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace kestrim::bidder
