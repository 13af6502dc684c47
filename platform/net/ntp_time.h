#pragma once
// NTP time: seconds since 1900-01-01 00:00:00 UTC with a binary fraction (units of 2^-32 s).
// The seconds are held in 64 bits, so times after the 32-bit wire field wraps in 2036 stay
// in order; on the wire only the low 32 bits travel (see sntp_packet.h).
//
//   2005-04-03 10:00:00.5 UTC  ->  { seconds = 3321511200, fraction = 0x80000000 }

#include <chrono>
#include <cstdint>
#include <ratio>

#include "platform/date_time.h"

namespace kestrim {

// A signed span of NTP time, such as the local clock offset; plus or minus 68 years.
using NtpDuration = std::chrono::duration<std::int64_t, std::ratio<1, std::int64_t{1} << 32>>;

struct NtpTimestamp {
  std::int64_t seconds = 0;    // since 1900-01-01 00:00:00 UTC
  std::uint32_t fraction = 0;  // of a second, in units of 2^-32 s

  auto operator<=>(const NtpTimestamp&) const = default;
};

// Seconds from the NTP epoch (1900) to the Unix epoch (1970).
inline constexpr std::int64_t kNtpToUnixSeconds = 2208988800;

// A UTC calendar date-time, whole seconds, and the milliseconds that were dropped.
struct UtcCalendarTime {
  DateTime utc;
  int millisecond = 0;
};

NtpTimestamp NtpFromSystemTime(std::chrono::system_clock::time_point time);
// The system clock's time point of `time`, to the clock's resolution (fractions truncated).
std::chrono::system_clock::time_point SystemTimeFromNtp(NtpTimestamp time);
NtpTimestamp AddOffset(NtpTimestamp time, NtpDuration offset);
// The signed span from `earlier` to `later`.
NtpDuration Difference(NtpTimestamp later, NtpTimestamp earlier);
// Fractions of a second are dropped, not rounded.
UtcCalendarTime ToCalendar(NtpTimestamp time);
double ToSeconds(NtpDuration duration);

}  // namespace kestrim
