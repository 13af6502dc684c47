/*
 * Tells from one file's presence in the data folder which way bids go, and words that choice for
 * display.
 */
#include "site_protocol.h"

namespace kestrim {

SiteProtocolKind ProtocolOfFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // Does not follow links, so a dangling one still means Rest.
  const auto status = std::filesystem::symlink_status(folder / kRestAccountFileName, error);
  return !error && std::filesystem::exists(status) ? SiteProtocolKind::Rest
                                                   : SiteProtocolKind::Classic;
}

std::string ProtocolDescription(SiteProtocolKind kind) {
  return kind == SiteProtocolKind::Rest ? "BIDS GO THROUGH THE EBAY REST API"
                                        : "BIDS GO THROUGH THE CLASSIC EBAY PAGES";
}

}  // namespace kestrim
