/*
 * Measures nesting on the raw text before parsing, and reports bad syntax without throwing.
 */
#include "network_json.h"

#include "common/json_nesting.h"

namespace kestrim::rest {

nlohmann::json ParseNetworkJson(std::string_view text) {
  if (JsonNestsDeeperThan(text)) return nlohmann::json::value_t::discarded;
  return nlohmann::json::parse(text, nullptr, false);
}

}  // namespace kestrim::rest
