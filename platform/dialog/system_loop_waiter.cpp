#include "system_loop_waiter.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <stdexcept>

namespace kestrim::ui {

using namespace std::chrono;

namespace {

constexpr std::array<int, 3> kEndSignals{SIGTERM, SIGINT, SIGHUP};

// Program-wide, as signal handlers are: where the handlers write, which signal came first, and
// the timer that cuts a long pass short (armed once, by the first end signal).
std::atomic<int> g_signalWrite{-1};
std::atomic<int> g_endSignal{0};
std::atomic<bool> g_cutShortReady{false};
timer_t g_cutShortTimer{};
std::atomic<long> g_endGraceNanoseconds{0};

// The timer's own signal: a real-time one, which nothing else in the suite uses.
int CutShortSignal() { return SIGRTMIN; }

extern "C" void NoteEndSignal(int signal) {
  const int savedErrno = errno;
  int expected = 0;
  if (g_endSignal.compare_exchange_strong(expected, signal) && g_cutShortReady.load()) {
    const long grace = g_endGraceNanoseconds.load();
    itimerspec setting{};
    setting.it_value.tv_sec = static_cast<time_t>(grace / 1'000'000'000);
    setting.it_value.tv_nsec = grace % 1'000'000'000;
    ::timer_settime(g_cutShortTimer, 0, &setting, nullptr);  // async-signal-safe
  }
  const int fd = g_signalWrite.load();
  if (fd >= 0) {
    const char byte = 1;
    // A full pipe already holds a request; nothing is lost by dropping this byte.
    [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
  }
  errno = savedErrno;
}

// The pass did not end in time: the end signal again, with its default action.
extern "C" void CutShort(int /*signal*/) {
  const int end = g_endSignal.load();
  if (end == 0) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;  // NOLINT(cppcoreguidelines-pro-type-union-access)
  sigemptyset(&fallback.sa_mask);
  sigaction(end, &fallback, nullptr);
  ::raise(end);
}

// Ends when a read finds nothing left, so the descriptor must be non-blocking; on a blocking one
// the last read would hang.
void Drain(int fd) {
  std::array<char, 4096> buffer{};
  while (::read(fd, buffer.data(), buffer.size()) > 0) {
  }
}

void CloseIfOpen(int fd) {
  if (fd >= 0) ::close(fd);
}

}  // namespace

SystemLoopWaiter::SystemLoopWaiter(milliseconds endGrace) {
  m_timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
  int pipeEnds[2] = {-1, -1};
  if (m_timer < 0 || ::pipe2(pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0) {
    CloseIfOpen(m_timer);
    throw std::runtime_error("cannot make the event loop's timer or signal pipe");
  }
  m_signalRead = pipeEnds[0];
  m_signalWrite = pipeEnds[1];
  g_endSignal = 0;
  g_signalWrite = m_signalWrite;
  struct sigaction action {};
  action.sa_handler = NoteEndSignal;  // NOLINT(cppcoreguidelines-pro-type-union-access)
  sigemptyset(&action.sa_mask);
  // Interrupted system calls in a pass start again: the pass ends as it would have.
  action.sa_flags = SA_RESTART;
  sigevent event{};
  event.sigev_notify = SIGEV_SIGNAL;
  event.sigev_signo = CutShortSignal();
  if (::timer_create(CLOCK_MONOTONIC, &event, &m_cutShortTimer) == 0) {
    struct sigaction cutShort {};
    cutShort.sa_handler = CutShort;  // NOLINT(cppcoreguidelines-pro-type-union-access)
    sigemptyset(&cutShort.sa_mask);
    sigaction(CutShortSignal(), &cutShort, &m_previousCutShort);
    g_cutShortTimer = m_cutShortTimer;
    g_endGraceNanoseconds = static_cast<long>(nanoseconds(endGrace).count());
    g_cutShortReady = true;
  }
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], &action, &m_previous[i]);
  }
}

SystemLoopWaiter::~SystemLoopWaiter() {
  for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
    sigaction(kEndSignals[i], &m_previous[i], nullptr);
  }
  g_signalWrite = -1;
  if (g_cutShortReady.exchange(false)) {
    ::timer_delete(m_cutShortTimer);  // disarmed too: the process has got to its end
    sigaction(CutShortSignal(), &m_previousCutShort, nullptr);
  }
  CloseIfOpen(m_timer);
  CloseIfOpen(m_signalRead);
  CloseIfOpen(m_signalWrite);
  CloseIfOpen(m_inotify);
}

bool SystemLoopWaiter::TerminationRequested() {
  if (!m_terminate) {
    char byte = 0;
    // Reading takes the byte out of the pipe, so m_terminate has to remember the request for later
    // calls.
    m_terminate = ::read(m_signalRead, &byte, 1) == 1;
  }
  return m_terminate;
}

int SystemLoopWaiter::TerminationSignal() const { return g_endSignal.load(); }

void SystemLoopWaiter::WatchFile(const std::filesystem::path& file) {
  if (m_inotify < 0) {
    m_inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (m_inotify < 0) return;
  }
  // The folder is watched, not the file: writers replace the file by renaming a new one over
  // it, and a file that does not exist yet cannot be watched. The same folder gives the same
  // watch descriptor again.
  const std::filesystem::path folder = file.parent_path();
  const int watch =
      ::inotify_add_watch(m_inotify, folder.empty() ? "." : folder.c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE | IN_DELETE | IN_ATTRIB);
  if (watch >= 0) m_watched[watch].insert(file.filename().string());
}

bool SystemLoopWaiter::WatchedFileTouched() {
  // Events are whole records: a struct, then a name padded to the struct's alignment.
  alignas(inotify_event) std::array<char, 16 * (sizeof(inotify_event) + NAME_MAX + 1)> buffer{};
  bool touched = false;
  for (;;) {
    const ssize_t length = ::read(m_inotify, buffer.data(), buffer.size());
    if (length <= 0) return touched;
    for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
      inotify_event event{};
      std::memcpy(&event, buffer.data() + offset, sizeof event);
      const char* name = buffer.data() + offset + sizeof(inotify_event);
      const auto names = m_watched.find(event.wd);
      if (event.len > 0 && names != m_watched.end() &&
          names->second.count(std::string(name, strnlen(name, event.len))) != 0) {
        touched = true;
      }
      offset += static_cast<ssize_t>(sizeof(inotify_event) + event.len);
    }
  }
}

LoopWaiter::Wake SystemLoopWaiter::Wait(std::optional<BootInstant> due) {
  if (TerminationRequested()) return Wake::Terminate;
  itimerspec setting{};
  if (due) {
    // An instant already passed, or the boot clock's start, still arms the timer: a zero
    // value would disarm it.
    const nanoseconds since = std::max(due->time_since_epoch(), nanoseconds{1});
    // Splits the instant into whole seconds and the rest: 2.5 s becomes 2 and 500000000. Without a
    // due time both stay 0, which disarms the timer.
    setting.it_value.tv_sec = static_cast<time_t>(floor<seconds>(since).count());
    setting.it_value.tv_nsec = static_cast<long>((since - floor<seconds>(since)).count());
  }
  ::timerfd_settime(m_timer, TFD_TIMER_ABSTIME, &setting, nullptr);

  std::array<pollfd, 3> fds{
      {{m_signalRead, POLLIN, 0}, {m_timer, POLLIN, 0}, {m_inotify, POLLIN, 0}}};
  for (;;) {
    const int ready = ::poll(fds.data(), m_inotify >= 0 ? 3 : 2, -1);
    // poll is not restarted by SA_RESTART, so a signal shows up here as EINTR.
    if (ready < 0 && errno == EINTR) {
      if (TerminationRequested()) return Wake::Terminate;
      continue;
    }
    if (ready < 0) throw std::runtime_error("the event loop's poll failed");
    if (TerminationRequested()) return Wake::Terminate;
    if ((fds[1].revents & POLLIN) != 0) {
      Drain(m_timer);
      return Wake::Due;
    }
    // If the timer fired too, Due was returned above and the file events stay queued for the next
    // Wait. Events for other files are read away and the poll goes on with the timer still armed.
    if (m_inotify >= 0 && (fds[2].revents & POLLIN) != 0 && WatchedFileTouched()) {
      return Wake::Changed;
    }
  }
}

}  // namespace kestrim::ui
