#pragma once
// The bidder's status line as log lines, for the bidder without a window: each new text is one
// line, with the priority of what it tells:
//   err      the bidder cannot do its work: no connection, an unreadable bid list, a damaged
//            or unreadable password file, a bid list or history that could not be saved;
//   warning  the machine may sleep through a bid or not wake for it, a password file that
//            others could read;
//   notice   the outcome of a bid attempt ("SUCCESSFUL BID ON ITEM 1000000001") and the
//            auction's final result ("LOST ITEM 1000000001 - SOLD AT $30.50");
//   info     everything else ("NO ITEM TO BID ON").
// A text added to the line after " - " (a warning after the last outcome) is logged alone, so
// the outcome before it is not logged twice.
// Runs on the bidder's thread.

#include <string>

#include "platform/notify/status_log.h"

namespace kestrim::bidder {

LogPriority StatusPriority(const std::string& text);

class StatusLineLog {
 public:
  explicit StatusLineLog(StatusLog& log) : m_log(log) {}
  // The status line now reads `text`.
  void Shown(const std::string& text);

 private:
  StatusLog& m_log;
  std::string m_previous;
};

}  // namespace kestrim::bidder
