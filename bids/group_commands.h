#pragma once
// kestrim-bids group and ungroup, with the bid-entry program's engine for the bid groups
// (bid_entry/bid_group_edit.h), and what list and status show of the groups.
// Runs on the program's one thread.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "bid_entry/bid_group_edit.h"
#include "bids/bids_command.h"
#include "common/bid_group_file.h"
#include "common/data_folder.h"

namespace kestrim::bids {

using bid_entry::GroupEdit;
using bid_entry::UnreadableGroupsMessage;

GroupEdit GroupItems(const BidsCommand& command, const DataFolder& folder);
GroupEdit UngroupItems(const BidsCommand& command, const DataFolder& folder);

// "  GROUP cameras" after a listed row of a group; "" for none.
std::string GroupColumn(const std::optional<BidGroups>& groups, const BidSlot& slot);
// The group's name for a row's JSON, or null.
nlohmann::json GroupJson(const std::optional<BidGroups>& groups, const BidSlot& slot);
// Every group for list --json, or the refusal to read them.
nlohmann::json GroupsJson(const std::optional<BidGroups>& groups);

}  // namespace kestrim::bids
