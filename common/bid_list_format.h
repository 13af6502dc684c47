#pragma once
// The two bid list formats (common/bid_list_file.h), one per site protocol: the file's name and
// the width of its item column. A data folder knows its own (DataFolder::ListFormat).

#include <cstddef>
#include <string>

#include "common/site_protocol.h"

namespace kestrim {

struct BidListFormat {
  const char* fileName;
  std::size_t itemWidth;  // characters of the item column; the description follows it
  // Whether the blanks that pad a shorter item to the column width are dropped when a row is
  // read (REST), or kept as part of the item (classic: the column is the item as it stands).
  bool dropsItemPadding;
};

inline constexpr BidListFormat kClassicBidList{
    .fileName = "bid.txt", .itemWidth = 10, .dropsItemPadding = false};
inline constexpr BidListFormat kRestBidList{
    .fileName = "bid-rest.txt", .itemWidth = 12, .dropsItemPadding = true};

// The bid list format of a folder's protocol.
constexpr const BidListFormat& BidListFormatOf(SiteProtocolKind kind) {
  return kind == SiteProtocolKind::Rest ? kRestBidList : kClassicBidList;
}

// The item number of a blank slot in `format`: as many spaces as its item column.
inline std::string BlankItemNumber(const BidListFormat& format) {
  return std::string(format.itemWidth, ' ');
}

}  // namespace kestrim
