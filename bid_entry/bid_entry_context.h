#pragma once
// Everything the bid-entry program touches outside itself, handed in by main() (the real
// services) or by a test (headless backend, recording launcher, fake site clock, manual clock,
// throwing exit).

#include "common/settings.h"
#include "common/site_clock.h"
#include "platform/dialog/window_backend.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"

namespace kestrim {

struct BidEntryContext {
  ui::WindowBackend& backend;
  ProcessLauncher& launcher;
  WebClient& web;
  SiteTimeSource& siteTime;
  PcClock& pcClock;   // the network retry's 5-second wait
  ProgramExit& exit;  // the end after a second network failure
  const Settings& settings;
};

}  // namespace kestrim
