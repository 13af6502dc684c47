#pragma once
// Everything the bidder reaches outside itself, handed in once by main() (or by a test).

#include "common/program_services.h"
#include "common/site_clock.h"
#include "common/site_clock_refinement.h"
#include "platform/pc_clock.h"
#include "platform/power/power_services.h"
#include "site/auction_site.h"

namespace kestrim::bidder {

class BidAttemptObserver;

struct BidderContext {
  ProgramServices services;
  SiteTimeSource& siteClock;
  PowerServices& power;
  BidAttemptObserver* attempts = nullptr;  // history, notifications and warnings; optional
  // Where the site clock's refining exchanges run: on a thread of their own, or in the
  // scheduler's passes for tests in simulated time.
  ExchangeThread timeExchanges = ExchangeThread::Own;
  // The folder's auction site (site/folder_site.h), which the bids, their credentials and the
  // checks beside them go through. Must be set.
  AuctionSite* site = nullptr;
};

}  // namespace kestrim::bidder
