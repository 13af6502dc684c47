/*
 * Wraps an auction site so that one item number works for practice. A lookup still asks the inner
 * site and replaces only its answer, while the auction test and the bid are settled here before
 * the inner site is reached.
 */
#include "site/test_item_site.h"

#include "common/bid_list_file.h"
#include "site/classic/item_lookup.h"
#include "site/classic/outcome_messages.h"
#include "site/classic/place_bid.h"

namespace kestrim::site {

ItemLookupResult WithTestItem(const ItemLookupRequest& request, ItemLookupResult found) {
  // Both conditions are needed: an unreadable page for the test item is still reported as such.
  if (request.itemNumber == kTestItemNumber && found.code == LookupResult::NotListed) {
    return TestItemResult();
  }
  return found;
}

ItemLookupResult TestItemSite::LookUpItem(const ItemLookupRequest& request) {
  return WithTestItem(request, Inner().LookUpItem(request));
}

bool TestItemSite::HasAuction(const std::string& item) const {
  return item != kTestItemNumber && Inner().HasAuction(item);
}

SiteBidOutcome TestItemSite::PlaceBid(const std::string& itemNumber, Money maxBid,
                                      BootInstant budgetEnd, SiteRequestRecorder* recorder) {
  if (itemNumber == kTestItemNumber) {
    return SiteBidOutcome{*bidder::OutcomeMessage(kBidHighBidder, itemNumber), ""};
  }
  return Inner().PlaceBid(itemNumber, maxBid, budgetEnd, recorder);
}

}  // namespace kestrim::site
