#include "site_zone_rule.h"

#include <chrono>
#include <climits>

namespace kestrim {
namespace {

using namespace std::chrono;

// One end of daylight time: the `occurrence`-th Sunday of `month` (kLast: the last one) at
// `utcHour` o'clock UTC.
constexpr unsigned kLast = 0;
struct Transition {
  unsigned month;
  unsigned occurrence;
  int utcHour;
};

struct DaylightEra {
  int firstYear;
  Transition start;
  Transition end;
};

// Minutes added to site time give UTC, as in a time-zone record.
constexpr int kStandardBiasMinutes = 480;
constexpr int kDaylightBiasMinutes = -60;

constexpr DaylightEra kEras[] = {
    {.firstYear = INT_MIN, .start = {4, 1, 10}, .end = {10, kLast, 9}},
    {.firstYear = 2007, .start = {3, 2, 10}, .end = {11, 1, 9}},
};

const DaylightEra& EraOf(int year) {
  const DaylightEra* era = &kEras[0];
  for (const DaylightEra& candidate : kEras) {
    if (year >= candidate.firstYear) era = &candidate;
  }
  return *era;
}

sys_seconds InstantOf(int year, const Transition& transition) {
  const std::chrono::year y{year};
  const std::chrono::month m{transition.month};
  const sys_days day = transition.occurrence == kLast
                           ? sys_days{y / m / Sunday[last]}
                           : sys_days{y / m / Sunday[transition.occurrence]};
  return day + hours{transition.utcHour};
}

}  // namespace

bool SiteZoneRule::IsDaylightTime(const DateTime& utc) {
  const int year = utc.Year();
  const DaylightEra& era = EraOf(year);
  const sys_seconds instant = utc.Civil();
  return instant >= InstantOf(year, era.start) && instant < InstantOf(year, era.end);
}

DateTime SiteZoneRule::ToSiteTime(const DateTime& utc) {
  const int biasMinutes = kStandardBiasMinutes + (IsDaylightTime(utc) ? kDaylightBiasMinutes : 0);
  return DateTime(utc.Civil() - minutes{biasMinutes});
}

}  // namespace kestrim
