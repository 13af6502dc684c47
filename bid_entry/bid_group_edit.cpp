/*
 * Puts items of the bid list into groups and takes them out again. Both public operations hand
 * EditGroups a function that changes the groups in memory and returns a refusal text, or nullopt
 * when it succeeds. EditGroups reads the bid list first, runs that function inside
 * BidGroupFile::Modify and turns the outcome into a GroupEdit.
 */
#include "bid_entry/bid_group_edit.h"

#include <algorithm>
#include <functional>
#include <optional>

#include "common/bid_list_file.h"

namespace kestrim::bid_entry {

namespace {

GroupEdit Refusal(std::string message) { return {.done = false, .message = std::move(message)}; }

// Puts line breaks between the lines but not before the first; no lines give "", which in a
// GroupEdit means there is nothing to tell.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// The group file changed as `edit` says, for the rows the bid list now holds; a refusal of
// `edit` or of the files, or the warnings for the rows of group `name` ("" none).
GroupEdit EditGroups(
    const DataFolder& folder, const std::string& name,
    const std::function<std::optional<std::string>(BidGroups&, const BidSlots&)>& edit) {
  // Without the rows nothing can be checked against the list, so this returns before the group
  // file is touched.
  const std::optional<BidSlots> slots = BidListFile::Read(folder);
  if (!slots) return Refusal(std::string("UNABLE TO READ ") + BidListFile::FileName(folder));
  std::optional<std::string> refusal;
  BidGroups after;
  const bool saved = BidGroupFile::Modify(folder, ListedItems(*slots), [&](BidGroups& groups) {
    refusal = edit(groups, *slots);
    if (refusal) return;
    // The copy outlives the callback; the timing check below needs the groups as edited.
    after = groups;
  });
  // Tested before `saved`, so the user reads the precise reason rather than the general one about
  // the file.
  if (refusal) return Refusal(*refusal);
  if (!saved) return Refusal(UnreadableGroupsMessage(folder.Protocol()));
  // Just the named group goes to the timing check, so a change does not repeat warnings about
  // other groups.
  BidGroups made;
  if (const BidGroup* group = after.Named(name)) made.groups.push_back(*group);
  return {.done = true, .message = Joined(GroupTimingWarnings(made, GroupedBids(*slots)))};
}

// Removes the item wherever it is grouped, then drops the groups left empty. Damaged groups are
// passed over in both steps, so an unreadable line is not lost for having no items. Erasing moves
// or destroys groups: pointers from GroupOf or Named must not be used afterwards.
void TakeOut(BidGroups& groups, const std::string& item) {
  for (BidGroup& group : groups.groups) {
    if (!group.damaged) std::erase(group.items, item);
  }
  std::erase_if(groups.groups,
                [](const BidGroup& group) { return !group.damaged && group.items.empty(); });
}

}  // namespace

std::string BadGroupNameMessage(const std::string& name) {
  return "A GROUP NAME IS 1 TO " + std::to_string(kGroupNameMaxLength) +
         " LETTERS, DIGITS, \"-\", \"_\" OR \".\" (GOT \"" + name + "\")";
}

std::string NotListedMessage(const std::string& item) {
  return "ITEM " + item + " IS NOT IN THE BID LIST";
}

std::string UnreadableLineMessage(const std::string& item, SiteProtocolKind protocol) {
  return "ITEM " + item + " IS ON A LINE OF " + BidGroupFile::FileName(protocol) +
         " THAT CANNOT BE READ";
}

// False for "" as well, so a caller that lets "" mean "keep" has to test for that first.
bool IsGroupWins(const std::string& wins) {
  return wins.size() == 1 && wins[0] >= '1' && wins[0] <= '5';
}

bool IsUnknownResultSetting(const std::string& setting) {
  return setting == "bid" || setting == "skip";
}

std::string TooManyWinsMessage(const std::string& name, std::size_t items, int wins) {
  return "GROUP " + name + " HAS " + std::to_string(items) + " ITEM(S) AND CANNOT WANT " +
         std::to_string(wins) + " WINS";
}

std::string NotGroupedMessage(const std::string& item) {
  return "ITEM " + item + " IS IN NO GROUP";
}

std::string UnreadableGroupsMessage(SiteProtocolKind protocol) {
  return std::string("UNABLE TO READ ") + BidGroupFile::FileName(protocol);
}

// Makes the group or adds to an existing one. Wins and ifUnknown must be "" or have passed the two
// checks above, since they are converted here without another look.
GroupEdit GroupItems(const DataFolder& folder, const GroupRequest& command) {
  if (!IsGroupName(command.name)) {
    return Refusal(BadGroupNameMessage(command.name));
  }
  return EditGroups(
      folder, command.name,
      [&](BidGroups& groups, const BidSlots& slots) -> std::optional<std::string> {
        const std::vector<std::string> listed = ListedItems(slots);
        // All items are checked before the second loop moves the first one, so these refusals come
        // while the groups are still unchanged.
        for (const std::string& item : command.items) {
          if (std::find(listed.begin(), listed.end(), item) == listed.end()) {
            return NotListedMessage(item);
          }
          if (const BidGroup* group = groups.GroupOf(item); group != nullptr && group->damaged) {
            return UnreadableLineMessage(item, folder.Protocol());
          }
        }
        BidGroup made{.name = command.name};
        // Works on a copy because TakeOut can erase the stored group: naming all the items of an
        // existing group again empties it, and the copy still holds them.
        if (const BidGroup* old = groups.Named(command.name)) made = *old;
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
        // Counted after merging, so earlier members help: a group of two that gains one item may
        // want 3 wins but not 4. A new group without items fails too, as it wants 1.
        if (made.wins > static_cast<int>(made.items.size())) {
          return TooManyWinsMessage(made.name, made.items.size(), made.wins);
        }
        // Searched for again because TakeOut may have shifted or erased the group. If it is still
        // there it keeps its place; otherwise it goes to the end.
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

GroupEdit UngroupItems(const DataFolder& folder, const std::vector<std::string>& items) {
  return EditGroups(folder, "",
                    [&](BidGroups& groups, const BidSlots&) -> std::optional<std::string> {
                      for (const std::string& item : items) {
                        // Looked up afresh for each item, as the TakeOut of the item before may
                        // have erased groups.
                        const BidGroup* group = groups.GroupOf(item);
                        if (group == nullptr) return NotGroupedMessage(item);
                        if (group->damaged) {
                          return UnreadableLineMessage(item, folder.Protocol());
                        }
                        TakeOut(groups, item);
                      }
                      return std::nullopt;
                    });
}

}  // namespace kestrim::bid_entry
