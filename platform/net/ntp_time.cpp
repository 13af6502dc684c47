/*
 * Converts system clock time points to 1900-based NTP timestamps and back, and does the arithmetic
 * between them. A timestamp keeps whole seconds and an unsigned 32-bit fraction apart, while a
 * span is one signed count of 2^-32 s, so adding a span splits it and taking a difference joins
 * the parts again. The functions share no state and can be called in any order.
 */
#include "ntp_time.h"

#include <algorithm>

namespace kestrim {
namespace {

constexpr std::int64_t kFractionUnits = std::int64_t{1} << 32;

}  // namespace

NtpTimestamp NtpFromSystemTime(std::chrono::system_clock::time_point time) {
  using std::chrono::nanoseconds;
  const auto sinceUnix = std::chrono::duration_cast<nanoseconds>(time.time_since_epoch());
  // Floor, not truncation, keeps the remainder non-negative before 1970: -0.25 s becomes -1 s and
  // 750,000,000 ns.
  const auto wholeSeconds = std::chrono::floor<std::chrono::seconds>(sinceUnix);
  const std::int64_t nanos = (sinceUnix - wholeSeconds).count();  // 0 .. 999999999
  NtpTimestamp ntp;
  ntp.seconds = wholeSeconds.count() + kNtpToUnixSeconds;
  // Rounded to the nearest unit, so that ToCalendar gives the same milliseconds back.
  ntp.fraction = static_cast<std::uint32_t>((nanos * kFractionUnits + 500'000'000) / 1'000'000'000);
  return ntp;
}

std::chrono::system_clock::time_point SystemTimeFromNtp(NtpTimestamp time) {
  using namespace std::chrono;
  const auto nanos =
      static_cast<std::int64_t>((std::uint64_t{time.fraction} * 1'000'000'000) >> 32);
  return system_clock::time_point{duration_cast<system_clock::duration>(
      seconds{time.seconds - kNtpToUnixSeconds} + nanoseconds{nanos})};
}

NtpTimestamp AddOffset(NtpTimestamp time, NtpDuration offset) {
  // Arithmetic shift: the whole seconds are rounded down, the fraction part stays positive.
  const std::int64_t units = offset.count();
  // For -0.25 s the count is -2^30, which splits into -1 s and the fraction 0xC0000000 (0.75 s).
  const std::int64_t offsetSeconds = units >> 32;
  const auto offsetFraction = static_cast<std::uint32_t>(units & (kFractionUnits - 1));
  const std::uint64_t fraction = std::uint64_t{time.fraction} + offsetFraction;
  NtpTimestamp shifted;
  // The upper half of the 64-bit sum is the carry: 0.75 s + 0.75 s gives 1 here and leaves 0.5 s
  // below.
  shifted.seconds = time.seconds + offsetSeconds + static_cast<std::int64_t>(fraction >> 32);
  shifted.fraction = static_cast<std::uint32_t>(fraction);
  return shifted;
}

NtpDuration Difference(NtpTimestamp later, NtpTimestamp earlier) {
  const std::int64_t seconds = later.seconds - earlier.seconds;
  // May be negative, which the sum below absorbs: from 1.75 to 2.25 is 1 s - 0.5 s.
  const std::int64_t fraction =
      static_cast<std::int64_t>(later.fraction) - static_cast<std::int64_t>(earlier.fraction);
  return NtpDuration(seconds * kFractionUnits + fraction);
}

UtcCalendarTime ToCalendar(NtpTimestamp time) {
  const std::chrono::sys_seconds civil{std::chrono::seconds{time.seconds - kNtpToUnixSeconds}};
  UtcCalendarTime calendar;
  calendar.utc = DateTime(civil);
  calendar.millisecond = static_cast<int>((static_cast<std::int64_t>(time.fraction) * 1000) >> 32);
  return calendar;
}

double ToSeconds(NtpDuration duration) { return std::chrono::duration<double>(duration).count(); }

}  // namespace kestrim
