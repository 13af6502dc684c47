/*
 * Forwards each request to the wrapped site clock and keeps its last successful reading, so a
 * failed one leaves the previous base for stamps.
 */
#include "bidder/site_time_stamp.h"

#include "bidder/attempt_history.h"

namespace kestrim::bidder {

using namespace std::chrono;

std::optional<SiteTime> SiteTimeStamp::Now() {
  std::optional<SiteTime> reading = m_siteClock.Now();
  if (reading) {
    std::lock_guard lock(m_mutex);
    m_latest = reading;
  }
  return reading;
}

std::string SiteTimeStamp::Stamp() {
  std::optional<SiteTime> latest;
  {
    std::lock_guard lock(m_mutex);
    latest = m_latest;
  }
  if (!latest) return SiteTimeText(m_pc.UtcNow());
  const nanoseconds since = latest->fraction + (m_pc.BootNow() - latest->boot);
  // With fraction 0.600 s and 2.700 s elapsed, 3.300 s in total moves the civil time 3 s and
  // prints .300.
  const seconds whole = floor<seconds>(since);
  return DateTimeText(latest->civil + DateTimeSpan(whole.count()),
                      static_cast<int>(floor<milliseconds>(since - whole).count()));
}

}  // namespace kestrim::bidder
