// kestrim-wake-helper: holds the bidder's wake-up alarm, a timerfd on CLOCK_REALTIME_ALARM,
// for a bidder that may not create one itself (that clock needs CAP_WAKE_ALARM).
//
// Protocol, one line each way per arm; the bidder is the only peer (its socket is our
// standard input and output):
//   in:  "1781550000\n"  or  "1781550000.250000000\n"   absolute UTC due time, seconds since
//        the epoch with an optional fraction of 1 to 9 digits
//   out: "ok\n"  or  "error <reason>\n"
// Each accepted line replaces the timer armed before. End of input (the bidder closed its end
// or ended) ends this program, and with it the timer.
//
// Before reading anything it keeps only CAP_WAKE_ALARM, empties the bounding set where it
// may, sets no_new_privs, gives up any set-user or set-group ID and closes every other
// descriptor. It reads no environment variable and no file.

#include <errno.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Longest line accepted: 12 digits of seconds, a point and 9 digits of fraction.
constexpr std::size_t kMaxLine = 22;

void Reply(const std::string& text) {
  const std::string line = text + "\n";
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t wrote = write(STDOUT_FILENO, line.data() + done, line.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) std::exit(1);  // the bidder is gone
    done += static_cast<std::size_t>(wrote);
  }
}

// Keeps CAP_WAKE_ALARM in the permitted and effective sets when it is there, and nothing
// else anywhere. Returns false only when the sets could not be written.
bool KeepOnlyWakeAlarm() {
  __user_cap_header_struct header{.version = _LINUX_CAPABILITY_VERSION_3, .pid = 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // CAP_WAKE_ALARM (35) is in the second word of the sets.
  const unsigned word = CAP_TO_INDEX(CAP_WAKE_ALARM);
  const unsigned bit = CAP_TO_MASK(CAP_WAKE_ALARM);
  const bool held = (data[word].permitted & bit) != 0;
  __user_cap_data_struct kept[2] = {};
  if (held) {
    kept[word].permitted = bit;
    kept[word].effective = bit;
  }
  return syscall(SYS_capset, &header, kept) == 0;
}

bool DropPrivileges() {
  // A set-ID install would be a packaging mistake: run as the user who started us.
  const uid_t uid = getuid();
  const gid_t gid = getgid();
  if (setresgid(gid, gid, gid) != 0 || setresuid(uid, uid, uid) != 0) return false;
  // Emptying the bounding set needs CAP_SETPCAP, which an ordinary user's helper lacks; then
  // no_new_privs below does the same job: nothing executed later can gain a capability.
  for (int cap = 0; cap <= 63; ++cap) {
    if (cap != CAP_WAKE_ALARM) prctl(PR_CAPBSET_DROP, cap, 0, 0, 0);
  }
  if (prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    return false;
  }
  if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) return false;
  if (!KeepOnlyWakeAlarm()) return false;
  prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
  return true;
}

// "1781550000" or "1781550000.25" -> the due time; false for anything else (signs, blanks,
// a leading zero in a longer number, an empty fraction, more than 12 or 9 digits).
bool ParseDueTime(std::string_view line, timespec& due) {
  const std::size_t point = line.find('.');
  const std::string_view whole = line.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : line.substr(point + 1);
  const auto digits = [](std::string_view part) {
    for (const char c : part) {
      if (c < '0' || c > '9') return false;
    }
    return true;
  };
  if (whole.empty() || whole.size() > 12 || !digits(whole)) return false;
  if (whole.size() > 1 && whole[0] == '0') return false;
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 9)) return false;
  if (!digits(fraction)) return false;
  long long seconds = 0;
  for (const char c : whole) seconds = seconds * 10 + (c - '0');
  long nanos = 0;
  for (std::size_t i = 0; i < 9; ++i)
    nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  // An all-zero time would disarm the timer: the epoch becomes its first nanosecond.
  if (seconds == 0 && nanos == 0) nanos = 1;
  due = {.tv_sec = static_cast<time_t>(seconds), .tv_nsec = nanos};
  return true;
}

// Arms a new timer and closes the one before; the old one stays when the new one fails.
std::string Arm(const timespec& due, int& timer) {
  const int fd = timerfd_create(CLOCK_REALTIME_ALARM, TFD_CLOEXEC);
  if (fd < 0) return std::string("error ") + std::strerror(errno);
  const itimerspec value{.it_interval = {}, .it_value = due};
  if (timerfd_settime(fd, TFD_TIMER_ABSTIME, &value, nullptr) != 0) {
    const int error = errno;
    close(fd);
    return std::string("error ") + std::strerror(error);
  }
  if (timer >= 0) close(timer);
  timer = fd;
  return "ok";
}

}  // namespace

int main() {
  // Only standard input, output and error stay open.
  syscall(SYS_close_range, 3U, ~0U, 0U);
  if (!DropPrivileges()) {
    Reply("error cannot drop privileges");
    return 1;
  }
  int timer = -1;
  std::string line;
  char c = 0;
  for (;;) {
    const ssize_t got = read(STDIN_FILENO, &c, 1);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;  // the bidder closed its end or ended
    if (c != '\n') {
      if (line.size() == kMaxLine) {
        Reply("error line too long");
        return 2;
      }
      line.push_back(c);
      continue;
    }
    timespec due{};
    Reply(ParseDueTime(line, due) ? Arm(due, timer) : "error invalid due time");
    line.clear();
  }
}
