#include "bidder/headless_bidder.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>

#include "app/startup.h"
#include "bidder/bidder_dlg.h"
#include "bidder/bidder_root.h"
#include "bidder/bidder_templates.h"
#include "bidder/site_time_stamp.h"
#include "common/bid_list_file.h"
#include "common/money_text.h"
#include "platform/dialog/system_loop_waiter.h"
#include "site/classic/outcome_messages.h"

namespace kestrim::bidder {

namespace {

// Cuts trailing spaces only. When the text has nothing else, find_last_not_of gives npos, and npos
// + 1 wraps to 0, so the whole text is erased.
std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The headless bidder starts no other program: there is nobody to see its window.
class NoLauncher final : public ProcessLauncher {
 public:
  bool Start(Program /*program*/) override { return false; }
};

// Blocks until bid.txt differs from `stamp`, `limit` (if any) has passed, or an end is asked
// for; returns false for the end.
bool WaitForListChange(ui::LoopWaiter& waiter, const DataFolder& folder, PcClock& pc,
                       const BidListFileStamp& stamp, std::optional<BootInstant> limit) {
  waiter.WatchFile(BidListFile::PathIn(folder));
  while (BidListFile::Stamp(folder) == stamp) {
    if (limit && pc.BootNow() >= *limit) return !waiter.TerminationRequested();
    if (waiter.Wait(limit) == ui::LoopWaiter::Wake::Terminate) return false;
  }
  return !waiter.TerminationRequested();
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGTERM:
      return "SIGTERM";
    case SIGINT:
      return "SIGINT";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "A SIGNAL";
  }
}

}  // namespace

void HeadlessWindowLog::TextChanged(int controlId, const std::string& text) {
  if (controlId == kIdStatusLine) {
    // A REST folder's window greets with its protocol, which the start-up line has told.
    if (Trimmed(text) == ProtocolDescription(SiteProtocolKind::Rest)) {
      m_statusLine.Told(text);
    } else {
      m_statusLine.Shown(text);
    }
    return;
  }
  if (controlId != kIdCurrentItem) return;
  const std::string item = Trimmed(text);
  if (item.empty() || item == m_currentItem || m_scheduler == nullptr) return;
  m_currentItem = item;
  BidList& list = m_scheduler->List();
  const LiveSlot& chosen = list.ChosenRow();
  const DateTime& end = chosen.EndTime();
  const auto groupText = [this](const std::string& of) {
    const std::string group = m_scheduler->GroupOf(of);
    return group.empty() ? std::string() : ", GROUP " + group;
  };
  m_log.Write(LogPriority::Info, "NEXT BID: ITEM " + item + ", MAX " + chosen.MaxBid().Text() +
                                     ", ENDS " + end.ToString() + " SITE TIME, LEAD TIME " +
                                     std::to_string(chosen.leadTime) + " S" + groupText(item));
}

std::string HeadlessWaitingMessage(const DataFolder& folder) {
  return std::string("NOTHING TO BID ON - WAITING FOR CHANGES TO ") + BidListFile::FileName(folder);
}

std::string HeadlessReconnectMessage(const DataFolder& folder) {
  return std::string("NO CONNECTION - TRYING AGAIN IN 60 SECONDS OR WHEN ") +
         BidListFile::FileName(folder) + " CHANGES";
}

// Closes the gaps in place: kept never runs ahead of i, so an entry is read before it can be
// overwritten. For {"kestrim-bidder", "--headless", "x"}, "x" moves to index 1, argc becomes 2 and
// argv[2] becomes null.
bool TakeHeadlessOption(int& argc, char** argv) {
  bool found = false;
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == kHeadlessOption) {
      found = true;
    } else {
      argv[kept++] = argv[i];
    }
  }
  // With argc 0, kept is still 1, and storing it would count a program name that was never passed.
  if (argc > 0) {
    argc = kept;
    argv[argc] = nullptr;
  }
  return found;
}

int RunHeadlessBidder(BidderContext& context, ui::EventLoopBackend& backend, StatusLog& log,
                      HeadlessWindowLog& windowLog) {
  ui::LoopWaiter& waiter = backend.Waiter();
  log.Write(LogPriority::Info, ProtocolDescription(context.site->Kind()));
  for (;;) {
    CBidderDlg dialog(context);
    windowLog.Follow(&dialog.Scheduler());
    dialog.DoModal(backend);
    windowLog.Follow(nullptr);
    if (backend.Terminated()) return kHeadlessEndedExitStatus;
    // The scheduler has stopped. A list the user changes brings new rows; after a stop for
    // want of a connection the site is also tried again a while later.
    const BidListFileStamp stamp = BidListFile::Stamp(context.services.folder);
    std::optional<BootInstant> retryAt;
    if (dialog.Shown().statusLine == kNoConnectionMessage) {
      retryAt = context.services.pc.BootNow() + kReconnectAfter;
      log.Write(LogPriority::Info, HeadlessReconnectMessage(context.services.folder));
    } else {
      log.Write(LogPriority::Info, HeadlessWaitingMessage(context.services.folder));
    }
    if (!WaitForListChange(waiter, context.services.folder, context.services.pc, stamp, retryAt)) {
      return kHeadlessEndedExitStatus;
    }
  }
}

int HeadlessBidderMain(DataFolderChoice dataFolder) {
  // Lives as long as the process: a check abandoned right before a bid may still be ending
  // after the run is over, and reads this clock.
  static SystemPcClock pc;
  ui::SystemLoopWaiter waiter;  // SIGTERM and friends end the loop from here on
  ProcessExit exit;
  // Until the site clock has been read, the stamps are the PC's clock in site time.
  SiteTimeStamp* siteStamp = nullptr;
  const std::unique_ptr<StatusLog> log =
      MakeStatusLog(ExecutableName(Program::Bidder), [&siteStamp] {
        return siteStamp != nullptr ? siteStamp->Stamp() : SiteTimeText(pc.UtcNow());
      });
  HeadlessWindowLog windowLog(*log);
  ui::EventLoopBackend backend(ApplicationName(Program::Bidder), pc, waiter, *log,
                               [&windowLog](int controlId, const std::string& text) {
                                 windowLog.TextChanged(controlId, text);
                               });

  const DataFolder folder = OpenDataFolder(dataFolder, backend, exit);
  // A malformed setting is one log line (not also one on standard error, which the journal
  // would show twice).
  std::optional<Settings> loaded;
  try {
    loaded = Settings::FromEnvironment([](const char* name) { return std::getenv(name); });
  } catch (const SettingsError& error) {
    log->Write(LogPriority::Err, error.what());
    return kBadSettingExitStatus;
  }
  NoLauncher launcher;
  const BidderShell shell{.windows = backend,
                          .launcher = launcher,
                          .headless = true,
                          .folderTakenExitStatus = kHeadlessFolderTakenExitStatus,
                          .tellCommandFailure = [&log](const std::string& line) {
                            log->Write(LogPriority::Err, line);
                          }};
  return RunBidder(
      shell, folder, *loaded, pc, exit, [&](BidderContext& context, SiteTimeStamp& stamp) {
        siteStamp = &stamp;
        log->Write(LogPriority::Info, std::string(ApplicationName(Program::Bidder)) +
                                          " STARTED WITHOUT A WINDOW IN " + folder.Path().string());
        const int status = RunHeadlessBidder(context, backend, *log, windowLog);
        log->Write(LogPriority::Info, std::string(ApplicationName(Program::Bidder)) + " ENDED ON " +
                                          SignalName(waiter.TerminationSignal()));
        siteStamp = nullptr;
        return status;
      });
}

}  // namespace kestrim::bidder
