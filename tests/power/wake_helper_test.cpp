// kestrim-wake-helper on its own (its line protocol, the timer it holds, its end), and the
// bidder's power path run as an ordinary user: with the helper's file capability the alarm
// is armed by the helper alone; without it, or without logind, the user is warned once on
// the status line and by a desktop notification.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bidder/desktop_reports.h"
#include "private_bus.h"

extern char** environ;

namespace kestrim {
namespace {
namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kCapWakeAlarmBit = 35;
constexpr int kNobody = 65534;

fs::path BinFolder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

// A program with its standard input and output on pipes of ours.
class Child {
 public:
  explicit Child(const std::vector<std::string>& argv) {
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    if (posix_spawn(&m_pid, args[0], &actions, nullptr, args.data(), environ) != 0) m_pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    m_in = in[1];
    m_out = out[0];
  }
  ~Child() {
    CloseInput();
    if (m_out >= 0) close(m_out);
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return m_pid; }
  bool Send(const std::string& text) {
    return write(m_in, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  }
  void CloseInput() {
    if (m_in >= 0) close(m_in);
    m_in = -1;
  }
  // The next line of output, nullopt when none comes within 10 s or the output ends.
  std::optional<std::string> ReadLine() {
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_buffer.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      pollfd ready{.fd = m_out, .events = POLLIN, .revents = 0};
      if (left.count() <= 0 || poll(&ready, 1, static_cast<int>(left.count())) != 1) {
        return std::nullopt;
      }
      char chunk[256];
      const ssize_t got = read(m_out, chunk, sizeof chunk);
      if (got <= 0) return std::nullopt;
      m_buffer.append(chunk, static_cast<std::size_t>(got));
    }
    const std::size_t end = m_buffer.find('\n');
    std::string line = m_buffer.substr(0, end);
    m_buffer.erase(0, end + 1);
    return line;
  }
  // The exit status once the process ends (10 s at most), else nullopt.
  std::optional<int> WaitExit() {
    for (int i = 0; i < 1000; ++i) {
      int status = 0;
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
  }

 private:
  pid_t m_pid = -1;
  int m_in = -1;
  int m_out = -1;
  std::string m_buffer;
};

// One field of /proc/PID/status ("CapEff" -> "0000000800000000").
std::string StatusField(pid_t pid, const std::string& name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(name + ":")) {
      const std::size_t value = line.find_first_not_of(" \t", name.size() + 1);
      return value == std::string::npos ? std::string() : line.substr(value);
    }
  }
  return {};
}

struct HeldTimer {
  int clockId = -1;
  long long secondsLeft = -1;
};

// The timerfds a process holds, read from /proc/PID/fd and fdinfo ("clockid: 8",
// "it_value: (7199, 999868172)", the time left).
std::vector<HeldTimer> TimersOf(pid_t pid) {
  std::vector<HeldTimer> timers;
  const fs::path folder = "/proc/" + std::to_string(pid);
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder / "fd", error)) {
    if (fs::read_symlink(entry.path(), error).string() != "anon_inode:[timerfd]") continue;
    HeldTimer timer;
    std::ifstream info(folder / "fdinfo" / entry.path().filename());
    for (std::string line; std::getline(info, line);) {
      if (line.starts_with("clockid:")) timer.clockId = std::stoi(line.substr(8));
      if (line.starts_with("it_value: (")) timer.secondsLeft = std::stoll(line.substr(11));
    }
    timers.push_back(timer);
  }
  return timers;
}

bool Gone(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    if (kill(pid, 0) != 0 && errno == ESRCH) return true;
    // A zombie of a reaped parent is cleared by init; one that lingers counts as ended.
    if (StatusField(pid, "State").starts_with("Z")) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(WakeHelper, arms_only_strictly_valid_due_times_and_replaces_the_timer) {
  if (geteuid() != 0)
    GTEST_SKIP() << "an ordinary user's helper without its capability arms nothing";
  const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  struct Case {
    std::string line;
    std::string answer;
    long long secondsLeft = -1;  // of the one timer held after the line, -1: as before
  };
  const Case cases[] = {
      {.line = std::to_string(now + 3600), .answer = "ok", .secondsLeft = 3600},
      {.line = std::to_string(now + 7200) + ".5", .answer = "ok", .secondsLeft = 7200},
      {.line = "", .answer = "error invalid due time"},
      {.line = "-5", .answer = "error invalid due time"},
      {.line = " " + std::to_string(now), .answer = "error invalid due time"},
      {.line = "0" + std::to_string(now), .answer = "error invalid due time"},
      {.line = std::to_string(now) + ".", .answer = "error invalid due time"},
      {.line = std::to_string(now) + ".1234567890", .answer = "error invalid due time"},
      {.line = std::to_string(now) + "x", .answer = "error invalid due time"},
      {.line = "1e9", .answer = "error invalid due time"},
      {.line = std::to_string(now + 60) + ".000000001", .answer = "ok", .secondsLeft = 60},
      {.line = "0", .answer = "ok", .secondsLeft = 0},  // long past: fires, is not disarmed
  };
  Child helper({(BinFolder() / "kestrim-wake-helper").string()});
  ASSERT_GT(helper.Pid(), 0);
  long long expected = -1;
  for (const Case& c : cases) {
    SCOPED_TRACE("line \"" + c.line + "\"");
    ASSERT_TRUE(helper.Send(c.line + "\n"));
    EXPECT_EQ(helper.ReadLine(), c.answer);
    if (c.secondsLeft >= 0) expected = c.secondsLeft;
    const std::vector<HeldTimer> timers = TimersOf(helper.Pid());
    ASSERT_EQ(timers.size(), expected < 0 ? 0U : 1U);
    if (expected < 0) continue;
    EXPECT_EQ(timers[0].clockId, CLOCK_REALTIME_ALARM);
    EXPECT_LE(timers[0].secondsLeft, expected);
    EXPECT_GE(timers[0].secondsLeft, expected == 0 ? 0 : expected - 60);
  }
  // A line longer than any due time ends the helper; so would an end of input.
  ASSERT_TRUE(helper.Send(std::string(40, '1') + "\n"));
  EXPECT_EQ(helper.ReadLine(), "error line too long");
  EXPECT_EQ(helper.WaitExit(), 2);
}

TEST(WakeHelper, ends_when_the_bidder_closes_its_input) {
  Child helper({(BinFolder() / "kestrim-wake-helper").string()});
  ASSERT_GT(helper.Pid(), 0);
  ASSERT_TRUE(helper.Send("2000000000\n"));
  EXPECT_TRUE(helper.ReadLine().has_value());
  helper.CloseInput();
  EXPECT_EQ(helper.WaitExit(), 0);
}

// A folder every user may enter, with copies of the helper and the probe in it: a file
// capability is set on the copy, never on the build output.
class UserFolder {
 public:
  UserFolder() {
    char name[] = "/tmp/kestrim-wake-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    m_path = name;
    chmod(name, 0755);
    for (const char* program : {"kestrim-wake-helper", "power_probe"}) {
      fs::copy_file(BinFolder() / program, m_path / program);
      chmod((m_path / program).c_str(), 0755);
    }
  }
  ~UserFolder() {
    std::error_code error;
    if (!m_path.empty()) fs::remove_all(m_path, error);
  }
  UserFolder(const UserFolder&) = delete;
  UserFolder& operator=(const UserFolder&) = delete;

  const fs::path& Path() const { return m_path; }
  // Gives the helper CAP_WAKE_ALARM as the package's install step does. "" on success, else
  // why it cannot be done here (for a skip) or "FAIL: ..." when it should have worked.
  std::string GrantWakeAlarm() const {
    const fs::path helper = m_path / "kestrim-wake-helper";
    const std::string setcap = "/usr/sbin/setcap";
    if (access(setcap.c_str(), X_OK) != 0) return "setcap (libcap2-bin) is not installed";
    Child run({setcap, "cap_wake_alarm+ep", helper.string()});
    run.CloseInput();
    if (run.WaitExit() == 0) return {};
    // Only a file system without extended attributes is a reason to skip.
    const char value = '1';
    if (setxattr(helper.c_str(), "user.kestrim-probe", &value, 1, 0) != 0 && errno == ENOTSUP) {
      return "the file system of /tmp keeps no extended attributes, so no file capability";
    }
    return "FAIL: setcap failed on a file system with extended attributes";
  }

 private:
  fs::path m_path;
};

TEST(WakeAsOrdinaryUser, the_helper_alone_holds_the_alarm_else_the_user_is_warned_once) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to set a file capability and change user";
  if (access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "setpriv is not installed";
  struct Case {
    const char* name;
    bool capability;
    bool logind;
    const char* wake;
    const char* keepAwake;
    std::string warning;  // on the status line and in one critical notification; "" none
  };
  const Case cases[] = {
      {.name = "capability and logind",
       .capability = true,
       .logind = true,
       .wake = "wake 1",
       .keepAwake = "keep-awake 1",
       .warning = ""},
      {.name = "no capability",
       .capability = false,
       .logind = true,
       .wake = "wake 0",
       .keepAwake = "keep-awake 1",
       .warning = bidder::kNoWakeWarning},
      {.name = "no logind",
       .capability = true,
       .logind = false,
       .wake = "wake 1",
       .keepAwake = "keep-awake 0",
       .warning = bidder::kNoKeepAwakeWarning},
      {.name = "neither",
       .capability = false,
       .logind = false,
       .wake = "wake 0",
       .keepAwake = "keep-awake 0",
       .warning = bidder::kNoPowerWarning},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::PrivateBus bus;
    if (const std::string why = bus.StartBus(true); !why.empty()) GTEST_SKIP() << why;
    if (c.logind) {
      if (const std::string why = bus.StartMockLogind(); !why.empty()) GTEST_SKIP() << why;
    }
    if (const std::string why = bus.StartMockNotifications(); !why.empty()) GTEST_SKIP() << why;
    UserFolder folder;
    ASSERT_FALSE(folder.Path().empty());
    if (c.capability) {
      const std::string why = folder.GrantWakeAlarm();
      ASSERT_FALSE(why.starts_with("FAIL")) << why;
      if (!why.empty()) GTEST_SKIP() << why;
    }

    const std::string nobody = std::to_string(kNobody);
    Child probe({"/usr/bin/setpriv", "--reuid=" + nobody, "--regid=" + nobody, "--clear-groups",
                 "--inh-caps=-all", (folder.Path() / "power_probe").string(),
                 (folder.Path() / "kestrim-wake-helper").string(), bus.Address(), "7200",
                 folder.Path().string()});
    ASSERT_GT(probe.Pid(), 0);
    EXPECT_EQ(probe.ReadLine(), c.keepAwake);
    EXPECT_EQ(probe.ReadLine(), c.wake);
    const std::optional<std::string> pidLine = probe.ReadLine();
    ASSERT_TRUE(pidLine && pidLine->starts_with("helper-pid ")) << pidLine.value_or("<none>");
    const pid_t helper = std::stoi(pidLine->substr(11));
    EXPECT_EQ(probe.ReadLine(), "status " + c.warning);

    // The bidder runs as the user with no capability at all, and holds no alarm itself.
    EXPECT_EQ(StatusField(probe.Pid(), "Uid"), "65534\t65534\t65534\t65534");
    EXPECT_EQ(StatusField(probe.Pid(), "CapEff"), "0000000000000000");
    EXPECT_EQ(StatusField(probe.Pid(), "CapPrm"), "0000000000000000");
    EXPECT_TRUE(TimersOf(probe.Pid()).empty());
    ASSERT_GT(helper, 0);  // started in every case: the bidder may not arm the alarm itself
    EXPECT_EQ(StatusField(helper, "Uid"), "65534\t65534\t65534\t65534");
    EXPECT_EQ(StatusField(helper, "NoNewPrivs"), "1");
    EXPECT_EQ(StatusField(helper, "CapInh"), "0000000000000000");
    EXPECT_EQ(StatusField(helper, "CapAmb"), "0000000000000000");
    const std::vector<HeldTimer> timers = TimersOf(helper);
    if (c.capability) {
      // Its one privilege, and with it the alarm, due in two hours.
      char only[17];
      std::snprintf(only, sizeof only, "%016llx", 1ULL << kCapWakeAlarmBit);
      EXPECT_EQ(StatusField(helper, "CapEff"), only);
      EXPECT_EQ(StatusField(helper, "CapPrm"), only);
      ASSERT_EQ(timers.size(), 1U);
      EXPECT_EQ(timers[0].clockId, CLOCK_REALTIME_ALARM);
      EXPECT_LE(timers[0].secondsLeft, 7200);
      EXPECT_GE(timers[0].secondsLeft, 7200 - 120);
    } else {
      EXPECT_EQ(StatusField(helper, "CapEff"), "0000000000000000");
      EXPECT_TRUE(timers.empty());
    }

    const auto received = bus.WaitForNotifications(c.warning.empty() ? 0 : 1);
    ASSERT_TRUE(received.has_value());
    if (c.warning.empty()) {
      EXPECT_TRUE(received->empty());
    } else {
      ASSERT_EQ(received->size(), 1U);
      EXPECT_EQ(received->front().appName, "KESTRIM BIDDER");
      EXPECT_EQ(received->front().summary, c.warning);
      EXPECT_EQ(received->front().urgency, 2);
    }

    // The bidder ends: the helper sees its input close and ends too, alarm and all.
    probe.CloseInput();
    EXPECT_EQ(probe.WaitExit(), 0);
    EXPECT_TRUE(Gone(helper));
  }
}

}  // namespace
}  // namespace kestrim
