#pragma once
// The status-line texts of the UPDATE BID INFORMATION pass: one upper-case line at a time,
// the last one set is the one shown. `itemNumber` is the row's item number as typed.

#include <string>

#include "max_bid.h"
#include "site/classic/item_lookup.h"

namespace kestrim::bid_entry {

inline constexpr const char* kLeadTimeMessage = "SECONDS BEFORE BID MUST BE GREATER THAN ZERO";
// A lead time that is not whole seconds 0 to 99 (common/bid_field_rules.h): nothing is saved.
inline constexpr const char* kLeadTimeRangeMessage = "SECONDS BEFORE BID MUST BE 0 TO 99";
// bid.txt could not be written (another process holds it, no permission). A list that could
// not be read is told in the words of common/bid_list_file.h (UnreadableListMessage).
inline constexpr const char* kSaveFailedMessage = "UNABLE TO SAVE BID LIST";

// The message of a refused maximum bid; empty for kMaxBidUsable.
std::string MaxBidMessage(MaxBidCheck check);
// The message of a lookup result; empty for LookupResult::Ok.
std::string LookupMessage(LookupResult result, const std::string& itemNumber);

}  // namespace kestrim::bid_entry
