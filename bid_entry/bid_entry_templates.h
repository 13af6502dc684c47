#pragma once
// The bid-entry program's two dialog templates as data, and the ids of their controls.

#include <array>
#include <string>

#include "platform/dialog/dialog_template.h"

namespace kestrim::bid_entry {

inline constexpr int kMainTemplateId = 102;
inline constexpr int kAboutTemplateId = 100;
inline constexpr int kProgramIconId = 142;

// Rows 1 to 5.
inline constexpr std::array<int, 5> kItemNumberIds = {1010, 1012, 1033, 1034, 1035};
inline constexpr std::array<int, 5> kMaxBidIds = {1013, 1014, 1015, 1016, 1017};
inline constexpr std::array<int, 5> kDescriptionIds = {1024, 1029, 1030, 1031, 1032};
inline constexpr int kLeadTimeId = 1037;
inline constexpr int kUpdateId = ui::kIdOk;  // UPDATE BID INFORMATION: Enter reaches it
inline constexpr int kBidderId = 1038;
inline constexpr int kMenuId = 3;
inline constexpr int kTitleBannerId = 1042;
inline constexpr int kStatusLineId = 1043;
inline constexpr int kNoticeId = 1002;
// REST folders only: which way bids go, under the status line.
inline constexpr int kProtocolLineId = 1044;
// GROUPS...: opens the bid groups' box (template 103). Created after every other control and
// no tab stop, so the window's controls and tab order are as they were.
inline constexpr int kGroupsId = 1045;

// Template 103, the bid groups' box: a group's name, its items, how many to win, what to do when
// an earlier result is not known; GROUP (Enter), UNGROUP, CLOSE (Escape) and a status line.
inline constexpr int kGroupsTemplateId = 103;
inline constexpr int kGroupNameId = 1101;
inline constexpr int kGroupItemsId = 1102;
inline constexpr int kGroupWinsId = 1103;
inline constexpr int kGroupIfUnknownId = 1104;
inline constexpr int kUngroupId = 1105;
inline constexpr int kGroupStatusId = 1106;

// Field limits, equal to the controls' input limits. The item numbers' is the bid list's item
// column: 10 digits in a classic folder, 12 in a REST one (ItemNumberLimit, entry_site_words.h).
inline constexpr std::size_t kMaxBidLimit = 9;
inline constexpr std::size_t kLeadTimeLimit = 2;
inline constexpr std::size_t kDescriptionLimit = 40;

// The system-menu entry that opens the About box.
inline constexpr const char* kAboutMenuText = "&About KESTRIM BID ENTRY...";
inline constexpr unsigned kAboutCommand = 16;

// Template 102: 496 x 262 dialog units, centred. The controls are created in the tab order:
// item number and maximum bid of rows 1 to 5, the lead time, the five descriptions, BIDDER.
// UPDATE BID INFORMATION, MENU, GROUPS... and the two rich edits are no tab stops.
// What a REST folder's window has besides (entry_site_words.h): item boxes wide enough to show 12
// digits whole, and the protocol line, in one more static text left of the notice.
struct MainTemplateOptions {
  std::size_t itemDigits = 10;
  std::string protocolLine;  // none when empty
};
ui::DialogTemplate MainTemplate(const MainTemplateOptions& options = {});
ui::DialogTemplate GroupsTemplate();
// Template 100: the About box.
ui::DialogTemplate AboutTemplate();

}  // namespace kestrim::bid_entry
