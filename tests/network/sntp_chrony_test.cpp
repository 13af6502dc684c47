// The SNTP client against a real NTP server: chronyd from Debian's chrony package, unpacked
// into the build tree by scripts/setup.sh (installing the package would replace the machine's
// own time service). The test starts it on 127.0.0.1 on a spare port with "-x", so it never
// touches the system clock, and stops it again.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/net/sntp_client.h"
#include "platform/pc_clock.h"
#include "scratch_dir.h"
#include "udp_responder.h"

extern char** environ;

namespace kestrim {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

fs::path ChronydPath() {
  const char* tools = std::getenv("KESTRIM_TOOLS_DIR");
  const fs::path dir = tools != nullptr ? fs::path(tools) : fs::path(KESTRIM_DEFAULT_TOOLS_DIR);
  return dir / "chrony" / "usr" / "sbin" / "chronyd";
}

// chronyd in the foreground (-d) on `port`, serving its own clock as a stratum 1 source.
class Chronyd {
 public:
  Chronyd(const fs::path& executable, const fs::path& folder, std::uint16_t port) {
    const fs::path config = folder / "chrony.conf";
    std::ofstream(config) << "port " << port << "\n"
                          << "bindaddress 127.0.0.1\n"
                          << "local stratum 1\n"
                          << "allow 127.0.0.1\n"
                          << "cmdport 0\n"
                          << "bindcmdaddress /\n"
                          << "pidfile " << (folder / "chronyd.pid").string() << "\n"
                          << "driftfile " << (folder / "chronyd.drift").string() << "\n";
    m_log = folder / "chronyd.log";
    // Run as the current user; -U lets a user other than root start it.
    const passwd* user = ::getpwuid(::geteuid());
    std::vector<std::string> arguments = {executable.string(),
                                          "-x",
                                          "-d",
                                          "-f",
                                          config.string(),
                                          "-u",
                                          user != nullptr ? user->pw_name : "root"};
    if (::geteuid() != 0) arguments.emplace_back("-U");
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 1);
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, m_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    m_started = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Chronyd() {
    if (!m_started) return;
    ::kill(m_pid, SIGTERM);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
  }
  Chronyd(const Chronyd&) = delete;
  Chronyd& operator=(const Chronyd&) = delete;

  bool Started() const { return m_started; }
  // True while the process runs.
  bool Running() {
    int status = 0;
    if (!m_started || ::waitpid(m_pid, &status, WNOHANG) == 0) return m_started;
    m_started = false;
    return false;
  }
  std::string Log() const { return testing::ScratchDir::ReadFile(m_log); }

 private:
  pid_t m_pid = -1;
  bool m_started = false;
  fs::path m_log;
};

class SntpAgainstChronyd : public testing::InScratchDir {};

TEST_F(SntpAgainstChronyd, real_ntp_server_answers_with_the_offset_of_the_pc_clock) {
  const fs::path executable = ChronydPath();
  if (!fs::exists(executable)) {
    GTEST_SKIP() << "no chronyd at " << executable << " (scripts/setup.sh unpacks it)";
  }
  const std::uint16_t port = testing::UnusedUdpPort();
  Chronyd chronyd(executable, m_scratch.Path(), port);
  ASSERT_TRUE(chronyd.Started()) << "cannot start " << executable;

  // The PC clock of this test runs an hour behind the real one (which chronyd serves).
  SystemPcClock real;
  ManualPcClock pc(real.UtcNow() - 1h);
  SntpClient client(pc, 1000ms);
  SntpAnswer answer;
  bool answered = false;
  // chronyd needs a moment to open its port; ask until it answers or gives up.
  for (int attempt = 0; attempt < 10 && !answered; ++attempt) {
    if (!chronyd.Running()) break;
    pc.Set(real.UtcNow() - 1h);
    answered = client.Query("127.0.0.1", port, answer);
    if (!answered) std::this_thread::sleep_for(300ms);
  }
  if (!answered && !chronyd.Running()) {
    GTEST_SKIP() << "chronyd cannot run here:\n" << chronyd.Log();
  }
  ASSERT_TRUE(answered) << chronyd.Log();
  EXPECT_EQ(answer.stratum, 1) << "chronyd serves its own clock as stratum 1";
  EXPECT_NE(answer.leapIndicator, 3);
  // An hour, give or take the moments between the readings of the two clocks.
  EXPECT_NEAR(ToSeconds(answer.localClockOffset), 3600.0, 5.0);
  EXPECT_NEAR(ToSeconds(Difference(answer.transmit, answer.originate)), 3600.0, 5.0);
}

}  // namespace
}  // namespace kestrim
