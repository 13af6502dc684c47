#pragma once
// Site time for time stamps, without asking the site clock for it: a SiteTimeSource in front
// of the real one that keeps the latest reading, and stamps "now" from it and the boot clock,
// the way the countdown itself counts. Before the first reading a stamp is the PC's UTC in
// site time (uncorrected by the time server).
// Now() runs on the bidder's thread; Stamp() may be called from any thread.

#include <mutex>
#include <optional>
#include <string>

#include "common/site_clock.h"
#include "platform/pc_clock.h"

namespace kestrim::bidder {

class SiteTimeStamp final : public SiteTimeSource {
 public:
  SiteTimeStamp(SiteTimeSource& siteClock, PcClock& pc) : m_siteClock(siteClock), m_pc(pc) {}

  std::optional<SiteTime> Now() override;
  // The site clock's refining exchanges, passed through: a stamp needs no better reading.
  std::optional<SiteTime> Exchange(std::chrono::milliseconds timeout,
                                   std::stop_token stop) override {
    return m_siteClock.Exchange(timeout, std::move(stop));
  }
  std::string TakeNotice() override { return m_siteClock.TakeNotice(); }
  // "2026-06-15 11:00:43.002", site time now.
  std::string Stamp();

 private:
  SiteTimeSource& m_siteClock;
  PcClock& m_pc;
  std::mutex m_mutex;
  std::optional<SiteTime> m_latest;
};

}  // namespace kestrim::bidder
