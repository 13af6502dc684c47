#pragma once
// The bid groups: names given to rows of the bid list, so that the bidder bids on the rows of
// a group in end order only until the group has as many wins as the user wants. Kept beside
// the bid list, which stays as it is, in a file of its own per list format ("groups.txt" beside
// bid.txt, "groups-rest.txt" beside bid-rest.txt), one line per group, LF-ended, tab-separated
// name=value fields in this order:
//
//   group=cameras  wins=1  if-unknown=bid  items=1000000001,1000000002,1000000003
//
// `wins`: how many of the group's auctions the user wants (1 to kBidRows); `if-unknown`: what
// the bidder does when the result of an earlier auction of the group is not known by the time
// of the next bid: "bid" (and say that both may be won) or "skip". A group keeps its items
// after their rows are gone from the list (a won item counts for its group); a group none of
// whose items is in the list any more is forgotten by the next rewrite.
//
// A line that is not whole or not ours is kept as it is through every rewrite, and its group is
// damaged: the bidder bids on none of the items it names, and on no row at all when it names
// none that can be read. Locking, merging and replacing are the bid list's
// (common/locked_data_file.h).

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/bid_list_file.h"
#include "common/data_folder.h"

namespace kestrim {

enum class UnknownResult { Bid, Skip };

inline constexpr std::size_t kGroupNameMaxLength = 20;

struct BidGroup {
  std::string name;
  int wins = 1;
  UnknownResult ifUnknown = UnknownResult::Bid;
  std::vector<std::string> items;  // item numbers without padding, in the order grouped
  // A line that could not be read whole: `line` is it as found, `items` what could be read of
  // it (perhaps nothing).
  bool damaged = false;
  std::string line;
  bool operator==(const BidGroup&) const = default;
};

struct BidGroups {
  std::vector<BidGroup> groups;
  // The group that names `item` (padding blanks ignored), or null.
  const BidGroup* GroupOf(const std::string& item) const;
  BidGroup* GroupOf(const std::string& item);
  const BidGroup* Named(const std::string& name) const;
  // A damaged line names no item that could be read: any row may be of its group.
  bool Doubtful() const;
  bool operator==(const BidGroups&) const = default;
};

// Letters, digits, "-", "_" and ".", 1 to kGroupNameMaxLength of them.
bool IsGroupName(const std::string& name);
// The item without the blanks that pad it to its column.
std::string TrimmedItem(const std::string& item);

class BidGroupFile {
 public:
  // "groups.txt" or "groups-rest.txt", after the bid list format in use.
  // "groups.txt", or "groups-rest.txt" for a REST folder.
  static const char* FileName(SiteProtocolKind protocol);
  static const char* FileName(const DataFolder& folder) { return FileName(folder.Protocol()); }
  static std::filesystem::path PathIn(const DataFolder& folder) {
    return folder.File(FileName(folder));
  }

  // The groups; none when there is no file. std::nullopt when the file exists but cannot be
  // read: the caller must not take that as no groups.
  static std::optional<BidGroups> Read(const DataFolder& folder);
  // Reads the groups and replaces the file with what `edit` makes of them, under one exclusive
  // lock, forgetting the groups none of whose items is among `listed` (the items of the bid
  // list as it now is). False, leaving the file as it was, when it cannot be read or written.
  static bool Modify(const DataFolder& folder, const std::vector<std::string>& listed,
                     const std::function<void(BidGroups&)>& edit);

  static BidGroups Parse(const std::string& text);
  static std::string Format(const BidGroups& groups);
};

// How long after an auction's end its result is known to the bidder in time for the next bid of
// its group, besides that bid's lead time + 2 s: the first read of the result 5 s after the end,
// 5 s for the site's answer, and the 20 s before a bid in which no result is told
// (bidder/bid_groups.cpp holds it to those figures).
inline constexpr std::chrono::seconds kGroupResultKnownAfter{30};

// One bid the list holds, for the timing warning.
struct GroupedBid {
  std::string item;
  DateTime end;  // site time
  int leadTime = 0;
};

// For each group, the rows that end too close after the one before them for its result to be
// known before their bid: "GROUP G CANNOT WORK: ITEM b ENDS TOO SOON AFTER ITEM a".
std::vector<std::string> GroupTimingWarnings(const BidGroups& groups,
                                             const std::vector<GroupedBid>& bids);
// The bids of the rows of `slots` that are not blank.
std::vector<GroupedBid> GroupedBids(const BidSlots& slots);

// The items of the rows of `slots` that are not blank, without padding.
std::vector<std::string> ListedItems(const BidSlots& slots);

}  // namespace kestrim
