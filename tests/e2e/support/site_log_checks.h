#pragma once
// Questions the tests ask of the practice site's request log.

#include <chrono>
#include <string>
#include <vector>

#include "practice_site_process.h"

namespace kestrim::e2e {

// The requests of bid placements in log order, each as its kind and, for the two that name
// one, its item: {"sign_in_page", "sign_in", "bid_form 1000000101", "confirm 1000000101"}.
std::vector<std::string> PlacementSteps(const std::vector<LoggedRequest>& requests);

// The requests of `kind` (and of `item`, when one is given), in log order.
std::vector<LoggedRequest> RequestsOf(const std::vector<LoggedRequest>& requests,
                                      const std::string& kind, const std::string& item = {});

// The PC instant (UTC, as the site's log stamps it) at which the site's clock, `offset` ahead of
// the PC's, reads the site civil time `site`.
std::chrono::system_clock::time_point PcInstantOf(const SiteTime& site,
                                                  std::chrono::milliseconds offset);
// A log stamp, "2026-06-15T18:00:43.002Z", as an instant.
std::chrono::system_clock::time_point ParseLogStamp(const std::string& stamp);

}  // namespace kestrim::e2e
