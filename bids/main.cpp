// kestrim-bids: the bid list and the sign-in details from a terminal, over SSH or from a
// script (bids_command.h). No window and no display. Every failure is one line on standard
// error, "kestrim-bids: ...", and with --json also one JSON object on standard output.

#include <sys/file.h>

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "app/fatal_network_failure.h"
#include "bids/bids_command.h"
#include "bids/bids_runner.h"
#include "bids/lock_wait.h"
#include "common/bid_list_file.h"
#include "common/data_folder.h"
#include "common/network_retry.h"
#include "common/site_clock.h"
#include "common/site_protocol.h"
#include "common/version.h"
#include "common/web_client_factory.h"
#include "platform/pc_clock.h"
#include "platform/terminal/terminal_input.h"
#include "rest/connection_probe.h"
#include "site/folder_site.h"

namespace kestrim::bids {
namespace {

// The folder --data-folder names: "user", a path (which must be a folder), or none (the
// current folder).
DataFolderOrProblem CommandFolder(const std::string& option) {
  if (option.empty()) return ResolveDataFolder(DataFolderChoice::CurrentDirectory);
  if (option == "user") return ResolveDataFolder(DataFolderChoice::User);
  std::error_code error;
  const std::filesystem::path path = std::filesystem::absolute(option, error);
  if (error || !std::filesystem::is_directory(path, error)) {
    return {.folder = std::nullopt, .problem = "THE DATA FOLDER " + option + " IS NOT A FOLDER"};
  }
  return {.folder = OpenedDataFolder(path.lexically_normal()), .problem = {}};
}

BidsAnswer RunCommand(const BidsCommand& command) {
  const DataFolderOrProblem resolved = CommandFolder(command.dataFolder);
  if (!resolved.folder) return FailedAnswer(resolved.problem, kBidsUsageExitStatus, command.json);
  const DataFolder& folder = *resolved.folder;
  std::optional<Settings> loaded;
  try {
    loaded = Settings::FromEnvironment([](const char* name) { return std::getenv(name); });
  } catch (const SettingsError& error) {
    return FailedAnswer(error.what(), kBidsUsageExitStatus, command.json);
  }
  const Settings& settings = *loaded;
  // The data folder's protocol decides the bid list's format, how an added item is checked and
  // the host the site clock's probe opens.
  const SiteProtocolKind protocol = folder.Protocol();

  SystemPcClock pc;
  ListLockWait lock;
  if (command.verb->list != ListUse::None) {
    const std::string name = BidListFile::FileName(folder);
    lock = WaitForListLock(
        pc, BidListFile::PathIn(folder), command.verb->list == ListUse::Reads ? LOCK_SH : LOCK_EX,
        command.verb->list == ListUse::Reads, [&name] {
          std::fprintf(stderr, "%s: WAITING FOR %s - ANOTHER PROGRAM HOLDS ITS LOCK\n",
                       std::string(kBidsProgramName).c_str(), name.c_str());
        });
    if (lock.gaveUp) {
      return FailedAnswer(name + " IS LOCKED BY ANOTHER PROGRAM - GAVE UP AFTER " +
                              std::to_string(kGiveUpAfter.count() / 1000) + " SECONDS",
                          kBidsLockedExitStatus, command.json);
    }
  }

  const std::unique_ptr<WebClient> web = MakeWebClient(Program::BidEntry, settings);
  SiteClock siteClock(*web, pc, settings,
                      rest::FolderConnectionProbeUrl(settings, protocol, folder.Path()));
  NetworkRetry retry(pc);
  const std::unique_ptr<AuctionSite> site = site::MakeAuctionSite(
      {.web = *web, .settings = settings, .folder = folder, .pc = pc, .retry = retry});
  // A REST folder's keyset is read now, before the command runs.
  site->LookupProblem();
  BidsServices services{.siteClock = siteClock,
                        .site = *site,
                        .settings = settings,
                        .folder = folder,
                        .pc = pc,
                        .ask = terminal::AskTerminalLine};
  try {
    BidsAnswer answer = RunBidsCommand(command, services);
    // The site time the command went by is the site's own clock: the user is told why.
    if (const std::string notice = siteClock.TakeNotice(); !notice.empty()) {
      answer.err = std::string(kBidsProgramName) + ": " + notice + "\n" + answer.err;
    }
    return answer;
  } catch (const FatalNetworkFailure& failure) {  // a second network failure
    return FailedAnswer(failure.what(), kBidsRefusedExitStatus, command.json);
  }
}

BidsAnswer Answer(const std::vector<std::string>& arguments) {
  const BidsCommandLine line = ParseBidsCommandLine(arguments);
  switch (line.kind) {
    case BidsCommandLine::Kind::Help: {
      const std::string usage =
          line.topic.empty() ? BidsUsage() : BidsCommandHelp(*FindBidsVerb(line.topic));
      if (!line.command.json) return {.status = kBidsDoneExitStatus, .out = usage};
      return {.status = kBidsDoneExitStatus,
              .out = nlohmann::json{{"ok", true}, {"usage", usage}}.dump() + "\n"};
    }
    case BidsCommandLine::Kind::Version:
      if (!line.command.json) {
        return {.status = kBidsDoneExitStatus,
                .out = std::string(kBidsProgramName) + " " + kSuiteVersion + "\n"};
      }
      return {.status = kBidsDoneExitStatus,
              .out = nlohmann::json{{"ok", true}, {"version", kSuiteVersion}}.dump() + "\n"};
    case BidsCommandLine::Kind::Usage: {
      BidsAnswer answer = FailedAnswer(line.error, kBidsUsageExitStatus, line.command.json);
      answer.err.insert(answer.err.size() - 1, " (see kestrim-bids --help)");
      return answer;
    }
    case BidsCommandLine::Kind::Run:
      break;
  }
  return RunCommand(line.command);
}

}  // namespace
}  // namespace kestrim::bids

int main(int argc, char** argv) {
  const kestrim::bids::BidsAnswer answer =
      kestrim::bids::Answer(std::vector<std::string>(argv + 1, argv + argc));
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.status;
}
