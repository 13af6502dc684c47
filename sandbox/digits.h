#pragma once
// Item numbers, amounts and dates in the practice site's requests and scenarios.

#include <algorithm>
#include <string_view>

namespace kestrim::sandbox {

// "0123" -> true; "", "12a", "-1" -> false.
inline bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace kestrim::sandbox
