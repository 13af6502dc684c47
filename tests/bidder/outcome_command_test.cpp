// The outcome command: what it is given, and that a failure is reported, never fatal.

#include "bidder/outcome_command.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

namespace kestrim::bidder {
namespace {

using ::testing::ElementsAre;

// Answers every run with `result` and keeps what it was given.
class RecordingRunner final : public CommandRunner {
 public:
  explicit RecordingRunner(CommandResult result) : m_result(std::move(result)) {}
  CommandResult Run(const std::vector<std::string>& argv,
                    const std::vector<std::string>& environment,
                    std::chrono::milliseconds limit) override {
    // Two runs can arrive at once from different threads, so adding to the vector needs the lock.
    // The tests read runs without it, which is sound only after the OutcomeCommand has been
    // destroyed and its threads have ended.
    std::lock_guard lock(m_mutex);
    runs.push_back({argv, environment, limit});
    return m_result;
  }
  struct Call {
    std::vector<std::string> argv;
    std::vector<std::string> environment;
    std::chrono::milliseconds limit;
  };
  std::vector<Call> runs;

 private:
  std::mutex m_mutex;
  CommandResult m_result;
};

TEST(OutcomeCommand, gets_the_item_the_outcome_and_the_final_result_when_known) {
  RecordingRunner runner({.ending = CommandResult::Ending::Exited, .status = 0});
  std::vector<std::string> reports;
  {
    // The command's threads use runner and the callback uses reports, so both are declared outside
    // this block and outlive the command.
    OutcomeCommand command("/home/ann/bin/tell-me", runner,
                           [&](const std::string& line) { reports.push_back(line); });
    command.Run("1000000101", "SUCCESSFUL BID ON ITEM 1000000101");
    command.Run("1000000102", "YOU WERE OUTBIDDED ON ITEM 1000000102", "SOLD FOR 31.00");
  }  // waits for both
  ASSERT_EQ(runner.runs.size(), 2u);
  // Each runs on a thread of its own, so they may have started in either order.
  std::sort(runner.runs.begin(), runner.runs.end(),
            [](const auto& a, const auto& b) { return a.argv.at(1) < b.argv.at(1); });
  EXPECT_THAT(runner.runs[0].argv, ElementsAre("/home/ann/bin/tell-me", "1000000101",
                                               "SUCCESSFUL BID ON ITEM 1000000101"));
  // The list is matched exactly: with no final result given, neither a third argument nor a
  // KESTRIM_FINAL_RESULT variable may be passed, not even an empty one.
  EXPECT_THAT(
      runner.runs[0].environment,
      ElementsAre("KESTRIM_ITEM=1000000101", "KESTRIM_OUTCOME=SUCCESSFUL BID ON ITEM 1000000101"));
  EXPECT_EQ(runner.runs[0].limit, kOutcomeCommandTimeLimit);
  EXPECT_THAT(runner.runs[1].argv,
              ElementsAre("/home/ann/bin/tell-me", "1000000102",
                          "YOU WERE OUTBIDDED ON ITEM 1000000102", "SOLD FOR 31.00"));
  EXPECT_EQ(runner.runs[1].environment.back(), "KESTRIM_FINAL_RESULT=SOLD FOR 31.00");
  // A run that exits with status 0 is reported to nobody.
  EXPECT_TRUE(reports.empty());
}

TEST(OutcomeCommand, a_failure_is_one_report_line) {
  struct Case {
    CommandResult result;
    std::string report;
  };
  // One case for each way to fail: a status other than 0, the time limit, and a command that did
  // not start, whose error text is appended as it is.
  const Case cases[] = {
      {{.ending = CommandResult::Ending::Exited, .status = 3},
       "OUTCOME COMMAND /bin/tell FAILED: exit status 3"},
      {{.ending = CommandResult::Ending::TimedOut},
       "OUTCOME COMMAND /bin/tell FAILED: ran longer than 30 s and was ended"},
      {{.ending = CommandResult::Ending::NotStarted,
        .error = "/bin/tell: No such file or directory"},
       "OUTCOME COMMAND /bin/tell FAILED: not started: /bin/tell: No such file or directory"},
  };
  for (const Case& c : cases) {
    RecordingRunner runner(c.result);
    std::vector<std::string> reports;
    {
      OutcomeCommand command("/bin/tell", runner,
                             [&](const std::string& line) { reports.push_back(line); });
      command.Run("1", "EBAY PASSWORD ERROR   ");
    }
    // Checked after the block, because the destructor waits for the run and the report may not
    // have been made before that. Exactly one line is allowed.
    EXPECT_THAT(reports, ElementsAre(c.report));
  }
}

}  // namespace
}  // namespace kestrim::bidder
