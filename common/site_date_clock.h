#pragma once
// The site's own clock as the Date headers of its answers tell it: the clock that actually ends
// the auctions, a check on the time server (SiteClock). An answer whose request left at boot-
// clock reading `sent` and whose headers came in at `arrived` was dated second S by the site
// somewhere between the two, so the site's UTC stood at S..S+1 then; the offset of the site's
// clock to the boot clock lies in [S - arrived, S + 1 s - sent). Every answer narrows that
// bound further, the more so where two answers fall on either side of a second's edge:
//
//   sent 10.20 s, arrived 10.23 s, Date 18:00:03  ->  offset in [03 - 10.23, 04 - 10.20)
//   sent 12.70 s, arrived 12.72 s, Date 18:00:06  ->  offset in [06 - 12.72, 07 - 12.70)
//   both                                          ->  offset in [-7.23 s, -6.70 s), 0.53 s wide
//
// The bound widens with its age by kDriftAllowancePpm, as the boot clock may run that much off
// the site's. An answer outside the bound (the site's clock was set, or another of its
// servers runs apart) starts the bound again from itself: the latest answer counts. Answers
// without a readable Date are passed over.
// Thread-safe: answers come from the window's thread and from the warm-up's.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>

#include "platform/net/web_client.h"
#include "platform/pc_clock.h"

namespace kestrim {

// Where the site's UTC stands against the boot clock: lowest <= site UTC - boot < highest.
struct SiteDateBound {
  std::chrono::nanoseconds lowest;
  std::chrono::nanoseconds highest;
  std::chrono::nanoseconds Middle() const { return lowest + (highest - lowest) / 2; }
  std::chrono::nanoseconds Width() const { return highest - lowest; }
};

class SiteDateClock final : public AnswerDateObserver {
 public:
  // `pc` must outlive the clock.
  explicit SiteDateClock(PcClock& pc) : m_pc(pc) {}

  // An answer dated `dateHeader`, its request sent and its headers in at those boot-clock
  // readings.
  void Observe(const std::string& dateHeader, BootInstant sent, BootInstant arrived);
  // A web client's answers, their instants read on the PC's boot clock (Now).
  BootInstant Now() override { return m_pc.BootNow(); }
  void AnswerDate(const std::string& dateHeader, BootInstant sent, BootInstant arrived) override {
    Observe(dateHeader, sent, arrived);
  }
  // The bound at boot-clock reading `at`, widened by its age; no value: no dated answer yet.
  std::optional<SiteDateBound> BoundAt(BootInstant at) const;

 private:
  PcClock& m_pc;
  mutable std::mutex m_mutex;
  std::optional<SiteDateBound> m_bound;
  BootInstant m_boundAt;  // when the bound was last narrowed
};

}  // namespace kestrim
