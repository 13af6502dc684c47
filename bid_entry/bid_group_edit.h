#pragma once
// The bid groups of the rows of the bid list (common/bid_group_file.h), edited under the group
// file's lock, as the bid-entry window's GROUPS box and kestrim-bids group and ungroup do it. An
// item must be in the bid list to be grouped; an item already in another group moves to the new
// one. Making a group also says when two of its rows end too close together for the first result
// to be known before the second bid. The bid list itself is only read.
// Runs on the calling program's user-interface thread.

#include <string>
#include <vector>

#include "common/bid_group_file.h"
#include "common/data_folder.h"

namespace kestrim::bid_entry {

struct GroupRequest {
  std::string name;
  std::vector<std::string> items;  // item numbers as typed, without padding
  std::string wins;                // "1" to "5"; "" keeps the group's (1 for a new one)
  std::string ifUnknown;           // "bid" or "skip"; "" keeps the group's ("bid" for a new one)
};

struct GroupEdit {
  bool done = false;
  std::string message;  // the refusal, or what the change brings to the user's notice ("" none)
};

// The settings a group takes, as typed: how many to win, "1" to "5" (a list holds five rows),
// and what to do when an earlier result is not known in time, "bid" or "skip". GroupItems
// takes only what these allow; each caller says its own refusal.
bool IsGroupWins(const std::string& wins);
bool IsUnknownResultSetting(const std::string& setting);

GroupEdit GroupItems(const DataFolder& folder, const GroupRequest& request);
GroupEdit UngroupItems(const DataFolder& folder, const std::vector<std::string>& items);
// "UNABLE TO READ groups.txt" (groups-rest.txt in a REST folder).
std::string UnreadableGroupsMessage(SiteProtocolKind protocol);
// The refusals.
std::string BadGroupNameMessage(const std::string& name);
std::string NotListedMessage(const std::string& item);
std::string UnreadableLineMessage(const std::string& item, SiteProtocolKind protocol);
std::string TooManyWinsMessage(const std::string& name, std::size_t items, int wins);
std::string NotGroupedMessage(const std::string& item);

}  // namespace kestrim::bid_entry
