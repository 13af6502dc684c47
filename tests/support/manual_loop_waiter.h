#pragma once
// A LoopWaiter on simulated time: a wait moves the ManualPcClock to the instant asked for
// instead of blocking, as a machine would that slept (Suspend) or ran (Advance) until then.
// An end of the program can be asked for at a chosen boot instant.

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/dialog/loop_waiter.h"
#include "platform/pc_clock.h"

namespace kestrim::testing {

class ManualLoopWaiter final : public ui::LoopWaiter {
 public:
  explicit ManualLoopWaiter(ManualPcClock& clock) : m_clock(clock) {}

  // An end request arrives when the boot clock reaches `at`.
  void TerminateAt(BootInstant at) { m_terminateAt = at; }
  // The waits pass as a suspend: the monotonic clock stands still.
  void SleepThroughWaits(bool asleep) { m_asleep = asleep; }
  int Waits() const { return m_waits; }

  Wake Wait(std::optional<BootInstant> due) override {
    ++m_waits;
    if (TerminationRequested()) return Wake::Terminate;
    if (m_terminateAt && (!due || *due >= *m_terminateAt)) {
      MoveTo(*m_terminateAt);
      return Wake::Terminate;
    }
    if (!due) throw std::logic_error("a wait without end and without an end request");
    MoveTo(*due);
    return Wake::Due;
  }
  void WatchFile(const std::filesystem::path& /*file*/) override {}
  bool TerminationRequested() override {
    return m_terminateAt && m_clock.BootNow() >= *m_terminateAt;
  }

 private:
  void MoveTo(BootInstant instant) {
    const auto step = instant - m_clock.BootNow();
    if (step <= step.zero()) return;
    if (m_asleep) {
      m_clock.Suspend(step);
    } else {
      m_clock.Advance(step);
    }
  }

  ManualPcClock& m_clock;
  std::optional<BootInstant> m_terminateAt;
  bool m_asleep = false;
  int m_waits = 0;
};

}  // namespace kestrim::testing
