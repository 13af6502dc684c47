/*
 * Answers a bid-entry row in two stages: checks on the row itself, which return without a request,
 * then one Browse lookup whose outcome is turned into the entry's code. The first check that fails
 * decides the answer.
 */
#include "rest_item_lookup.h"

#include "common/bid_field_rules.h"
#include "common/bid_list_file.h"

namespace kestrim {

ItemLookupResult RestItemLookup::Lookup(const ItemLookupRequest& request) {
  ItemLookupResult result;
  const std::string& item = request.itemNumber;
  if (item.empty() || item.find_first_not_of(' ') == std::string::npos) {
    result.blankRow = true;
    return result;
  }
  // An 11-digit number with a zero bid ends here, before the bid is tested.
  if (!IsItemNumber(item, kRestBidList)) {
    result.code = LookupResult::NotTenOrTwelveDigits;
    return result;
  }
  if (request.maxBid.IsZero()) {
    result.code = LookupResult::ZeroBid;
    return result;
  }
  if (m_browse == nullptr) {
    result.code = LookupResult::ConnectAgain;
    // When this is empty, the code's own words are shown.
    result.message = m_accountProblem;
    return result;
  }
  const rest::RestItem found = m_browse->Lookup(item, request.now);
  // The three outcomes that come through here carry a title, so the flag is V even for Ended and
  // NoEndTime: go by the code, not the flag.
  const auto described = [&](LookupResult code) {
    result.code = code;
    result.description = found.description;
    result.statusFlag = 'V';
    result.endTime = found.endTime;
    return result;
  };
  switch (found.outcome) {
    case rest::RestLookupOutcome::Ok:
      return described(LookupResult::Ok);
    case rest::RestLookupOutcome::Ended:
      return described(LookupResult::Ended);
    case rest::RestLookupOutcome::NoEndTime:
      return described(LookupResult::NoEndTime);
    // From here on the row keeps its blank description and flag and has no end time.
    case rest::RestLookupOutcome::NotListed:
      result.code = LookupResult::NotListed;
      break;
    case rest::RestLookupOutcome::NotAuction:
      result.code = LookupResult::NotAnAuction;
      break;
    case rest::RestLookupOutcome::ConnectAgain:
      result.code = LookupResult::ConnectAgain;
      break;
    case rest::RestLookupOutcome::Busy:
      result.code = LookupResult::SiteBusy;
      break;
    case rest::RestLookupOutcome::SiteError:
      result.code = LookupResult::SiteError;
      break;
    case rest::RestLookupOutcome::BadNumber:
      result.code = LookupResult::NotTenOrTwelveDigits;
      break;
  }
  return result;
}

}  // namespace kestrim
