#include "platform/net/web_deadline.h"

namespace kestrim {

std::chrono::steady_clock::time_point SteadyDeadline(PcClock& clock, BootInstant deadline) {
  using std::chrono::steady_clock;
  if (deadline == BootInstant::max()) return steady_clock::time_point::max();
  const BootInstant now = clock.BootNow();
  const steady_clock::time_point steadyNow = steady_clock::now();
  // Far deadlines (more than a century) saturate instead of overflowing.
  constexpr auto kFar = std::chrono::hours{24 * 365 * 100};
  if (deadline - now >= kFar) return steady_clock::time_point::max();
  return steadyNow + std::chrono::duration_cast<steady_clock::duration>(deadline - now);
}

}  // namespace kestrim
