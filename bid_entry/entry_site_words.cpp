/*
 * Answers the bid-entry window's questions about its site from the site's protocol kind and lookup
 * problem; nothing is kept here, so each call asks the site again.
 */
#include "bid_entry/entry_site_words.h"

#include "common/bid_list_file.h"

namespace kestrim::bid_entry {

std::size_t ItemNumberLimit(const AuctionSite& site) {
  return BidListFormatOf(site.Kind()).itemWidth;
}

std::string ProtocolLine(const AuctionSite& site) {
  return site.Kind() == SiteProtocolKind::Rest ? ProtocolDescription(site.Kind()) : "";
}

std::string OpeningStatus(AuctionSite& site, const std::string& listStatus) {
  return listStatus.empty() ? site.LookupProblem() : listStatus;
}

}  // namespace kestrim::bid_entry
