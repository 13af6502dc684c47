#include "bidder/bidder_root.h"

#include <memory>
#include <optional>

#include "bidder/desktop_reports.h"
#include "bidder/folder_bid_protocol.h"
#include "bidder/outcome_command.h"
#include "bidder/single_bidder.h"
#include "common/site_clock.h"
#include "common/web_client_factory.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/power/system_power_services.h"
#include "rest/connection_probe.h"

namespace kestrim::bidder {

int RunBidder(const BidderShell& shell, const DataFolder& folder, const Settings& settings,
              PcClock& pc, ProgramExit& exit,
              const std::function<int(BidderContext&, SiteTimeStamp&)>& run) {
  const FolderLock folderLock =
      ClaimBidderFolder(folder, shell.windows, pc, BidderHolderText(shell.headless));
  if (folderLock.GetState() == FolderLock::State::HeldByAnother) {
    return shell.folderTakenExitStatus;
  }
  auto web = MakeWebClient(Program::Bidder, settings);
  SiteClock siteClock(*web, pc, settings, rest::FolderConnectionProbeUrl(settings, folder.Path()));
  SiteTimeStamp stamp(siteClock, pc);
  SystemPowerServices power;
  FreedesktopNotifier notifier(ApplicationName(Program::Bidder));
  DesktopReports reports(pc, notifier, folder);
  SpawnCommandRunner commandRunner(folder.Path());
  std::optional<OutcomeCommand> outcomeCommand;
  if (!settings.outcomeCommand.empty()) {
    outcomeCommand.emplace(settings.outcomeCommand, commandRunner, shell.tellCommandFailure);
    reports.TellOutcomesTo(&*outcomeCommand);
  }
  const std::unique_ptr<SiteBidProtocol> protocol = FolderBidProtocol(folder, *web, pc, settings);
  BidderContext context{
      {shell.windows, shell.launcher, *web, exit, settings, folder, pc}, stamp, power, &reports};
  context.protocol = protocol.get();
  context.makeSiteChecks = FolderSiteChecks(folder, settings);
  return run(context, stamp);
}

}  // namespace kestrim::bidder
