#pragma once
// What the fire-precision benches share: the bidder window run headless on real time, each
// window timer delivered when due as a window loop does, and the practice site's log stamps.

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "bidder/bidder_dlg.h"
#include "platform/date_time.h"
#include "platform/dialog/headless_backend.h"
#include "platform/pc_clock.h"

namespace kestrim::bench {

// Runs `dialog` on `windows` (which must use `pc` for its timers) until its scheduler stops or
// `limit` has passed, sleeping to each timer in between, then closes it.
inline void RunBidderUntilStopped(ui::HeadlessBackend& windows, bidder::CBidderDlg& dialog,
                                  PcClock& pc, std::chrono::seconds limit) {
  windows.OnNextModal([&](ui::HeadlessWindow& w) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline && !dialog.Scheduler().Stopped()) {
      w.RunTimers();
      if (const auto next = w.NextTimerDue()) {
        const auto wait = *next - pc.MonotonicNow();
        if (wait > std::chrono::nanoseconds::zero()) std::this_thread::sleep_for(wait);
      }
    }
    w.PressEscape();
  });
  dialog.DoModal(windows);
}

// A request log stamp ("2026-12-24T18:30:00.123Z", UTC) as a time point.
inline std::chrono::system_clock::time_point ParseLogStamp(const std::string& stamp) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &s, &ms);
  return DateTime(y, mo, d, h, mi, s).Civil() + std::chrono::milliseconds{ms};
}

}  // namespace kestrim::bench
