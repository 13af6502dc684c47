#include "platform/power/wake_timer.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/power/system_power_services.h"
#include "thread_scope.h"

namespace kestrim {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using std::chrono::system_clock;

// Keeps the services' keep-awake away from the machine's own bus (these tests never call it)
// and the wake helper away: these tests are about the timer the process creates itself.
const SystemPowerOptions kNoBus{.systemBusAddress = "unix:path=/nonexistent/kestrim-test-bus",
                                .wakeHelperPath = "/nonexistent/kestrim-wake-helper"};

// The descriptors of this process that are timerfds, found through /proc.
std::vector<int> OpenTimerFds() {
  std::vector<int> fds;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc/self/fd", error)) {
    if (fs::read_symlink(entry.path(), error).string() == "anon_inode:[timerfd]") {
      fds.push_back(std::stoi(entry.path().filename().string()));
    }
  }
  return fds;
}

// One "name: value" line of a descriptor's /proc fdinfo, e.g. "clockid: 8".
std::string FdInfo(int fd, const std::string& name) {
  std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
  for (std::string line; std::getline(info, line);) {
    if (line.starts_with(name + ":")) return line.substr(name.size() + 1);
  }
  return {};
}

bool Fires(int fd) {
  pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
  return poll(&ready, 1, 5000) == 1 && (ready.revents & POLLIN) != 0;
}

TEST(WakeTimer, a_new_timer_replaces_and_closes_the_one_before) {
  const size_t before = OpenTimerFds().size();
  {
    WakeTimer timer(CLOCK_REALTIME);
    const system_clock::time_point now = system_clock::now();
    ASSERT_TRUE(timer.Set(now + 1h));
    ASSERT_TRUE(timer.Set(now + 2h));
    EXPECT_EQ(OpenTimerFds().size(), before + 1);
    itimerspec left{};
    ASSERT_EQ(timerfd_gettime(timer.Descriptor(), &left), 0);
    EXPECT_GT(left.it_value.tv_sec, 90 * 60);  // armed for the second due time, not the first
    EXPECT_EQ(left.it_interval.tv_sec, 0);
    EXPECT_EQ(left.it_interval.tv_nsec, 0);
  }
  EXPECT_EQ(OpenTimerFds().size(), before);
}

TEST(WakeTimer, a_due_time_already_past_fires_at_once_rather_than_disarming) {
  const system_clock::time_point cases[] = {
      system_clock::now() - 1h,
      system_clock::time_point{},       // the epoch itself: zero would mean "disarm"
      system_clock::time_point{} - 1s,  // before it: the kernel refuses negative times
  };
  for (const system_clock::time_point due : cases) {
    WakeTimer timer(CLOCK_REALTIME);
    ASSERT_TRUE(timer.Set(due)) << due.time_since_epoch().count();
    EXPECT_TRUE(Fires(timer.Descriptor())) << due.time_since_epoch().count();
  }
}

TEST(SystemWakeTimer, arms_the_alarm_clock_where_permitted_and_replaces_it) {
  const int probe = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  const int probeError = errno;
  if (probe >= 0) close(probe);
  const size_t before = OpenTimerFds().size();

  SystemPowerServices power(kNoBus);
  const system_clock::time_point now = system_clock::now();
  EXPECT_EQ(power.SetWakeTimer(now + 1h), probe >= 0);
  if (probe < 0) {
    EXPECT_EQ(OpenTimerFds().size(), before);
    GTEST_SKIP() << "CLOCK_REALTIME_ALARM is not available here (" << std::strerror(probeError)
                 << "); only the refusal was checked";
  }
  ASSERT_TRUE(power.SetWakeTimer(now + 2h));
  const std::vector<int> after = OpenTimerFds();
  ASSERT_EQ(after.size(), before + 1);
  // The one new descriptor is on the alarm clock and due at the second time.
  for (const int fd : after) {
    const std::string clock = FdInfo(fd, "clockid");
    if (std::stoi(clock.empty() ? "-1" : clock) != CLOCK_REALTIME_ALARM) continue;
    itimerspec left{};
    ASSERT_EQ(timerfd_gettime(fd, &left), 0);
    EXPECT_GT(left.it_value.tv_sec, 90 * 60);
    return;
  }
  ADD_FAILURE() << "no timerfd on CLOCK_REALTIME_ALARM is open";
}

TEST(SystemWakeTimer, without_the_wake_alarm_capability_reports_false_and_holds_no_timer) {
  const size_t before = OpenTimerFds().size();
  bool lowered = false;
  bool armed = true;
  testing::RunOnOwnThread([&] {
    lowered = testing::SetThreadCapability(CAP_WAKE_ALARM, false);
    SystemPowerServices power(kNoBus);
    armed = power.SetWakeTimer(system_clock::now() + 1h);
  });
  if (!lowered) GTEST_SKIP() << "cannot change this thread's capabilities";
  EXPECT_FALSE(armed);
  EXPECT_EQ(OpenTimerFds().size(), before);
}

}  // namespace
}  // namespace kestrim
