#include "common/bid_field_rules.h"

#include "common/bid_list_file.h"

namespace kestrim {
namespace {

bool OnlyDigits(std::string_view text) {
  return text.find_first_not_of("0123456789") == std::string_view::npos;
}

// More digits than this cannot be a lead time, whatever their value; the cap keeps the sum
// below from overflowing.
constexpr std::size_t kLeadTimeDigits = 9;

}  // namespace

bool IsItemNumber(std::string_view item, const BidListFormat& format) {
  const bool width = item.size() == 10 || item.size() == format.itemWidth;
  return width && OnlyDigits(item);
}

bool IsMaxBid(std::int64_t dollars, std::int64_t cents) {
  return dollars >= 0 && dollars <= kMaxBidDollarsLimit && cents >= 0 && cents <= kMaxBidCentsLimit;
}

bool IsLeadTime(std::int64_t seconds) { return seconds >= 0 && seconds <= kMaxLeadTime; }

std::optional<int> LeadTimeFromText(std::string_view text) {
  if (text.empty()) return kDefaultLeadTime;
  if (text.size() > kLeadTimeDigits || !OnlyDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  for (const char c : text) value = value * 10 + (c - '0');
  if (!IsLeadTime(value)) return std::nullopt;
  return static_cast<int>(value);
}

}  // namespace kestrim
