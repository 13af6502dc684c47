#pragma once
// Everything the bid-entry program touches outside itself, handed in by main() (the real
// services) or by a test (headless backend, recording launcher, fake site clock, manual clock,
// throwing exit).

#include "common/program_services.h"
#include "common/site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim {

struct BidEntryContext {
  ProgramServices services;
  SiteTimeSource& siteClock;
};

}  // namespace kestrim
