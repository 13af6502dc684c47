#pragma once
// Calendar date-time and span in whole seconds. The date-time carries no zone: it is whatever
// clock it was read from (site time, or the PC's local time). Arithmetic goes through
// std::chrono's civil calendar, so carries between fields behave as a real calendar does.

#include <chrono>
#include <cstdint>
#include <string>

namespace kestrim {

class DateTimeSpan {
 public:
  constexpr DateTimeSpan() = default;
  constexpr explicit DateTimeSpan(std::int64_t totalSeconds) : m_seconds(totalSeconds) {}
  static constexpr DateTimeSpan FromParts(std::int64_t days, int hours, int minutes, int seconds) {
    return DateTimeSpan(days * 86400 + std::int64_t{hours} * 3600 + std::int64_t{minutes} * 60 +
                        seconds);
  }

  constexpr std::int64_t TotalSeconds() const { return m_seconds; }
  // Parts as the span gives them: whole days, then hours 0-23, minutes 0-59, seconds 0-59 of
  // the rest, each truncated toward zero. A negative span has zero or negative parts.
  constexpr std::int64_t Days() const { return m_seconds / 86400; }
  constexpr int Hours() const { return static_cast<int>((m_seconds % 86400) / 3600); }
  constexpr int Minutes() const { return static_cast<int>((m_seconds % 3600) / 60); }
  constexpr int Seconds() const { return static_cast<int>(m_seconds % 60); }
  // Whole minutes, truncated toward zero.
  constexpr std::int64_t TotalMinutes() const { return m_seconds / 60; }

  // NOLINTNEXTLINE(modernize-use-nullptr): clang-tidy 14 misreads the defaulted <=>
  constexpr auto operator<=>(const DateTimeSpan&) const = default;
  constexpr DateTimeSpan operator-(DateTimeSpan other) const {
    return DateTimeSpan(m_seconds - other.m_seconds);
  }
  constexpr DateTimeSpan operator+(DateTimeSpan other) const {
    return DateTimeSpan(m_seconds + other.m_seconds);
  }

 private:
  std::int64_t m_seconds = 0;
};

class DateTime {
 public:
  using Seconds = std::chrono::sys_seconds;  // a civil time line, no zone attached

  // The zero date-time (1899-12-30 00:00:00), earlier than any time this system meets.
  DateTime();
  explicit DateTime(Seconds civil) : m_civil(civil), m_valid(true) {}
  // Built from six fields. Fields out of their calendar range (month 13, second 60, 31 April)
  // give an invalid date-time; see IsValid.
  DateTime(int year, int month, int day, int hour, int minute, int second);

  // Like the constructor, but carries overflowing fields into the next ones as a real clock
  // does: second 65 of minute 59 of 23:00 on 31 December lands in the next year.
  static DateTime Normalized(int year, int month, int day, int hour, int minute, int second);

  bool IsValid() const { return m_valid; }
  Seconds Civil() const { return m_civil; }

  int Year() const;
  int Month() const;
  int Day() const;
  int Hour() const;
  int Minute() const;
  int Second() const;

  DateTime operator+(DateTimeSpan span) const;
  DateTime operator-(DateTimeSpan span) const;
  DateTimeSpan operator-(const DateTime& other) const;
  auto operator<=>(const DateTime& other) const { return m_civil <=> other.m_civil; }
  bool operator==(const DateTime& other) const { return m_civil == other.m_civil; }

  // "2029-09-09 09:09:09", for messages and test output.
  std::string ToString() const;

 private:
  Seconds m_civil;
  bool m_valid = false;
};

}  // namespace kestrim
