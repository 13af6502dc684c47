// kestrim-bids: the bid list and the sign-in details from a terminal, over SSH or from a
// script (bids_command.h). No window and no display.

#include <cstdio>
#include <string>
#include <vector>

#include "app/fatal_network_failure.h"
#include "app/startup.h"
#include "bids/bids_command.h"
#include "bids/bids_runner.h"
#include "common/bid_list_file.h"
#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/site_clock.h"
#include "common/site_protocol.h"
#include "common/web_client_factory.h"
#include "platform/dialog/end_on_failure.h"
#include "platform/pc_clock.h"
#include "platform/program_exit.h"
#include "platform/terminal/console_messages.h"
#include "platform/terminal/terminal_input.h"
#include "rest/connection_probe.h"
#include "site/folder_site.h"

int main(int argc, char** argv) {
  using namespace kestrim;
  const DataFolderChoice dataFolder = TakeDataFolderOption(argc, argv);
  std::string error;
  const std::optional<bids::BidsCommand> command =
      bids::ParseBidsCommand(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!command) {
    std::fprintf(stderr, "kestrim-bids: %s\n%s", error.c_str(), bids::kBidsUsage);
    return bids::kBidsUsageExitStatus;
  }
  terminal::ConsoleMessages messages("kestrim-bids");
  ProcessExit exit;
  const DataFolder folder = OpenDataFolder(dataFolder, messages, exit);
  const Settings settings = LoadProgramSettings(messages, exit);
  const std::unique_ptr<WebClient> web = MakeWebClient(Program::BidEntry, settings);
  SystemPcClock pc;
  // The data folder's protocol decides the bid list's format, how an added item is checked and
  // the host the site clock's probe opens.
  const SiteProtocolKind protocol = ProtocolOfFolder(folder.Path());
  SiteClock siteClock(*web, pc, settings,
                      rest::FolderConnectionProbeUrl(settings, protocol, folder.Path()));
  NetworkRetry retry(pc);
  BidListFile::UseFormat(BidListFormatOf(protocol));
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(
      protocol, {.web = *web, .settings = settings, .folder = folder, .pc = pc, .retry = retry});
  // A REST folder's keyset is read now, before the command runs.
  site->LookupProblem();
  bids::BidsServices services{.siteClock = siteClock,
                              .site = *site,
                              .web = *web,
                              .retry = retry,
                              .settings = settings,
                              .folder = folder,
                              .pc = pc,
                              .ask = terminal::AskTerminalLine};
  // A second network failure ends the command with its message on standard error, status 1.
  const bids::BidsAnswer answer = ui::EndOnFailure<FatalNetworkFailure>(
      messages, exit, kFatalNetworkBoxType, kFatalNetworkExitStatus,
      [&] { return bids::RunBidsCommand(*command, services); });
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.status;
}
