/*
 * Runs the bid groups' box: each button copies the fields into the members, has the group engine
 * edit the folder's groups, and copies the members back with a new status text. Grouping checks
 * the unknown-result word, the number of wins and the item list in that order, and the first
 * failure is the one shown. Ungrouping hands the items to the engine without a check of its own.
 */
#include "groups_dlg.h"

#include <sstream>
#include <vector>

#include "bid_entry/bid_group_edit.h"
#include "bid_entry_templates.h"
#include "common/bid_list_file.h"

namespace kestrim {

using namespace bid_entry;

namespace {

// The item numbers of `text`, separated by blanks or commas.
std::vector<std::string> Items(std::string text) {
  // Commas become blanks so that one stream read splits on both: "123, 456,,789" gives three
  // items, an empty or blank text none.
  for (char& c : text) {
    if (c == ',') c = ' ';
  }
  std::vector<std::string> items;
  std::istringstream in(text);
  for (std::string item; in >> item;) items.push_back(item);
  return items;
}

constexpr const char* kBidOrSkipMessage = "TYPE BID OR SKIP FOR A RESULT THAT IS NOT KNOWN";
constexpr const char* kWinsMessage = "HOW MANY TO WIN MUST BE 1 TO 5";
constexpr const char* kNoItemsMessage = "TYPE THE ITEM NUMBERS OF THE GROUP";
constexpr const char* kUngroupedMessage = "TAKEN OUT OF THEIR GROUPS";

std::string SavedMessage(const std::string& group) { return "GROUP " + group + " SAVED"; }

}  // namespace

std::vector<std::string> GroupsBoxMessages(const std::string& group, const std::string& item,
                                           SiteProtocolKind protocol) {
  // Both rows below get this same end and lead time, as close together as rows can be, because
  // front() needs at least one warning in the list.
  const DateTime end(2026, 6, 15, 12, 0, 0);
  const std::string other = item.substr(0, item.size() - 1) + "0";
  return {kBidOrSkipMessage,
          kWinsMessage,
          kNoItemsMessage,
          kUngroupedMessage,
          SavedMessage(group),
          UnreadableGroupsMessage(protocol),
          std::string("UNABLE TO READ ") + BidListFormatOf(protocol).fileName,
          BadGroupNameMessage(group + "!"),
          NotListedMessage(item),
          UnreadableLineMessage(item, protocol),
          TooManyWinsMessage(group, 4, 5),
          NotGroupedMessage(item),
          GroupTimingWarnings(BidGroups{{BidGroup{.name = group, .items = {other, item}}}},
                              {{other, end, 15}, {item, end, 15}})
              .front()};
}

CGroupsDlg::CGroupsDlg(const DataFolder& folder, std::string items)
    : CDialog(GroupsTemplate()), m_folder(folder), m_items(std::move(items)) {
  OnButton(kUngroupId, [this] { OnUngroup(); });
}

void CGroupsDlg::DoDataExchange(ui::DataExchange& exchange) {
  exchange.Text(kGroupNameId, m_name, kGroupNameMaxLength);
  exchange.Text(kGroupItemsId, m_items);
  exchange.Text(kGroupWinsId, m_wins, 1);
  exchange.Text(kGroupIfUnknownId, m_ifUnknown, 4);
  exchange.Text(kGroupStatusId, m_status);
}

void CGroupsDlg::OnOK() {
  UpdateData(true);
  std::string ifUnknown = m_ifUnknown;
  // The engine gets the lowered copy, "BID" as "bid", while m_ifUnknown keeps the case the user
  // typed.
  for (char& c : ifUnknown) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (!IsUnknownResultSetting(ifUnknown)) {
    m_status = kBidOrSkipMessage;
  } else if (!IsGroupWins(m_wins)) {
    m_status = kWinsMessage;
  } else if (Items(m_items).empty()) {
    m_status = kNoItemsMessage;
  } else {
    const GroupEdit edit = GroupItems(
        m_folder,
        {.name = m_name, .items = Items(m_items), .wins = m_wins, .ifUnknown = ifUnknown});
    // An edit that was done can still carry a message, and that is shown in place of the saved
    // text.
    m_status = !edit.done || !edit.message.empty() ? edit.message : SavedMessage(m_name);
  }
  UpdateData(false);
}

void CGroupsDlg::OnUngroup() {
  UpdateData(true);
  const GroupEdit edit = UngroupItems(m_folder, Items(m_items));
  m_status = edit.done ? kUngroupedMessage : edit.message;
  UpdateData(false);
}

}  // namespace kestrim
