#pragma once
// The real LoopWaiter: one poll on three descriptors, so waiting costs no processor time.
//  - a timerfd on CLOCK_BOOTTIME set to the absolute instant asked for: the boot clock keeps
//    counting through suspend, so a timer that fell due while the machine slept fires at once
//    when it wakes, not that long after;
//  - the read end of a pipe that the handlers of SIGTERM, SIGINT and SIGHUP write one byte to
//    (the handlers do nothing else, so a signal never cuts into a pass: the pass runs to its
//    end, files are written whole, and the loop sees the request when it next waits);
//  - an inotify descriptor on the folders of the watched files (bid.txt is
//    replaced by a rename, so its folder is watched, not the file).
// A pass may itself wait (a web request, the retry after a failed one, the folder lock): a pass
// still running kEndGrace after the first end signal is cut short, since every program ends
// within 2 s of SIGTERM whatever it waits on. A timer armed by the signal handler raises the
// end signal again with its default action, so the process ends by that signal. Files stay
// whole even so: every data file is replaced by a rename or appended to in one write.
// One object per process, made on the main thread before any other thread starts; it puts the
// previous signal actions back when it goes.

#include <chrono>
#include <csignal>
#include <ctime>
#include <map>
#include <set>
#include <string>

#include "loop_waiter.h"

namespace kestrim::ui {

inline constexpr std::chrono::milliseconds kEndGrace{1000};

class SystemLoopWaiter final : public LoopWaiter {
 public:
  explicit SystemLoopWaiter(std::chrono::milliseconds endGrace = kEndGrace);
  ~SystemLoopWaiter() override;
  SystemLoopWaiter(const SystemLoopWaiter&) = delete;
  SystemLoopWaiter& operator=(const SystemLoopWaiter&) = delete;

  Wake Wait(std::optional<BootInstant> due) override;
  void WatchFile(const std::filesystem::path& file) override;
  bool TerminationRequested() override;
  // The signal that asked for the end (SIGTERM ...), 0 while none did.
  int TerminationSignal() const;

 private:
  // Reads the inotify events waiting; whether one names a watched file.
  bool WatchedFileTouched();

  int m_timer = -1;
  int m_signalRead = -1;
  int m_signalWrite = -1;
  int m_inotify = -1;
  // The watched names of each watched folder, by the folder's watch descriptor.
  std::map<int, std::set<std::string>> m_watched;
  bool m_terminate = false;
  struct sigaction m_previous[3]{};
  timer_t m_cutShortTimer{};
  struct sigaction m_previousCutShort {};
};

}  // namespace kestrim::ui
