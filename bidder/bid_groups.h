#pragma once
// The bidder's side of the bid groups (common/bid_group_file.h): before each bid on a row of a
// group, whether the group already has its wins. A win is a result "WON ITEM m" of another item
// of the group, read in this run or found in the history of an earlier one. An earlier item of
// the group whose result is still owed makes the bid depend on the group's if-unknown setting:
// bid and say that both may be won, or not bid. A lost, unsold or unreadable result counts for
// nothing; a sale to a winner the page does not name (ITEM n SOLD AT) is not known, as an owed
// result is. A group file that cannot be read, or a damaged line of it, keeps the rows it may
// name from being bid on, and the row stays in the list for the user to see.
// BidderGroups runs on the window's thread, called by the scheduler; DecideByHistory also on
// kestrim-bids' one thread, for its status.

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "bidder/result_check.h"
#include "common/bid_group_file.h"
#include "common/data_folder.h"

namespace kestrim::bidder {

// How long a result takes to read after the end, on top of kResultCheckTimes[0], for a group's
// next bid to be decided by it: an answer of the site, with some room.
inline constexpr std::chrono::seconds kGroupResultReadTime{5};
static_assert(kGroupResultKnownAfter == kResultCheckTimes[0] + kGroupResultReadTime + kCheckRoom);

struct GroupDecision {
  enum class Kind {
    Bid,        // no group, or the group still wants a win
    BidUnsure,  // an earlier result is not known: bid, and say that both may be won
    Skip,       // not bid on; the row goes as after an attempt
    Refuse,     // not bid on, for want of a readable group; the row stays
  };
  Kind kind = Kind::Bid;
  std::string group;
  std::string text;  // the status line, for every kind but Bid
};

// What is known of another item of a group: won; not won (lost, unsold, or no result could be
// read); not known (its result is still owed, or it sold to a winner the page does not name).
enum class GroupItemResult { Won, NotWon, NotKnown };

// The decision for a bid on `item` (padding blanks ignored): `groups` as read (none: the file
// could not be read), `resultOf` what is known of each other item of its group.
// `groupFile` is the file's name in the words.
GroupDecision DecideGroupBid(
    const std::string& groupFile, const std::string& item, const std::optional<BidGroups>& groups,
    const std::function<std::optional<GroupItemResult>(const std::string&)>& resultOf);

// What the group rule reads of a folder, as it holds them now: the group file, the latest
// result of each item in history.txt (ResultsInHistory) and the items whose result it still
// owes (OwedResultChecks).
struct FolderGroupState {
  std::optional<BidGroups> groups;
  std::map<std::string, std::string> results;
  std::set<std::string> owed;
};
FolderGroupState ReadFolderGroupState(const DataFolder& folder);

// The decision a bidder started now would take for `item` (`kestrim-bids status`): it has read
// nothing yet, and owes the results the history still owes.
GroupDecision DecideByHistory(const DataFolder& folder, const FolderGroupState& state,
                              const std::string& item);

class BidderGroups {
 public:
  explicit BidderGroups(const DataFolder& folder) : m_folder(folder) {}

  // At each load: the group file read again, and the warnings for the bids of `bids` not told
  // yet in this run.
  std::vector<std::string> Loaded(const std::vector<GroupedBid>& bids);
  // The decision for the bid on `item` now, from the results `checks` read in this run or still
  // owes, and those of the history.
  GroupDecision Decide(const std::string& item, const std::map<std::string, std::string>& told,
                       const ResultChecks& checks) const;
  // The other items of `item`'s group whose results are still owed.
  std::vector<std::string> OwedOfGroup(const std::string& item, const ResultChecks& checks) const;
  // The group of `item` as last read; "" for none.
  std::string GroupOf(const std::string& item) const;

 private:
  const DataFolder& m_folder;
  std::optional<BidGroups> m_groups = BidGroups{};
  std::set<std::string> m_warned;
};

}  // namespace kestrim::bidder
