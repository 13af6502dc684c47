#pragma once
// Everything the bid-entry program touches outside itself, handed in by main() (the real
// services) or by a test (headless backend, recording launcher, fake site clock, manual clock,
// throwing exit).

#include "common/program_services.h"
#include "common/site_clock.h"
#include "common/site_protocol.h"
#include "platform/pc_clock.h"

namespace kestrim {

struct BidEntryContext {
  ProgramServices services;
  SiteTimeSource& siteClock;
  // The data folder's protocol, read once when the program starts: the bid list's format, how
  // items are looked up, and what the window says of it.
  SiteProtocolKind protocol = SiteProtocolKind::Classic;
};

}  // namespace kestrim
