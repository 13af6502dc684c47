#pragma once
// The site-clock anchor that several readings of the time server agree on.
//
// An SNTP exchange cannot tell how its round trip split between the two directions, but it
// does bound the error of its offset: the true offset lies within half the round-trip delay
// of it, since neither direction took less than nothing. Each reading thus gives a bound on
// where the true site time stands against the boot clock, and the truth lies in all of them
// at once. The least-delay reading has the narrowest bound of any one reading; the others,
// whose asymmetry falls on other sides, cut it down further. The anchor is the middle of
// what all bounds share, so it never lies outside the least-delay reading's own bound and is
// in general much closer to the truth (NTP's intersection of correctness intervals, here
// over the readings of one server):
//
//   reading A: offset +12 ms, delay 40 ms  ->  truth in [-8, +32] ms
//   reading B: offset  -6 ms, delay 30 ms  ->  truth in [-21, +9] ms
//   agreed:                                    truth in [-8, +9] ms -> anchor at +0.5 ms
//
// A reading's bound widens with its age by kDriftAllowance (NTP's 15 ppm), as the boot clock
// may run that much off the site's. Readings without an answer and answers claiming a
// negative round trip bound nothing. Should the bounds share nothing (an answer whose server
// times are wrong), the least-delay reading stands alone, as it would without the others.

#include <optional>
#include <vector>

#include "common/site_clock.h"

namespace kestrim {

// Parts per million by which a reading's bound widens each second of its age.
inline constexpr int kDriftAllowancePpm = 15;

// The anchor agreed by `readings` (no value: a reading that had no answer), their ages taken
// up to the newest of them. Its roundTripDelay is the width of the agreed bound: the round
// trip of a single exchange that would have been as good. No value: no reading had a usable
// answer.
std::optional<SiteTime> AgreedReading(const std::vector<std::optional<SiteTime>>& readings);

}  // namespace kestrim
