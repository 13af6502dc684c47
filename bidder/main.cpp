// KESTRIM BIDDER: waits for each listed auction's end and places the bid at its lead time.
// With --headless it hands over to the bidder without a window (headless_sibling.h).

#include <cstdio>
#include <string>

#include "app/startup.h"
#include "bidder_dlg.h"
#include "bidder_root.h"
#include "bidder_usage.h"
#include "common/data_folder.h"
#include "headless_bidder.h"
#include "headless_sibling.h"
#include "platform/wx/wx_program.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  if (const std::string usage = bidder::BidderUsageAnswer(argc, argv); !usage.empty()) {
    std::fputs(usage.c_str(), stdout);
    return 0;
  }
  // Before anything of the toolkit starts: without a window no display (and no GTK) is needed.
  if (bidder::TakeHeadlessOption(argc, argv)) return bidder::ExecHeadlessBidder(argc, argv);
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  return ui::RunWxProgram(argc, argv, Program::Bidder, [dataFolder](ui::WindowBackend& backend) {
    ProcessExit exit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, exit);
    const Settings settings = LoadProgramSettings(backend, exit);
    // Lives as long as the process: a check abandoned right before a bid may still be ending
    // after the window is gone, and reads this clock.
    static SystemPcClock pc;
    SpawnLauncher launcher(folder.Path());
    const bidder::BidderShell shell{.windows = backend,
                                    .launcher = launcher,
                                    .headless = false,
                                    .folderTakenExitStatus = 1,
                                    .tellCommandFailure = [](const std::string& line) {
                                      std::fprintf(stderr, "%s: %s\n",
                                                   ApplicationName(Program::Bidder), line.c_str());
                                    }};
    return bidder::RunBidder(shell, folder, settings, pc, exit,
                             [](bidder::BidderContext& context, bidder::SiteTimeStamp& /*stamp*/) {
                               bidder::CBidderApp app(context);
                               return app.Run();
                             });
  });
}
