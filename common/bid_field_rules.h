#pragma once
// The rules for the fields of a bid list row that a person types: the item number, the maximum
// bid and the lead time. The reader of the list (BidListFile) and every writer (the bid-entry
// engine, kestrim-bids) check a field with the same function here, so a writer never stores a
// row that the reader would refuse.
//
//   field        rule                                       e.g.
//   item number  10 digits (bid.txt); 10 or 12 (bid-rest)    1234567890, 110000000001
//   maximum bid  dollars 0 to 2147483647, cents 0 to 99      25 dollars 50 cents
//   lead time    whole seconds 0 to 99; none given: 15       15

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace kestrim {

struct BidListFormat;

inline constexpr std::int64_t kMaxBidDollarsLimit = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int64_t kMaxBidCentsLimit = 99;
inline constexpr std::int64_t kMaxLeadTime = 99;
// The lead time of a row saved where none was given: the bid-entry window's own default.
inline constexpr int kDefaultLeadTime = 15;

// Digits only, as many as an item of the format has: 10, or in bid-rest.txt also 12 (as wide
// as its column). The test item 9999999999 is one.
bool IsItemNumber(std::string_view item, const BidListFormat& format);
bool IsMaxBid(std::int64_t dollars, std::int64_t cents);
bool IsLeadTime(std::int64_t seconds);

// The lead time as typed (window field, command line): "" gives kDefaultLeadTime; digits
// only otherwise ("07" is 7), within IsLeadTime. "100", "-5", "1e3", " 5" and full-width
// digits give no value.
std::optional<int> LeadTimeFromText(std::string_view text);

}  // namespace kestrim
