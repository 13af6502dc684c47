/*
 * Picks the site access from the data folder's protocol kind. A REST folder gets REST objects; for
 * another kind the results are a null protocol and an empty factory, which callers must expect.
 */
#include "folder_bid_protocol.h"

#include "common/bid_list_file.h"
#include "site/rest/rest_bid_protocol.h"
#include "site/rest/rest_site_checks.h"

namespace kestrim::bidder {

std::unique_ptr<SiteBidProtocol> FolderBidProtocol(const DataFolder& folder, WebClient& web,
                                                   PcClock& pc, const Settings& settings) {
  const SiteProtocolKind kind = ProtocolOfFolder(folder.Path());
  // Set before the early return, so that folders of the other kind get their list format too.
  BidListFile::UseFormat(BidListFormatOf(kind));
  if (kind != SiteProtocolKind::Rest) return nullptr;
  return std::make_unique<rest::RestBidProtocol>(web, pc, settings, folder.Path());
}

SiteChecksFactory FolderSiteChecks(const DataFolder& folder, const Settings& settings) {
  static SystemPcClock clock;
  if (ProtocolOfFolder(folder.Path()) != SiteProtocolKind::Rest) return {};
  return RestSiteChecksFactory(settings, folder.Path(), clock);
}

}  // namespace kestrim::bidder
