#pragma once
// The bidder's composition root, one for both of its forms: the window (main.cpp) and the
// headless bidder (headless_bidder.h). Each form opens its data folder and reads its settings
// the way it tells its user about a problem, then hands in what differs (BidderShell); the
// root claims the folder, builds the services both share and runs the form on them.
// Runs on the program's one thread.

#include <functional>
#include <string>

#include "bidder/bidder_context.h"
#include "bidder/site_time_stamp.h"
#include "common/data_folder.h"
#include "common/settings.h"
#include "platform/dialog/window_backend.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"

namespace kestrim::bidder {

// What the window and the headless bidder do differently.
struct BidderShell {
  ui::WindowBackend& windows;
  ProcessLauncher& launcher;  // the headless bidder starts no other program
  bool headless = false;      // who holds bidder.lock (BidderHolderText)
  // The exit status when another bidder holds the folder.
  int folderTakenExitStatus = 1;
  // Where a failure of KESTRIM_OUTCOME_COMMAND is told, one line each, from the command's
  // thread.
  std::function<void(const std::string&)> tellCommandFailure;
};

// Runs the form on the wired context: `run` gets the context and the site-time stamp in front
// of its site clock (the stamps of the headless bidder's log lines), and returns the exit
// status. Returns the shell's folderTakenExitStatus when another bidder holds the folder,
// without running anything.
int RunBidder(const BidderShell& shell, const DataFolder& folder, const Settings& settings,
              PcClock& pc, ProgramExit& exit,
              const std::function<int(BidderContext&, SiteTimeStamp&)>& run);

}  // namespace kestrim::bidder
