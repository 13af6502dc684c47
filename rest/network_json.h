#pragma once
// JSON that came over the network, parsed for hostile input: a text that is no JSON, or that
// nests deeper than kMaxJsonNesting (common/json_nesting.h), gives a discarded value and is
// never built. Every REST answer is read through this, never through json::parse directly.

#include <nlohmann/json.hpp>
#include <string_view>

namespace kestrim::rest {

nlohmann::json ParseNetworkJson(std::string_view text);

}  // namespace kestrim::rest
