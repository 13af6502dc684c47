/*
 * Reduces the practice site's request log to what a test compares: a list of short steps, or the
 * entries of one kind.
 */
#include "site_log_checks.h"

namespace kestrim::e2e {

std::vector<std::string> PlacementSteps(const std::vector<LoggedRequest>& requests) {
  std::vector<std::string> steps;
  for (const LoggedRequest& request : requests) {
    if (request.request == "sign_in_page" || request.request == "sign_in") {
      steps.push_back(request.request);
    } else if (request.request == "bid_form" || request.request == "confirm") {
      // A request without an item still yields a step, such as "confirm ?".
      steps.push_back(request.request + " " + QueryValue(request.query, "item").value_or("?"));
    }
  }
  return steps;
}

std::vector<LoggedRequest> RequestsOf(const std::vector<LoggedRequest>& requests,
                                      const std::string& kind, const std::string& item) {
  std::vector<LoggedRequest> found;
  for (const LoggedRequest& request : requests) {
    // An entry without an item never equals a given one, so it is dropped then.
    if (request.request == kind && (item.empty() || QueryValue(request.query, "item") == item)) {
      found.push_back(request);
    }
  }
  return found;
}

}  // namespace kestrim::e2e
