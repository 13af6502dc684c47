/*
 * Runs the user's program once per outcome, each time on a new thread, and reports a run that did
 * not succeed. Threads stay in the list, finished or not, until the destructor joins them.
 */
#include "bidder/outcome_command.h"

#include <utility>

namespace kestrim::bidder {

OutcomeCommand::OutcomeCommand(std::string program, CommandRunner& runner,
                               std::function<void(const std::string&)> report,
                               std::chrono::milliseconds limit)
    : m_program(std::move(program)),
      m_runner(runner),
      m_report(std::move(report)),
      m_limit(limit) {}

OutcomeCommand::~OutcomeCommand() {
  std::lock_guard lock(m_mutex);
  // Joining under the lock cannot deadlock with a command, as the thread's body never takes
  // m_mutex.
  for (std::thread& thread : m_threads) thread.join();
}

void OutcomeCommand::Run(const std::string& item, const std::string& outcome,
                         const std::optional<std::string>& finalResult) {
  std::vector<std::string> argv{m_program, item, outcome};
  std::vector<std::string> environment{"KESTRIM_ITEM=" + item, "KESTRIM_OUTCOME=" + outcome};
  // A known but empty result is still passed: it makes a fourth argv entry, the program's third
  // argument, where nullopt adds none.
  if (finalResult) {
    argv.push_back(*finalResult);
    environment.push_back("KESTRIM_FINAL_RESULT=" + *finalResult);
  }
  std::lock_guard lock(m_mutex);
  m_threads.emplace_back([this, argv = std::move(argv), environment = std::move(environment)] {
    // Runs on its own thread; m_runner and m_report outlive it (joined by the destructor).
    const CommandResult result = m_runner.Run(argv, environment, m_limit);
    if (!result.Succeeded() && m_report) {
      m_report("OUTCOME COMMAND " + m_program + " FAILED: " + result.Describe(m_limit));
    }
  });
}

}  // namespace kestrim::bidder
