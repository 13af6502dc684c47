/*
 * Converts between calendar fields and a single count of seconds, which is what a DateTime stores.
 * The six-field constructor checks its fields, while Normalized carries them over; the accessors
 * split the count again on each call. Arithmetic works on the count alone.
 */
#include "date_time.h"

#include <cstdio>

namespace kestrim {
namespace {

using namespace std::chrono;

constexpr sys_days kZeroDay = sys_days{year{1899} / December / 30};

sys_seconds ToCivil(int y, int mo, int d, int h, int mi, int s) {
  return sys_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}} +
         hours{h} + minutes{mi} + seconds{s};
}

}  // namespace

DateTime::DateTime() : m_civil(kZeroDay), m_valid(true) {}

// Rejected fields leave the zero day in place, so the accessors still answer 1899-12-30 and only
// IsValid tells the result from a default date-time. Negative months and days become 0 before the
// unsigned cast, and 0 is never a valid month or day.
DateTime::DateTime(int y, int mo, int d, int h, int mi, int s) : m_civil(kZeroDay) {
  const year_month_day ymd{year{y}, month{static_cast<unsigned>(mo < 0 ? 0 : mo)},
                           day{static_cast<unsigned>(d < 0 ? 0 : d)}};
  m_valid = ymd.ok() && y >= 100 && y <= 9999 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59 &&
            s >= 0 && s <= 59;
  if (m_valid) m_civil = ToCivil(y, mo, d, h, mi, s);
}

// For example, month 14, day 31 of 2023: January plus 13 months is February 2024, and 30 days
// after its first day is 2 March 2024. Month 0 is December of the year before, and day 0 the last
// day of the previous month.
DateTime DateTime::Normalized(int y, int mo, int d, int h, int mi, int s) {
  // Months carry into years first; days, hours, minutes and seconds then count from the first
  // day of that month, so any overflow lands where a real clock would put it.
  const int monthIndex = (mo - 1);
  const year_month first = year{y} / month{1} + months{monthIndex};
  const sys_days base = sys_days{first / day{1}};
  return DateTime(base + days{d - 1} + hours{h} + minutes{mi} + seconds{s});
}

namespace {
year_month_day Ymd(sys_seconds t) { return year_month_day{floor<days>(t)}; }
// Rounding down rather than toward zero keeps the time of day positive before 1970, where the
// count is negative: -1 second is 23:59:59 on 31 December 1969.
hh_mm_ss<seconds> Hms(sys_seconds t) { return hh_mm_ss<seconds>{t - floor<days>(t)}; }
}  // namespace

int DateTime::Year() const { return static_cast<int>(Ymd(m_civil).year()); }
int DateTime::Month() const {
  return static_cast<int>(static_cast<unsigned>(Ymd(m_civil).month()));
}
int DateTime::Day() const { return static_cast<int>(static_cast<unsigned>(Ymd(m_civil).day())); }
int DateTime::Hour() const { return static_cast<int>(Hms(m_civil).hours().count()); }
int DateTime::Minute() const { return static_cast<int>(Hms(m_civil).minutes().count()); }
int DateTime::Second() const { return static_cast<int>(Hms(m_civil).seconds().count()); }

DateTime DateTime::operator+(DateTimeSpan span) const {
  return DateTime(m_civil + seconds{span.TotalSeconds()});
}
DateTime DateTime::operator-(DateTimeSpan span) const {
  return DateTime(m_civil - seconds{span.TotalSeconds()});
}
// Negative when `other` is the later one.
DateTimeSpan DateTime::operator-(const DateTime& other) const {
  return DateTimeSpan((m_civil - other.m_civil).count());
}

std::string DateTime::ToString() const {
  // A four-digit year takes 19 characters and the terminator; the rest is room for longer years.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", Year(), Month(), Day(), Hour(),
                Minute(), Second());
  return text;
}

}  // namespace kestrim
