// A check abandoned before a bid goes on running; the program's end waits for it a moment
// (RunningChecks), and for nothing once it has returned.

#include "bidder/check_thread.h"

#include <gtest/gtest.h>

#include <future>

namespace kestrim::bidder {
namespace {

using std::chrono::milliseconds;

TEST(CheckThreadTest, the_end_waits_for_an_abandoned_job_until_it_returns) {
  ASSERT_TRUE(RunningChecks::WaitUntilNoneRun(milliseconds{0}));
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    CheckThread<int> thread;
    thread.Start([released](const std::stop_token&) {
      released.wait();
      return 1;
    });
    thread.Abandon();  // returns at once: the job still runs
    EXPECT_FALSE(RunningChecks::WaitUntilNoneRun(milliseconds{0}));
  }
  EXPECT_FALSE(RunningChecks::WaitUntilNoneRun(milliseconds{10}));  // its owner is gone too
  release.set_value();
  EXPECT_TRUE(RunningChecks::WaitUntilNoneRun(milliseconds{60'000}));
}

TEST(CheckThreadTest, a_taken_answer_leaves_nothing_running) {
  CheckThread<int> thread;
  thread.Start([](const std::stop_token&) { return 7; });
  ASSERT_TRUE(RunningChecks::WaitUntilNoneRun(milliseconds{60'000}));
  EXPECT_EQ(thread.Take(), 7);
  EXPECT_FALSE(thread.Running());
}

}  // namespace
}  // namespace kestrim::bidder
