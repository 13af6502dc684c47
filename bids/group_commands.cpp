#include "bids/group_commands.h"

#include <algorithm>

#include "bidder/bid_groups.h"
#include "common/bid_list_file.h"

namespace kestrim::bids {

namespace {

using nlohmann::json;

GroupEdit Refusal(std::string message) { return {.done = false, .message = std::move(message)}; }

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The group file changed as `edit` says, for the rows the bid list now holds; a refusal of
// `edit` or of the files, or the warnings for the rows of group `name` ("" none).
GroupEdit EditGroups(const DataFolder& folder, const std::string& name,
                     const std::function<std::optional<std::string>(BidGroups&, const BidSlots&)>&
                         edit) {
  const std::optional<BidSlots> slots = BidListFile::Read(folder);
  if (!slots) return Refusal(std::string("UNABLE TO READ ") + BidListFile::FileName());
  std::optional<std::string> refusal;
  BidGroups after;
  const bool saved =
      BidGroupFile::Modify(folder, ListedItems(*slots), [&](BidGroups& groups) {
        refusal = edit(groups, *slots);
        if (refusal) return;
        after = groups;
      });
  if (refusal) return Refusal(*refusal);
  if (!saved) return Refusal(UnreadableGroupsMessage());
  std::vector<bidder::GroupedBid> bids;
  for (const BidSlot& slot : *slots) {
    if (!slot.IsBlank()) bids.push_back({slot.itemNumber, slot.EndTime(), slot.leadTime});
  }
  BidGroups made;
  if (const BidGroup* group = after.Named(name)) made.groups.push_back(*group);
  return {.done = true, .message = Joined(bidder::GroupTimingWarnings(made, bids))};
}

void TakeOut(BidGroups& groups, const std::string& item) {
  for (BidGroup& group : groups.groups) {
    if (!group.damaged) std::erase(group.items, item);
  }
  std::erase_if(groups.groups,
                [](const BidGroup& group) { return !group.damaged && group.items.empty(); });
}

}  // namespace

std::string UnreadableGroupsMessage() {
  return std::string("UNABLE TO READ ") + BidGroupFile::FileName();
}

GroupEdit GroupItems(const BidsCommand& command, const DataFolder& folder) {
  if (!IsGroupName(command.group)) {
    return Refusal("A GROUP NAME IS 1 TO " + std::to_string(kGroupNameMaxLength) +
                   " LETTERS, DIGITS, \"-\", \"_\" OR \".\" (GOT \"" + command.group + "\")");
  }
  return EditGroups(
      folder, command.group,
      [&](BidGroups& groups, const BidSlots& slots) -> std::optional<std::string> {
        const std::vector<std::string> listed = ListedItems(slots);
        for (const std::string& item : command.items) {
          if (std::find(listed.begin(), listed.end(), item) == listed.end()) {
            return "ITEM " + item + " IS NOT IN THE BID LIST";
          }
          if (const BidGroup* group = groups.GroupOf(item); group != nullptr && group->damaged) {
            return "ITEM " + item + " IS ON A LINE OF " + BidGroupFile::FileName() +
                   " THAT CANNOT BE READ";
          }
        }
        BidGroup made{.name = command.group};
        if (const BidGroup* old = groups.Named(command.group)) made = *old;
        for (const std::string& item : command.items) {
          if (std::find(made.items.begin(), made.items.end(), item) == made.items.end()) {
            made.items.push_back(item);
          }
          TakeOut(groups, item);
        }
        if (!command.wins.empty()) made.wins = command.wins[0] - '0';
        if (!command.ifUnknown.empty()) {
          made.ifUnknown = command.ifUnknown == "skip" ? UnknownResult::Skip : UnknownResult::Bid;
        }
        if (made.wins > static_cast<int>(made.items.size())) {
          return "GROUP " + made.name + " HAS " + std::to_string(made.items.size()) +
                 " ITEM(S) AND CANNOT WANT " + std::to_string(made.wins) + " WINS";
        }
        const auto old = std::find_if(groups.groups.begin(), groups.groups.end(),
                                      [&](const BidGroup& g) { return g.name == made.name; });
        if (old != groups.groups.end()) {
          *old = made;
        } else {
          groups.groups.push_back(made);
        }
        return std::nullopt;
      });
}

GroupEdit UngroupItems(const BidsCommand& command, const DataFolder& folder) {
  return EditGroups(folder, "",
                    [&](BidGroups& groups, const BidSlots&) -> std::optional<std::string> {
                      for (const std::string& item : command.items) {
                        const BidGroup* group = groups.GroupOf(item);
                        if (group == nullptr) return "ITEM " + item + " IS IN NO GROUP";
                        if (group->damaged) {
                          return "ITEM " + item + " IS ON A LINE OF " + BidGroupFile::FileName() +
                                 " THAT CANNOT BE READ";
                        }
                        TakeOut(groups, item);
                      }
                      return std::nullopt;
                    });
}

std::string GroupColumn(const std::optional<BidGroups>& groups, const BidSlot& slot) {
  if (!groups || slot.IsBlank()) return "";
  const BidGroup* group = groups->GroupOf(slot.itemNumber);
  if (group == nullptr) return "";
  return group->damaged ? "  GROUP UNREADABLE" : "  GROUP " + group->name;
}

json GroupJson(const std::optional<BidGroups>& groups, const BidSlot& slot) {
  if (!groups || slot.IsBlank()) return nullptr;
  const BidGroup* group = groups->GroupOf(slot.itemNumber);
  if (group == nullptr || group->damaged) return nullptr;
  return group->name;
}

json GroupsJson(const std::optional<BidGroups>& groups) {
  json list = json::array();
  if (!groups) return list;
  for (const BidGroup& group : groups->groups) {
    if (group.damaged) {
      list.push_back({{"name", nullptr}, {"items", group.items}, {"damaged", true}});
      continue;
    }
    list.push_back({{"name", group.name},
                    {"wins", group.wins},
                    {"if_unknown", group.ifUnknown == UnknownResult::Skip ? "skip" : "bid"},
                    {"items", group.items}});
  }
  return list;
}

}  // namespace kestrim::bids
