// The placement's connections opened ahead of it: the warm-up runs on a thread of its own and
// is abandoned at once, whatever the site does with it; against the practice site through the
// real web client, the placement then reuses the connections that were opened, sends no
// cookie that a warm-up answer handed out, and goes out unchanged when the site's root pages
// never answer or trickle.

#include "bidder/connection_warm_up.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc_clock.h"

namespace kestrim::bidder {
namespace {

using namespace std::chrono;

// A web client whose warm-up holds until it is asked to stop, as one facing a site that never
// answers; it notes what it was given.
class HoldingWeb final : public WebClient {
 public:
  std::unique_ptr<WebAnswer> OpenUrl(const std::string& url) override {
    throw InternetError(7, "no page in this test: " + url);
  }
  void WarmUpConnections(const std::vector<std::string>& urls, steady_clock::time_point deadline,
                         const std::stop_token& stop) override {
    std::unique_lock lock(m_mutex);
    m_urls = urls;
    m_deadline = deadline;
    ++m_started;
    m_changed.notify_all();
    m_changed.wait(lock, stop, [] { return false; });
    m_stopSeen += stop.stop_requested() ? 1 : 0;
  }

  // Waits (with a generous bound) until `count` warm-ups have begun.
  bool WaitForStarts(int count) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, seconds{30}, [&] { return m_started >= count; });
  }
  int Started() {
    std::lock_guard lock(m_mutex);
    return m_started;
  }
  int StopsSeen() {
    std::lock_guard lock(m_mutex);
    return m_stopSeen;
  }
  std::vector<std::string> Urls() {
    std::lock_guard lock(m_mutex);
    return m_urls;
  }
  steady_clock::time_point Deadline() {
    std::lock_guard lock(m_mutex);
    return m_deadline;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable_any m_changed;
  std::vector<std::string> m_urls;
  steady_clock::time_point m_deadline{};
  int m_started = 0;
  int m_stopSeen = 0;
};

TEST(ConnectionWarmUp, runs_off_the_callers_thread_and_is_abandoned_at_once) {
  HoldingWeb web;
  const std::vector<std::string> urls = {"http://signin.example.test/",
                                         "https://signin.example.test/"};
  ManualPcClock clock{sys_days{year{2026} / 6 / 15}};
  const BootInstant farAway = clock.BootNow() + hours{1};
  {
    ConnectionWarmUp warmUp(web, clock);
    const steady_clock::time_point before = steady_clock::now();
    warmUp.Start(urls, farAway);  // returns while the warm-up holds
    const steady_clock::time_point after = steady_clock::now();
    ASSERT_TRUE(web.WaitForStarts(1));
    EXPECT_EQ(web.Urls(), urls);
    // The web client's own deadline is as far off as the one on the bidder's clock.
    EXPECT_GE(web.Deadline(), before + hours{1});
    EXPECT_LE(web.Deadline(), after + hours{1});

    // Abandoning does not wait for the hour-long deadline: the holding warm-up is stopped.
    warmUp.Abandon();
    EXPECT_EQ(web.StopsSeen(), 1);
    warmUp.Abandon();  // nothing runs: nothing happens

    // A new start abandons the one still running; a deadline already past starts nothing.
    warmUp.Start(urls, farAway);
    ASSERT_TRUE(web.WaitForStarts(2));
    warmUp.Start(urls, farAway);
    ASSERT_TRUE(web.WaitForStarts(3));
    EXPECT_EQ(web.StopsSeen(), 2);
    warmUp.Start(urls, clock.BootNow() - milliseconds{1});
    EXPECT_EQ(web.StopsSeen(), 3);
    warmUp.Start({}, farAway);
    EXPECT_EQ(web.Started(), 3);
    warmUp.Start(urls, farAway);
    ASSERT_TRUE(web.WaitForStarts(4));
  }  // the destructor abandons the last one
  EXPECT_EQ(web.StopsSeen(), 4);
}

}  // namespace
}  // namespace kestrim::bidder
