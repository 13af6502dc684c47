/*
 * Picks REST or classic by the kind of the working directory, so the data folder must be entered
 * before either function is called; a classic folder gives a null protocol and an empty factory.
 */
#include "folder_bid_protocol.h"

#include <filesystem>

#include "common/bid_list_file.h"
#include "rest/rest_bid_protocol.h"
#include "rest_site_checks.h"

namespace kestrim::bidder {

std::unique_ptr<SiteBidProtocol> FolderBidProtocol(WebClient& web, PcClock& pc,
                                                   const Settings& settings) {
  const std::filesystem::path folder = std::filesystem::current_path();
  const SiteProtocolKind kind = ProtocolOfFolder(folder);
  // Comes before the early return, because a classic folder needs its list format set too.
  BidListFile::UseFormat(BidListFormatOf(kind));
  if (kind != SiteProtocolKind::Rest) return nullptr;
  return std::make_unique<rest::RestBidProtocol>(web, pc, settings, folder);
}

SiteChecksFactory FolderSiteChecks(const Settings& settings) {
  static SystemPcClock clock;
  const std::filesystem::path folder = std::filesystem::current_path();
  if (ProtocolOfFolder(folder) != SiteProtocolKind::Rest) return {};
  return RestSiteChecksFactory(settings, folder, clock);
}

}  // namespace kestrim::bidder
