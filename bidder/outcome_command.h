#pragma once
// "Tell me anywhere": the program the user named in KESTRIM_OUTCOME_COMMAND, run after each bid
// attempt with what happened, so that a script can send a mail, a chat message or a push
// notification. It gets the item, the outcome text (the status line's) and, when known, the
// auction's final result, both as arguments and as variables:
//
//   /home/ann/bin/tell-me 1000000101 'SUCCESSFUL BID ON ITEM 1000000101'
//   KESTRIM_ITEM=1000000101 KESTRIM_OUTCOME='SUCCESSFUL BID ON ITEM 1000000101'
//   (KESTRIM_FINAL_RESULT and a third argument only when the final result is known)
//
// Never through a shell; on a thread of its own, so the next bid never waits for it; ended
// when it runs longer than the limit. A failure (not started, a non-zero status, the limit) is
// reported, never fatal.

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/process_launcher.h"

namespace kestrim::bidder {

inline constexpr std::chrono::seconds kOutcomeCommandTimeLimit{30};

class OutcomeCommand {
 public:
  // `report` gets one line per failure ("OUTCOME COMMAND /home/ann/bin/tell-me FAILED: exit
  // status 3"), called from the command's thread.
  OutcomeCommand(std::string program, CommandRunner& runner,
                 std::function<void(const std::string&)> report,
                 std::chrono::milliseconds limit = kOutcomeCommandTimeLimit);
  // Waits for the commands still running, each within its limit.
  ~OutcomeCommand();
  OutcomeCommand(const OutcomeCommand&) = delete;
  OutcomeCommand& operator=(const OutcomeCommand&) = delete;

  // Starts the program for one outcome and returns at once.
  void Run(const std::string& item, const std::string& outcome,
           const std::optional<std::string>& finalResult = std::nullopt);

 private:
  std::string m_program;
  CommandRunner& m_runner;
  std::function<void(const std::string&)> m_report;
  std::chrono::milliseconds m_limit;
  std::mutex m_mutex;
  std::vector<std::thread> m_threads;
};

}  // namespace kestrim::bidder
