#pragma once
// The services every program of the suite reaches outside itself, handed in once by main()
// (the real ones) or by a test (headless backend, recording launcher, scripted web client,
// throwing exit). Each program's context embeds this as `services` and adds its own extras
// under the same names everywhere: `siteClock` (SiteTimeSource), `power`.

#include "common/data_folder.h"
#include "common/settings.h"
#include "platform/dialog/window_backend.h"
#include "platform/net/web_client.h"
#include "platform/pc_clock.h"
#include "platform/process_launcher.h"
#include "platform/program_exit.h"

namespace kestrim {

struct ProgramServices {
  ui::WindowBackend& windows;
  ProcessLauncher& launcher;
  WebClient& web;
  ProgramExit& exit;  // the end of the program (after a second network failure, or a choice)
  const Settings& settings;
  const DataFolder& folder;  // where every data file of the program lies
  PcClock& pc;               // the PC's clocks: waits, time stamps, the network retry's pause
};

}  // namespace kestrim
