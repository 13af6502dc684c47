#include "reading_agreement.h"

#include <algorithm>

namespace kestrim {

using namespace std::chrono;

namespace {

// How far `reading` puts the site clock ahead of where `reference` puts it, at any one
// boot-clock instant.
nanoseconds AheadOf(const SiteTime& reading, const SiteTime& reference) {
  const nanoseconds siteApart = seconds{(reading.civil - reference.civil).TotalSeconds()} +
                                reading.fraction - reference.fraction;
  return siteApart - (reading.boot - reference.boot);
}

bool Bounds(const std::optional<SiteTime>& reading) {
  return reading && reading->roundTripDelay && *reading->roundTripDelay >= nanoseconds::zero();
}

}  // namespace

std::optional<SiteTime> AgreedReading(const std::vector<std::optional<SiteTime>>& readings) {
  const SiteTime* least = nullptr;
  BootInstant newest{};
  for (const std::optional<SiteTime>& reading : readings) {
    if (!Bounds(reading)) continue;
    if (least == nullptr || reading->BetterThan(*least)) least = &*reading;
    newest = std::max(newest, reading->boot);
  }
  if (least == nullptr) return std::nullopt;

  // Every bound as an interval of where the truth stands against the least-delay reading.
  nanoseconds low = nanoseconds::min();
  nanoseconds high = nanoseconds::max();
  for (const std::optional<SiteTime>& reading : readings) {
    if (!Bounds(reading)) continue;
    const nanoseconds drift = (newest - reading->boot) * kDriftAllowancePpm / 1'000'000;
    const nanoseconds halfWidth = *reading->roundTripDelay / 2 + drift;
    const nanoseconds ahead = AheadOf(*reading, *least);
    low = std::max(low, ahead - halfWidth);
    high = std::min(high, ahead + halfWidth);
  }
  if (low > high) return *least;

  // The least-delay reading moved to the middle of the shared bound: the same site second at
  // a boot instant that much earlier puts the site clock that much further ahead.
  const nanoseconds shift = low + (high - low) / 2;
  SiteTime agreed = *least;
  agreed.boot -= shift;
  agreed.offset += shift;
  agreed.roundTripDelay = high - low;
  return agreed;
}

}  // namespace kestrim
