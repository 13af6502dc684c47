#pragma once
// The bid protocol of the data folder the bidder runs in, and what the checks beside the bids
// ask the site through: the REST ones in a folder where an eBay account has been connected
// (rest/rest_bid_protocol.h, rest_site_checks.h), else none, which leaves the classic pages
// (the scheduler's own ClassicBidProtocol, the checks' ClassicSiteChecks).

#include <memory>

#include "common/data_folder.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "site/classic/site_checks.h"

namespace kestrim::bidder {

// Also makes the folder's bid list format the program's (BidListFile::UseFormat).
// `web` and `pc` must outlive the protocol.
std::unique_ptr<SiteBidProtocol> FolderBidProtocol(const DataFolder& folder, WebClient& web,
                                                   PcClock& pc, const Settings& settings);
// The checks read the PC's own clock, which lives as long as the process: a check abandoned
// right before a bid may still be ending after the bidder's window is gone.
SiteChecksFactory FolderSiteChecks(const DataFolder& folder, const Settings& settings);

}  // namespace kestrim::bidder
