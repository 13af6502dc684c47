#include "bidder/bidder_root.h"

#include <memory>
#include <optional>

#include "bidder/check_thread.h"
#include "bidder/desktop_reports.h"
#include "bidder/outcome_command.h"
#include "bidder/single_bidder.h"
#include "common/bid_list_file.h"
#include "common/network_retry.h"
#include "common/site_clock.h"
#include "common/site_protocol.h"
#include "common/web_client_factory.h"
#include "platform/notify/desktop_notifier.h"
#include "platform/power/system_power_services.h"
#include "rest/connection_probe.h"
#include "site/folder_site.h"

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
  // The folder's protocol decides the bid list's format, the site the bids go to and the host
  // the site clock's probe opens, for the whole run.
  const SiteProtocolKind kind = folder.Protocol();
  SiteClock siteClock(*web, pc, settings,
                      rest::FolderConnectionProbeUrl(settings, kind, folder.Path()));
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
  // The bids' network retry: one repeat in a run, a second failure ends the program.
  NetworkRetry retry(pc);
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(
      {.web = *web, .settings = settings, .folder = folder, .pc = pc, .retry = retry});
  BidderContext context{
      {shell.windows, shell.launcher, *web, exit, settings, folder, pc}, stamp, power, &reports};
  context.site = site.get();
  const int status = run(context, stamp);
  // The checks abandoned with the scheduler are ending; the process does not end under them.
  RunningChecks::WaitUntilNoneRun(kRunningChecksEndWait);
  return status;
}

}  // namespace kestrim::bidder
