#pragma once
// kestrim-bids group and ungroup: the bid groups (common/bid_group_file.h) of the rows of the
// bid list, edited under the group file's lock, and what list and status show of them. An item
// must be in the bid list to be grouped; an item already in another group moves to the new one.
// Making a group also says when two of its rows end too close together for the first result
// to be known before the second bid (bidder/bid_groups.h).
// Runs on the program's one thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bids/bids_command.h"
#include "common/bid_group_file.h"
#include "common/data_folder.h"

namespace kestrim::bids {

struct GroupEdit {
  bool done = false;
  std::string message;  // the refusal, or what the change brings to the user's notice
};

GroupEdit GroupItems(const BidsCommand& command, const DataFolder& folder);
GroupEdit UngroupItems(const BidsCommand& command, const DataFolder& folder);

// "  GROUP cameras" after a listed row of a group; "" for none.
std::string GroupColumn(const std::optional<BidGroups>& groups, const BidSlot& slot);
// The group's name for a row's JSON, or null.
nlohmann::json GroupJson(const std::optional<BidGroups>& groups, const BidSlot& slot);
// Every group for list --json, or the refusal to read them.
nlohmann::json GroupsJson(const std::optional<BidGroups>& groups);
// The line that says the group file cannot be read.
std::string UnreadableGroupsMessage();

}  // namespace kestrim::bids
