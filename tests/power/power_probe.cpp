// The bidder's power and warning path in a process of its own, so that a test can run it as
// an ordinary user: keep-awake and the wake timer through SystemPowerServices, then the
// bidder's reports as after a load, notifying on the given bus, with DATA-FOLDER as the
// bidder's data folder.
//   power_probe HELPER-PATH BUS-ADDRESS SECONDS-AHEAD DATA-FOLDER
// Prints "keep-awake 0|1", "wake 0|1", "helper-pid N", "status TEXT", then holds everything
// until its standard input ends, so that the test can look at the helper meanwhile.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bidder/desktop_reports.h"
#include "common/data_folder.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/pc_clock.h"
#include "platform/power/system_power_services.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  if (argc != 5) return 2;
  SystemPowerServices power({.systemBusAddress = argv[2], .wakeHelperPath = argv[1]});
  FreedesktopNotifier notifier("KESTRIM BIDDER", argv[2]);
  SystemPcClock clock;
  const DataFolder folder(argv[4]);
  bidder::DesktopReports reports(clock, notifier, folder);

  const bool keptAwake = power.KeepAwake();
  const auto due = std::chrono::system_clock::now() + std::chrono::seconds(std::stol(argv[3]));
  const bool woken = power.SetWakeTimer(due);
  std::string status;
  reports.PowerChecked(keptAwake, woken, status);
  std::printf("keep-awake %d\nwake %d\nhelper-pid %d\nstatus %s\n", keptAwake ? 1 : 0,
              woken ? 1 : 0, static_cast<int>(power.WakeHelperPid()), status.c_str());
  std::fflush(stdout);
  char ignored = 0;
  while (read(STDIN_FILENO, &ignored, 1) > 0) {
  }
  return 0;
}
