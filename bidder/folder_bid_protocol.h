#pragma once
// The bid protocol of the data folder the bidder runs in: the REST one in a folder where an eBay
// account has been connected (rest/rest_bid_protocol.h), else none, which leaves the classic
// pages (the scheduler's own ClassicBidProtocol).

#include <memory>

#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

// `web` and `pc` must outlive the protocol; the folder is the working directory.
std::unique_ptr<SiteBidProtocol> FolderBidProtocol(WebClient& web, PcClock& pc,
                                                   const Settings& settings);

}  // namespace kestrim::bidder
