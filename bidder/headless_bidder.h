#pragma once
// `kestrim-bidder --headless` (kestrim-bidder-headless, headless_sibling.h): the bidder
// without a window, for a machine that has no display (a home server, a NAS, a small board
// computer) and for running as a systemd service. The same window class, scheduler, timing,
// placement, files, folder lock, wake alarm and keep-awake run on an event loop without a
// display (ui::EventLoopBackend): what the window would show goes to standard output, one line
// each with a site-time stamp, or to the journal with a priority under systemd. Nothing waits
// for a click: message boxes are log lines, the restart offer is never made.
//
// When the scheduler stops (nothing left to bid on), the program does not end: it waits for
// bid.txt to change (kestrim-bids, the bid-entry program) and starts the scheduler afresh.
// After a stop for want of a connection it also starts again after kReconnectAfter.
//
// Exit statuses:
//   0  ended by SIGTERM, SIGINT or SIGHUP, between passes (files whole, folder lock let go)
//   1  a second network failure in one run of the scheduler (the row stays in bid.txt)
//   2  a malformed KESTRIM_* setting, or a data folder that cannot be made or entered
//   3  another bidder holds the data folder (bidder.lock)
//   127  kestrim-bidder found no kestrim-bidder-headless to hand over to (headless_sibling.h)

#include <chrono>
#include <string>
#include <string_view>

#include "bidder/bid_scheduler.h"
#include "bidder/bidder_context.h"
#include "bidder/status_line_log.h"
#include "common/data_folder.h"
#include "platform/dialog/event_loop_backend.h"
#include "platform/notify/status_log.h"

namespace kestrim::bidder {

inline constexpr std::string_view kHeadlessOption = "--headless";
inline constexpr int kHeadlessEndedExitStatus = 0;
inline constexpr int kHeadlessFolderTakenExitStatus = 3;
inline constexpr std::chrono::seconds kReconnectAfter{60};

// Each names the folder's bid list: bid.txt, or bid-rest.txt in a REST folder.
// "NOTHING TO BID ON - WAITING FOR CHANGES TO bid.txt"
std::string HeadlessWaitingMessage(const DataFolder& folder);
// "NO CONNECTION - TRYING AGAIN IN 60 SECONDS OR WHEN bid.txt CHANGES"
std::string HeadlessReconnectMessage(const DataFolder& folder);

// What the window would show, as log lines: each new status line (StatusLineLog), and each
// auction the scheduler chooses, with its bid and end time ("NEXT BID: ITEM 1000000101, MAX
// 25.50, ENDS 2026-06-15 11:00:50 SITE TIME, LEAD TIME 5 S", and ", GROUP cameras" after it for
// a row of a bid group). Runs on the bidder's thread.
class HeadlessWindowLog {
 public:
  explicit HeadlessWindowLog(StatusLog& log) : m_log(log), m_statusLine(log) {}
  // For EventLoopBackend: a control of the bidder's window now reads `text`.
  void TextChanged(int controlId, const std::string& text);
  // The scheduler whose choices are told (the one of the window that runs now).
  void Follow(BidScheduler* scheduler) { m_scheduler = scheduler; }

 private:
  StatusLog& m_log;
  StatusLineLog m_statusLine;
  BidScheduler* m_scheduler = nullptr;
  std::string m_currentItem;
};

// Takes every "--headless" out of argv (the rest keeps its order); whether there was one.
bool TakeHeadlessOption(int& argc, char** argv);

// Logs the folder's protocol (once: HeadlessWindowLog leaves out the REST window's greeting),
// then runs the bidder's window on `backend` until an end is requested, starting it again each
// time its scheduler stops and bid.txt then changes. Returns kHeadlessEndedExitStatus;
// a fatal network failure ends the process inside (context.services.exit).
int RunHeadlessBidder(BidderContext& context, ui::EventLoopBackend& backend, StatusLog& log,
                      HeadlessWindowLog& windowLog);

// The whole program in headless mode, with the real services; returns its exit status.
int HeadlessBidderMain(DataFolderChoice dataFolder);

}  // namespace kestrim::bidder
