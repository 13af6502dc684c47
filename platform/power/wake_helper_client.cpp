#include "platform/power/wake_helper_client.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/program_files.h"

namespace kestrim {
namespace {

constexpr const char* kHelperName = "kestrim-wake-helper";
// The helper answers at once; a slower answer means it hangs, and it is given up.
constexpr int kAnswerTimeoutMs = 3000;
// After its input closes it exits at once; one that does not is killed.
constexpr int kExitWaitMs = 1000;

// "1781550000.250000000"; a time before the epoch is the epoch's first nanosecond.
std::string DueTimeLine(std::chrono::system_clock::time_point dueUtc) {
  using namespace std::chrono;
  const nanoseconds since = duration_cast<nanoseconds>(dueUtc.time_since_epoch());
  if (since <= nanoseconds::zero()) return "0.000000001\n";
  const seconds whole = duration_cast<seconds>(since);
  char text[40];
  // The fraction is padded to nine digits: 5 ns must read .000000005, since a bare .5 would be
  // half a second.
  std::snprintf(text, sizeof text, "%lld.%09lld\n", static_cast<long long>(whole.count()),
                static_cast<long long>((since - whole).count()));
  return text;
}

// Waits for the process to end, at most `timeoutMs`; true when it was reaped.
bool ReapWithin(pid_t pid, int timeoutMs) {
  for (int waited = 0;; waited += 10) {
    const pid_t done = waitpid(pid, nullptr, WNOHANG);
    // ECHILD means there is no such child left to wait for, which counts as ended.
    if (done == pid || (done < 0 && errno == ECHILD)) return true;
    if (waited >= timeoutMs) return false;
    usleep(10'000);
  }
}

}  // namespace

std::string FindWakeHelper() {
  // The installed helper wins: it is the one given the wake-alarm capability, so a copy beside
  // some program is taken only where none is installed (the build tree).
  return FirstExecutableFile(CompanionFileCandidates(kHelperName, CompanionOrder::InstalledFirst,
                                                     OwnProgramFolder()))
      .string();
}

WakeHelperClient::WakeHelperClient(std::string helperPath) : m_path(std::move(helperPath)) {}

WakeHelperClient::~WakeHelperClient() { Stop(); }

bool WakeHelperClient::Start() {
  if (m_path.empty()) m_path = FindWakeHelper();
  if (m_path.empty()) {
    m_lastError = "no helper";
    return false;
  }
  int ends[2];
  // Close-on-exec keeps both original ends out of the helper; the dup2 copies on descriptors 0 and
  // 1 lack the flag and survive.
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
    m_lastError = "no socket";
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  // Started from its own path with an empty environment: nothing of ours steers it.
  char* const argv[] = {m_path.data(), nullptr};
  char* const envp[] = {nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, m_path.c_str(), &actions, nullptr, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  // Were our copy of the helper's end left open, recv would not report the end of the stream when
  // the helper exits.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    m_lastError = "cannot start " + m_path;
    return false;
  }
  m_pid = pid;
  m_socket = ends[0];
  return true;
}

void WakeHelperClient::Stop() {
  // Closing comes before the wait, because the closed input is what makes the helper exit.
  if (m_socket >= 0) close(m_socket);
  m_socket = -1;
  if (m_pid > 0 && !ReapWithin(m_pid, kExitWaitMs)) {
    kill(m_pid, SIGKILL);
    // Reaped again after the kill, so that no zombie stays behind.
    ReapWithin(m_pid, kExitWaitMs);
  }
  m_pid = -1;
}

bool WakeHelperClient::Set(std::chrono::system_clock::time_point dueUtc) {
  if (m_pid < 0 && !Start()) return false;
  const std::string line = DueTimeLine(dueUtc);
  // Without MSG_NOSIGNAL, writing to a helper that has ended would raise SIGPIPE, which by default
  // ends this process.
  if (send(m_socket, line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size())) {
    m_lastError = "the helper has ended";
    Stop();
    return false;
  }
  std::string answer;
  // A stream may deliver the answer in pieces, so they are gathered up to the line break. The size
  // limit ends the loop for a helper that sends no break.
  while (answer.find('\n') == std::string::npos && answer.size() < 512) {
    pollfd readable{.fd = m_socket, .events = POLLIN, .revents = 0};
    const int ready = poll(&readable, 1, kAnswerTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    char buffer[256];
    const ssize_t got = ready == 1 ? recv(m_socket, buffer, sizeof buffer, 0) : -1;
    if (got <= 0) {
      m_lastError = ready == 0 ? "the helper does not answer" : "the helper has ended";
      Stop();
      return false;
    }
    answer.append(buffer, static_cast<std::size_t>(got));
  }
  answer = answer.substr(0, answer.find('\n'));
  if (answer == "ok") {
    m_lastError.clear();
    return true;
  }
  // "error no clock" is kept as "no clock".
  m_lastError = answer.starts_with("error ") ? answer.substr(6) : "unexpected answer";
  return false;
}

}  // namespace kestrim
