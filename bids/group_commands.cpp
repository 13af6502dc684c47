#include "bids/group_commands.h"

#include <vector>

namespace kestrim::bids {

using nlohmann::json;

GroupEdit GroupItems(const BidsCommand& command, const DataFolder& folder) {
  // operands: G ITEM...
  return bid_entry::GroupItems(folder, {.name = command.operands.front(),
                                        .items = std::vector<std::string>(
                                            command.operands.begin() + 1, command.operands.end()),
                                        .wins = command.wins.value_or(""),
                                        .ifUnknown = command.ifUnknown.value_or("")});
}

GroupEdit UngroupItems(const BidsCommand& command, const DataFolder& folder) {
  return bid_entry::UngroupItems(folder, command.operands);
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
