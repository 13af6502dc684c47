#pragma once
// Everything the bidder reaches outside itself, handed in once by main() (or by a test).

#include "common/program_services.h"
#include "common/site_clock.h"
#include "common/site_clock_refinement.h"
#include "common/site_protocol.h"
#include "platform/pc_clock.h"
#include "platform/power/power_services.h"
#include "site/classic/site_checks.h"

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
  // What the checks beside the bids ask the site through; empty: the classic pages, on web
  // clients of their own made from the settings.
  SiteChecksFactory makeSiteChecks;
  // The folder's protocol for the bids (common/site_protocol.h); null: the classic pages.
  SiteBidProtocol* protocol = nullptr;
};

}  // namespace kestrim::bidder
