/*
 * Keeps one interval for the offset between the site's clock and the boot clock: Observe
 * intersects it with each dated answer's own interval, and BoundAt reads it, both under the same
 * mutex.
 */
#include "site_date_clock.h"

#include <algorithm>

#include "common/reading_agreement.h"
#include "platform/net/http_date.h"

namespace kestrim {

using namespace std::chrono;

namespace {

// The absolute value makes an instant earlier than the bound's widen it too, never narrow it.
nanoseconds Drift(nanoseconds age) { return abs(age) * kDriftAllowancePpm / 1'000'000; }

SiteDateBound Widened(const SiteDateBound& bound, nanoseconds age) {
  return {.lowest = bound.lowest - Drift(age), .highest = bound.highest + Drift(age)};
}

}  // namespace

void SiteDateClock::Observe(const std::string& dateHeader, BootInstant sent, BootInstant arrived) {
  const std::optional<sys_seconds> dated = HttpDateInstant(dateHeader);
  if (!dated || arrived < sent) return;
  const nanoseconds second = dated->time_since_epoch();
  // The width is one second plus the round trip: 0.03 s between sent and arrived gives 1.03 s.
  const SiteDateBound answer{.lowest = second - arrived.time_since_epoch(),
                             .highest = second + seconds{1} - sent.time_since_epoch()};
  const std::lock_guard lock(m_mutex);
  if (m_bound) {
    const SiteDateBound kept = Widened(*m_bound, arrived - m_boundAt);
    const SiteDateBound shared{.lowest = std::max(kept.lowest, answer.lowest),
                               .highest = std::min(kept.highest, answer.highest)};
    // The upper end is exclusive, so ends that merely touch share no offset and the answer
    // replaces the bound.
    if (shared.lowest < shared.highest) {
      m_bound = shared;
      m_boundAt = arrived;
      return;
    }
  }
  m_bound = answer;
  m_boundAt = arrived;
}

std::optional<SiteDateBound> SiteDateClock::BoundAt(BootInstant at) const {
  const std::lock_guard lock(m_mutex);
  if (!m_bound) return std::nullopt;
  // Widens a copy, so repeated reads don't add up drift.
  return Widened(*m_bound, at - m_boundAt);
}

}  // namespace kestrim
