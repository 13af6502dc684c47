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
// One object per process, made on the main thread before any other thread starts; it puts the
// previous signal actions back when it goes.

#include <csignal>
#include <map>
#include <set>
#include <string>

#include "loop_waiter.h"

namespace kestrim::ui {

class SystemLoopWaiter final : public LoopWaiter {
 public:
  SystemLoopWaiter();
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
};

}  // namespace kestrim::ui
