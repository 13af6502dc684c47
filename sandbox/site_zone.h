#pragma once
// Site time for the practice site: the PC clock (plus the scenario's clock offset) in UTC,
// turned into US Pacific time by the same fixed rule the suite uses, so that both sides agree
// on when an auction ends. Also the end-time text printed on the item page.

#include <chrono>
#include <string>

#include "platform/date_time.h"

namespace kestrim::sandbox {

struct SiteInstant {
  DateTime time;          // site wall-clock time, whole seconds (fractions dropped)
  bool daylight = false;  // PDT when true, PST otherwise
};

SiteInstant SiteTimeFromUtc(std::chrono::system_clock::time_point utc);

// Whether a site wall-clock time lies in daylight time. In the repeated hour of the autumn
// change the daylight reading wins; a time in the skipped spring hour counts as standard.
bool IsDaylightSiteTime(const DateTime& siteTime);

// The end time as the item page prints it: "Dec-24-26 18:30:00 PST" (day, hour, minute and
// second zero-padded, two-digit year, PDT or PST by the rule).
std::string EndTimeText(const DateTime& siteTime);

}  // namespace kestrim::sandbox
