#include "bid_entry_messages.h"

namespace kestrim::bid_entry {

std::string MaxBidMessage(MaxBidCheck check) {
  switch (check) {
    case kMaxBidNotNumeric:
      return "MAXBID AMOUNT MUST BE NUMERIC";
    case kMaxBidBelowOneDollar:
      return "MAXBID AMOUNT MUST BE 1.00 OR GREATER";
    case kMaxBidUsable:
      break;
  }
  return {};
}

std::string LookupMessage(LookupResult result, const std::string& itemNumber) {
  switch (result) {
    case kLookupNotListed:
      return "ITEM " + itemNumber + " NOT LISTED ON EBAY";
    case kLookupNotTenDigits:
      return "EBAY ITEM " + itemNumber + " MUST BE 10 DIGITS";
    case kLookupZeroBid:
      return "MAXBID FOR EBAY ITEM " + itemNumber + " = ZERO";
    case kLookupEnded:
      return "ITEM " + itemNumber + " AUCTION HAS ENDED";
    case kLookupNoEndTime:
      return "ITEM " + itemNumber + " END TIME NOT FOUND ON EBAY";
    case kLookupOk:
      break;
  }
  return {};
}

}  // namespace kestrim::bid_entry
