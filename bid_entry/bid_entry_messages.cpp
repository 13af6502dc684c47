/*
 * Turns the outcome of a maximum-bid check or an item lookup into the text for the status line.
 * The update pass asks for a text only when a row has failed, and then skips the later rows, so a
 * failing row's text is not replaced by another row's.
 */
#include "bid_entry_messages.h"

#include "rest/oauth_client.h"

namespace kestrim::bid_entry {

// A value without a case here falls through to the empty text, and the pass would then stop at a
// row without saying why.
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
    case LookupResult::NotListed:
      return "ITEM " + itemNumber + " NOT LISTED ON EBAY";
    case LookupResult::NotTenDigits:
      return "EBAY ITEM " + itemNumber + " MUST BE 10 DIGITS";
    case LookupResult::ZeroBid:
      return "MAXBID FOR EBAY ITEM " + itemNumber + " = ZERO";
    case LookupResult::Ended:
      return "ITEM " + itemNumber + " AUCTION HAS ENDED";
    case LookupResult::NoEndTime:
      return "ITEM " + itemNumber + " END TIME NOT FOUND ON EBAY";
    case LookupResult::PageNotRecognised:
      return "ITEM " + itemNumber + " PAGE NOT RECOGNISED";
    case LookupResult::NotAnAuction:
      return "ITEM " + itemNumber + " IS NOT AN AUCTION";
    // The one failure text that does not name the item; its wording is shared with the REST
    // client.
    case LookupResult::ConnectAgain:
      return rest::kConnectAgainMessage;
    case LookupResult::SiteBusy:
      return "EBAY IS BUSY - TRY ITEM " + itemNumber + " AGAIN IN A MINUTE";
    case LookupResult::SiteError:
      return "EBAY SERVER ERROR ON ITEM " + itemNumber;
    case LookupResult::NotTenOrTwelveDigits:
      return "EBAY ITEM " + itemNumber + " MUST BE 10 OR 12 DIGITS";
    case LookupResult::Ok:
      break;
  }
  return {};
}

}  // namespace kestrim::bid_entry
