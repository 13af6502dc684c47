#pragma once
// The auction site of a data folder, made once when a program starts: the folder's protocol
// (ClassicSite or RestSite) inside the test item's wrapper (TestItemSite), which is what every
// program's engine is handed.

#include <memory>

#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/program_services.h"
#include "common/settings.h"
#include "common/site_protocol.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "site/auction_site.h"

namespace kestrim::site {

// What a site is made with; each must outlive it. `retry` is the program's one network retry.
struct SiteServices {
  WebClient& web;
  const Settings& settings;
  const DataFolder& folder;
  PcClock& pc;
  NetworkRetry& retry;
};

// The site of the protocol `services.folder` was opened with.
std::unique_ptr<AuctionSite> MakeAuctionSite(const SiteServices& services);
// The same with a program's services and its network retry.
std::unique_ptr<AuctionSite> MakeAuctionSite(const ProgramServices& services, NetworkRetry& retry);

// `protocol` inside the test item's wrapper, owned by it.
std::unique_ptr<AuctionSite> WithTestItem(std::unique_ptr<AuctionSite> protocol);

}  // namespace kestrim::site
