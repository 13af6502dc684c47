#pragma once
// The status-line text for each result code of PlaceBid; no text for other codes.

#include <optional>
#include <string>

namespace kestrim::bidder {

// `item` is the item number sent, trailing spaces removed.
std::optional<std::string> OutcomeMessage(int result, const std::string& item);

// Whether `text` is one of the texts above, for whatever item.
bool IsOutcomeMessage(const std::string& text);

}  // namespace kestrim::bidder
