/*
 * Reduces the site's log to values a test can compare: ordered step names, filtered requests and
 * instants. PcInstantOf and ParseLogStamp both yield system_clock points, so an expected moment
 * and a logged one compare directly.
 */
#include "site_log_checks.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "common/site_zone_rule.h"
#include "platform/date_time.h"

namespace kestrim::e2e {

std::vector<std::string> PlacementSteps(const std::vector<LoggedRequest>& requests) {
  std::vector<std::string> steps;
  for (const LoggedRequest& request : requests) {
    if (request.request == "sign_in_page" || request.request == "sign_in") {
      steps.push_back(request.request);
    } else if (request.request == "bid_form" || request.request == "confirm") {
      // A request without an item stays in the list as "bid_form ?", so its step is not lost.
      steps.push_back(request.request + " " + QueryValue(request.query, "item").value_or("?"));
    }
  }
  return steps;
}

std::vector<LoggedRequest> RequestsOf(const std::vector<LoggedRequest>& requests,
                                      const std::string& kind, const std::string& item) {
  std::vector<LoggedRequest> found;
  for (const LoggedRequest& request : requests) {
    if (request.request == kind && (item.empty() || QueryValue(request.query, "item") == item)) {
      found.push_back(request);
    }
  }
  return found;
}

std::chrono::system_clock::time_point PcInstantOf(const SiteTime& site,
                                                  std::chrono::milliseconds offset) {
  const DateTime civil(site.year, site.month, site.day, site.hour, site.minute, site.second);
  // US Pacific is 7 or 8 hours behind UTC: the one that maps back is the UTC of that time.
  for (const int hours : {7, 8}) {
    // Site 11:00 in June plus 7 hours is 18:00 UTC, which reads back as 11:00. If both offsets
    // fit, 7 wins, the earlier instant.
    const DateTime utc = civil + DateTimeSpan::FromParts(0, hours, 0, 0);
    if (SiteZoneRule::ToSiteTime(utc) == civil) return utc.Civil() - offset;
  }
  // Not fatal: the caller goes on with the clock's epoch.
  ADD_FAILURE() << "no UTC time reads as the site time";
  return {};
}

std::chrono::system_clock::time_point ParseLogStamp(const std::string& stamp) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  // The fraction is read as a whole number: ".002" gives 2 ms, so it needs all three digits.
  std::sscanf(stamp.c_str(), "%d-%d-%dT%d:%d:%d.%dZ", &y, &mo, &d, &h, &mi, &s, &ms);
  return DateTime(y, mo, d, h, mi, s).Civil() + std::chrono::milliseconds{ms};
}

}  // namespace kestrim::e2e
