#pragma once
// How deep a JSON text nests, told before any parser builds it: a hostile answer of 100,000
// opening brackets is refused here, so that no recursive walk of a parsed value (printing,
// comparing, a library's own destruction) can run out of stack on it.

#include <cstddef>
#include <string_view>

namespace kestrim {

// Deeper than any answer eBay's APIs give (they nest a handful of levels).
inline constexpr std::size_t kMaxJsonNesting = 64;

// Whether `text` opens more than `limit` arrays or objects inside one another, counting only
// brackets outside strings (a "\"" within a string does not end it). Unbalanced or invalid text
// is judged the same way; the parser refuses it afterwards.
bool JsonNestsDeeperThan(std::string_view text, std::size_t limit = kMaxJsonNesting);

}  // namespace kestrim
