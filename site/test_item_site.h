#pragma once
// TestItemSite: a site as every program sees it, with the test item (kTestItemNumber) answered
// here and nowhere else. The site knows no such item; this makes it the practice item:
//
//   LookUpItem   the site's "no such item" for it becomes TestItemResult (its description, a
//                far-off end, flag 'V'), as the invalid-item page always verified it
//   HasAuction   false: no preparation, no warm-up, no check ahead of it, no result after it
//   PlaceBid     the high bidder's outcome, with nothing sent, whatever the protocol
//
// Every other call, and every other item, goes to the wrapped site unchanged.

#include <string>

#include "site/auction_site.h"

namespace kestrim::site {

// `found`, the site's answer to `request`, as the test item's wrapper gives it.
ItemLookupResult WithTestItem(const ItemLookupRequest& request, ItemLookupResult found);

class TestItemSite : public ForwardingSite {
 public:
  explicit TestItemSite(AuctionSite& inner) : ForwardingSite(inner) {}
  ItemLookupResult LookUpItem(const ItemLookupRequest& request) override;
  bool HasAuction(const std::string& item) const override;
  SiteBidOutcome PlaceBid(const std::string& itemNumber, Money maxBid, BootInstant budgetEnd,
                          SiteRequestRecorder* recorder) override;
};

}  // namespace kestrim::site
