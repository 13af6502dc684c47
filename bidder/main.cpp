// KESTRIM BIDDER: waits for each listed auction's end and places the bid at its lead time.
// With --headless it runs without a window (headless_bidder.h).

#include <cstdio>
#include <optional>

#include "app/startup.h"
#include "bidder_dlg.h"
#include "common/data_folder.h"
#include "common/site_clock.h"
#include "common/web_client_factory.h"
#include "desktop_reports.h"
#include "folder_bid_protocol.h"
#include "headless_bidder.h"
#include "outcome_command.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/power/system_power_services.h"
#include "platform/wx/wx_program.h"
#include "rest/connection_probe.h"
#include "single_bidder.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  const bool headless = bidder::TakeHeadlessOption(argc, argv);
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  // Without a window wxWidgets is never started, so no display (and no GTK) is needed.
  if (headless) return bidder::HeadlessBidderMain(dataFolder);
  return ui::RunWxProgram(argc, argv, Program::Bidder, [dataFolder](ui::WindowBackend& backend) {
    ProcessExit exit;
    const DataFolder folder = OpenDataFolder(dataFolder, backend, exit);
    const Settings settings = LoadProgramSettings(backend, exit);
    SystemPcClock pc;
    const FolderLock folderLock =
        bidder::ClaimBidderFolder(folder, backend, pc, bidder::BidderHolderText(false));
    if (folderLock.GetState() == FolderLock::State::HeldByAnother) return 1;
    auto web = MakeWebClient(Program::Bidder, settings);
    SiteClock siteClock(*web, pc, settings,
                        rest::FolderConnectionProbeUrl(settings, folder.Path()));
    SpawnLauncher launcher(folder.Path());
    SystemPowerServices power;
    FreedesktopNotifier notifier(ApplicationName(Program::Bidder));
    bidder::DesktopReports reports(pc, notifier, folder);
    SpawnCommandRunner commandRunner(folder.Path());
    std::optional<bidder::OutcomeCommand> outcomeCommand;
    if (!settings.outcomeCommand.empty()) {
      outcomeCommand.emplace(settings.outcomeCommand, commandRunner, [](const std::string& line) {
        std::fprintf(stderr, "%s: %s\n", ApplicationName(Program::Bidder), line.c_str());
      });
      reports.TellOutcomesTo(&*outcomeCommand);
    }
    const std::unique_ptr<SiteBidProtocol> protocol =
        bidder::FolderBidProtocol(folder, *web, pc, settings);
    bidder::BidderContext context{
        {backend, launcher, *web, exit, settings, folder, pc}, siteClock, power, &reports};
    context.protocol = protocol.get();
    context.makeSiteChecks = bidder::FolderSiteChecks(folder, settings);
    bidder::CBidderApp app(context);
    return app.Run();
  });
}
