/*
 * Reduces what is known of a group's other items to one answer for a bid: bid, bid with a notice,
 * skip or refuse. BidderGroups::Decide and DecideByHistory both go through DecideWithHistory,
 * which asks the caller's own knowledge of an item first and the history second, and passes that
 * lookup to DecideGroupBid. Decide reads the group file and the history again on each call.
 * GroupOf and OwedOfGroup answer from m_groups, the copy taken by the last Loaded, so they can
 * differ from a decision made after the file was edited.
 */
#include "bidder/bid_groups.h"

#include <algorithm>

#include "bidder/attempt_history.h"
#include "site/site_checks.h"

namespace kestrim::bidder {

namespace {

// "ITEM 1000000001", or "3 ITEMS": a status line has room for two lines.
std::string ItemsText(const std::vector<std::string>& items) {
  return items.size() == 1 ? "ITEM " + items.front() : std::to_string(items.size()) + " ITEMS";
}

// A result as ResultText tells it.
GroupItemResult ResultKind(const std::string& result) {
  if (result.starts_with("WON ITEM ")) return GroupItemResult::Won;
  // "ITEM n SOLD AT $12.50": sold, and the page does not tell to whom.
  if (result.starts_with("ITEM ") && result.find(" SOLD AT $") != std::string::npos) {
    return GroupItemResult::NotKnown;
  }
  // Any other text ends here, so this function must follow the wording of the result texts: a win
  // phrased differently would count as no win and let the group bid again.
  return GroupItemResult::NotWon;
}

}  // namespace

GroupDecision DecideGroupBid(
    const std::string& groupFile, const std::string& item, const std::optional<BidGroups>& groups,
    const std::function<std::optional<GroupItemResult>(const std::string&)>& resultOf) {
  const std::string wanted = TrimmedItem(item);
  // Without a file that can be relied on, even an item in no group is refused, since its
  // membership cannot be told.
  if (!groups || groups->Doubtful()) {
    return {.kind = GroupDecision::Kind::Refuse,
            .text = "ITEM " + wanted + " NOT BID ON - " + groupFile + " CANNOT BE READ"};
  }
  const BidGroup* group = groups->GroupOf(wanted);
  if (group == nullptr) return {};
  if (group->damaged) {
    return {
        .kind = GroupDecision::Kind::Refuse,
        .text = "ITEM " + wanted + " NOT BID ON - ITS GROUP IN " + groupFile + " CANNOT BE READ"};
  }
  std::vector<std::string> won;
  std::vector<std::string> owed;
  for (const std::string& other : group->items) {
    // An earlier result of the item itself must not count against its own bid.
    if (other == wanted) continue;
    // An item with no result at all gives std::nullopt, which equals neither value below, so it
    // lands in neither list and does not hold the bid back.
    const std::optional<GroupItemResult> result = resultOf(other);
    if (result == GroupItemResult::Won) won.push_back(other);
    if (result == GroupItemResult::NotKnown) owed.push_back(other);
  }
  const int wins = static_cast<int>(won.size());
  GroupDecision decision{.group = group->name};
  if (wins >= group->wins) {
    decision.kind = GroupDecision::Kind::Skip;
    decision.text = "ITEM " + wanted + " NOT BID ON - GROUP " + group->name + " ALREADY WON WITH " +
                    ItemsText(won);
  } else if (wins + static_cast<int>(owed.size()) >= group->wins) {
    // The owed results could fill the group. With 2 wins wanted, one win and one owed result give
    // 1 + 1 >= 2 and come here; with 3 wanted, 1 + 1 < 3 leaves room whatever the owed one turns
    // out to be, and the decision stays Bid with no text.
    if (group->ifUnknown == UnknownResult::Skip) {
      decision.kind = GroupDecision::Kind::Skip;
      decision.text = "ITEM " + wanted + " NOT BID ON - " +
                      (owed.size() == 1 ? "RESULT OF " : "RESULTS OF ") + ItemsText(owed) +
                      " OF GROUP " + group->name + " NOT KNOWN";
    } else {
      decision.kind = GroupDecision::Kind::BidUnsure;
      decision.text = std::string(owed.size() == 1 ? "RESULT OF " : "RESULTS OF ") +
                      ItemsText(owed) + " NOT KNOWN - BIDDING ON ITEM " + wanted + " OF GROUP " +
                      group->name + (owed.size() == 1 ? ": BOTH MAY BE WON" : ": ALL MAY BE WON");
    }
  }
  return decision;
}

std::vector<std::string> BidderGroups::Loaded(const std::vector<GroupedBid>& bids) {
  // A failed read replaces the earlier copy too, so GroupOf and OwedOfGroup then find no group.
  m_groups = BidGroupFile::Read(m_folder);
  std::vector<std::string> fresh;
  if (!m_groups) return fresh;
  for (std::string& warning : GroupTimingWarnings(*m_groups, bids)) {
    // The set keeps its own copy, so the string can still be moved out. Warnings are told apart by
    // their full text: one whose wording changes is told again.
    if (m_warned.insert(warning).second) fresh.push_back(std::move(warning));
  }
  return fresh;
}

namespace {

// What an asker knows of another item of a group beyond the history: a result read or still
// owed in its own run; std::nullopt to ask the history.
using GroupRunResults = std::function<std::optional<GroupItemResult>(const std::string&)>;

// The decision for the bid on `item`: `thisRun` first, then the latest result of each item in
// `history`. The bidder and `kestrim-bids status` both decide so.
GroupDecision DecideWithHistory(const DataFolder& folder, const std::string& item,
                                const std::optional<BidGroups>& groups,
                                const std::map<std::string, std::string>& history,
                                const GroupRunResults& thisRun) {
  return DecideGroupBid(BidGroupFile::FileName(folder), item, groups,
                        [&](const std::string& other) -> std::optional<GroupItemResult> {
                          if (std::optional<GroupItemResult> known = thisRun(other)) return known;
                          const auto old = history.find(other);
                          if (old == history.end()) return std::nullopt;
                          return ResultKind(old->second);
                        });
}

}  // namespace

FolderGroupState ReadFolderGroupState(const DataFolder& folder) {
  FolderGroupState state{.groups = BidGroupFile::Read(folder),
                         .results = ResultsInHistory(folder.File(kHistoryFileName))};
  for (const OwedResult& auction : OwedResultChecks(folder.File(kHistoryFileName))) {
    state.owed.insert(auction.item);
  }
  return state;
}

GroupDecision DecideByHistory(const DataFolder& folder, const FolderGroupState& state,
                              const std::string& item) {
  return DecideWithHistory(
      folder, item, state.groups, state.results, [&](const std::string& other) {
        // Owed comes before the recorded result: an item attempted again can have an old result
        // line and a newer attempt still without one, and the old line must not decide.
        return state.owed.contains(other) ? std::optional(GroupItemResult::NotKnown) : std::nullopt;
      });
}

// Unlike DecideByHistory, this takes what is owed from `checks` alone and reads only results from
// the history.
GroupDecision BidderGroups::Decide(const std::string& item,
                                   const std::map<std::string, std::string>& told,
                                   const ResultChecks& checks) const {
  // Read again now: the user may have grouped the row since the last load.
  return DecideWithHistory(m_folder, item, BidGroupFile::Read(m_folder),
                           ResultsInHistory(m_folder.File(kHistoryFileName)),
                           [&](const std::string& other) -> std::optional<GroupItemResult> {
                             // What this run read comes first, also when the history could not
                             // be written.
                             if (checks.Owes(other)) return GroupItemResult::NotKnown;
                             const auto run = told.find(other);
                             if (run == told.end()) return std::nullopt;
                             return ResultKind(run->second);
                           });
}

std::vector<std::string> BidderGroups::OwedOfGroup(const std::string& item,
                                                   const ResultChecks& checks) const {
  std::vector<std::string> owed;
  if (!m_groups) return owed;
  const BidGroup* group = m_groups->GroupOf(item);
  if (group == nullptr) return owed;
  for (const std::string& other : group->items) {
    // `item` may carry padding blanks; untrimmed, it could be listed as another item of its own
    // group.
    if (other != TrimmedItem(item) && checks.Owes(other)) owed.push_back(other);
  }
  return owed;
}

// A damaged group also gives "", the same as no group, so an empty name does not mean that the
// item is free to bid on; Decide tells that.
std::string BidderGroups::GroupOf(const std::string& item) const {
  if (!m_groups) return {};
  const BidGroup* group = m_groups->GroupOf(item);
  return group != nullptr && !group->damaged ? group->name : std::string();
}

}  // namespace kestrim::bidder
