#include "folder_bid_protocol.h"

#include <filesystem>

#include "rest/rest_bid_protocol.h"

namespace kestrim::bidder {

std::unique_ptr<SiteBidProtocol> FolderBidProtocol(WebClient& web, PcClock& pc,
                                                   const Settings& settings) {
  const std::filesystem::path folder = std::filesystem::current_path();
  if (ProtocolOfFolder(folder) != SiteProtocolKind::Rest) return nullptr;
  return std::make_unique<rest::RestBidProtocol>(web, pc, settings, folder);
}

}  // namespace kestrim::bidder
