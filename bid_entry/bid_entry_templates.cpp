/*
 * Builds the program's dialogs as data: each function fills a fresh ui::DialogTemplate and returns
 * it by value, so calls share no state. Controls go into the template's list in creation order,
 * which is also the tab order, so moving a push_back changes the way Tab travels. The main window
 * takes its heights from one row table and its ids from the header's arrays under the same row
 * index, while the groups box works downwards with a running y. Options change the main window in
 * two places: the width of the item boxes and the protocol line.
 */
#include "bid_entry_templates.h"

namespace kestrim::bid_entry {

using ui::ControlKind;
using ui::ControlTemplate;

namespace {
// Top edges of the five rows, shared by the item, maximum bid and description boxes so that a row
// stays level. The table's size also bounds both row loops, so it must match the length of the id
// arrays.
constexpr std::array<int, 5> kRowY = {43, 74, 108, 143, 177};
constexpr int kEditHeight = 14;
// Ten digits with the entry's margins take all of 44 units, leaving the caret no pixel; four
// more give it room without reaching the next column.
constexpr int kItemWidthBeyondTenDigits = 4;
// Each digit past ten widens the item boxes by this much, padding included.
constexpr int kWidthPerExtraDigit = 5;
}  // namespace

ui::DialogTemplate MainTemplate(const MainTemplateOptions& options) {
  ui::DialogTemplate t;
  t.id = kMainTemplateId;
  t.width = 496;
  t.height = 262;
  t.caption = "";
  t.centered = true;
  t.taskBar = true;
  t.minMaxBoxes = true;
  t.systemMenu = true;

  constexpr unsigned kItemStyle = ui::kBorder | ui::kTabStop | ui::kAutoHScroll | ui::kDigitsOnly;
  constexpr unsigned kMaxBidStyle = ui::kBorder | ui::kTabStop | ui::kAutoHScroll;
  constexpr unsigned kDescriptionStyle = ui::kReadOnly | ui::kTabStop | ui::kAutoHScroll;

  // The comparison comes before the subtraction because itemDigits is unsigned: 8 - 10 would wrap
  // to a huge number. Twelve digits give 2 * 5 = 10 more units, ten or fewer give none.
  const int extraItemWidth =
      options.itemDigits > 10 ? static_cast<int>(options.itemDigits - 10) * kWidthPerExtraDigit : 0;

  auto& c = t.controls;
  c.push_back({.kind = ControlKind::Static,
               .text = "BID ITEM NUMBER",
               .x = 7,
               .y = 25,
               .width = 66,
               .height = 8});
  c.push_back({.kind = ControlKind::Static,
               .text = "MAXIMUM BID AMOUNT",
               .x = 128,
               .y = 26,
               .width = 83,
               .height = 8});
  c.push_back({.kind = ControlKind::Static,
               .text = "HOW MANY SECONDS BEFORE SUBMITTING BID",
               .x = 7,
               .y = 204,
               .width = 170,
               .height = 8});
  // Item number and maximum bid are added in turn, so Tab crosses a row before it goes down to the
  // next.
  for (std::size_t row = 0; row < kRowY.size(); ++row) {
    // The fourth row's box is one unit wider than the others. With 12 digits it is 45 + 4 + 10 =
    // 59 units and ends at x 66, still far from the maximum bid column at 142.
    c.push_back({.id = kItemNumberIds[row],
                 .kind = ControlKind::Edit,
                 .x = 7,
                 .y = kRowY[row],
                 .width = (row == 3 ? 45 : 44) + kItemWidthBeyondTenDigits + extraItemWidth,
                 .height = kEditHeight,
                 .style = kItemStyle});
    c.push_back({.id = kMaxBidIds[row],
                 .kind = ControlKind::Edit,
                 .x = 142,
                 .y = kRowY[row],
                 .width = 55,
                 .height = kEditHeight,
                 .style = kMaxBidStyle});
  }
  // Stands between the two row loops so that Tab reaches it after the fifth maximum bid and before
  // the descriptions.
  c.push_back({.id = kLeadTimeId,
               .kind = ControlKind::Edit,
               .x = 186,
               .y = 202,
               .width = 23,
               .height = kEditHeight,
               .style = ui::kBorder | ui::kTabStop | ui::kDigitsOnly});
  // A second pass over the same rows keeps the read-only descriptions out of the way while the
  // user tabs through the fields to be typed.
  for (std::size_t row = 0; row < kRowY.size(); ++row) {
    c.push_back({.id = kDescriptionIds[row],
                 .kind = ControlKind::Edit,
                 .x = 212,
                 .y = kRowY[row],
                 .width = 167,
                 .height = kEditHeight,
                 .style = kDescriptionStyle});
  }
  // UPDATE BID INFORMATION first: it is the one drawn as the window's default button.
  c.push_back({.id = kUpdateId,
               .kind = ControlKind::PushButton,
               .text = "UPDATE BID INFORMATION",
               .x = 387,
               .y = 26,
               .width = 105,
               .height = 14,
               .style = ui::kDefaultButton});
  // The one button here with kTabStop, and so the last stop of the tab order.
  c.push_back({.id = kBidderId,
               .kind = ControlKind::PushButton,
               .text = "BIDDER",
               .x = 387,
               .y = 58,
               .width = 105,
               .height = 14,
               .style = ui::kDefaultButton | ui::kTabStop});
  c.push_back({.id = kMenuId,
               .kind = ControlKind::PushButton,
               .text = "MENU",
               .x = 387,
               .y = 88,
               .width = 104,
               .height = 14,
               .style = ui::kDefaultButton});
  c.push_back({.id = kTitleBannerId,
               .kind = ControlKind::RichEdit,
               .x = 198,
               .y = 1,
               .width = 100,
               .height = 18,
               .style = ui::kReadOnly | ui::kAutoHScroll});
  // The room spans y 217 to 246: it starts just under the lead time box, which ends at 216, and
  // stops just above the notice at 247. Moving either neighbour means working out the room again.
  c.push_back({.id = kStatusLineId,
               .kind = ControlKind::RichEdit,
               .x = 7,
               .y = 226,
               .width = 354,
               .height = 14,
               .style = ui::kAutoHScroll,
               // Two lines across the window, between the lead time and the notice.
               .room = {.x = 7, .y = 217, .width = 482, .height = 29}});
  c.push_back({.id = kNoticeId,
               .kind = ControlKind::Static,
               .text = "New items are checked on eBay when you update.",
               .x = 317,
               .y = 247,
               .width = 174,
               .height = 8});
  // Without a text the control is left out altogether, so kProtocolLineId exists in the window
  // only when a line was given. Its 300 units end at x 307, ten short of the notice.
  if (!options.protocolLine.empty()) {
    c.push_back({.id = kProtocolLineId,
                 .kind = ControlKind::Static,
                 .text = options.protocolLine,
                 .x = 7,
                 .y = 247,
                 .width = 300,
                 .height = 8});
  }
  c.push_back({.id = kGroupsId,
               .kind = ControlKind::PushButton,
               .text = "GROUPS...",
               .x = 387,
               .y = 118,
               .width = 104,
               .height = 14});
  return t;
}

// The four fields stand at y 7, 26, 45 and 64, which leaves y at 83 for the buttons and 103 for
// the status line. That line's room ends at 131, inside the height of 138. A fifth field would
// push all of this down by 19 units, so the height would have to grow with it.
ui::DialogTemplate GroupsTemplate() {
  ui::DialogTemplate t;
  t.id = kGroupsTemplateId;
  t.width = 440;
  t.height = 138;
  t.caption = "BID GROUPS";
  t.centered = true;
  t.taskBar = false;
  t.systemMenu = true;
  constexpr unsigned kFieldStyle = ui::kBorder | ui::kTabStop | ui::kAutoHScroll;
  // What differs from field to field; position, height and the common style are set in the loop
  // below.
  struct Field {
    const char* label;
    int id;
    int width;
    unsigned extraStyle;
  };
  // The order here is the order down the box and of the tab stops. The item numbers' box ends at
  // 160 + 273 = 433, level with the status line's right edge. kDigitsOnly still lets 0 and 6 to 9
  // through, so the range 1 to 5 has to be checked on the typed text (IsGroupWins).
  const Field fields[] = {
      {"GROUP NAME", kGroupNameId, 140, 0},
      {"ITEM NUMBERS", kGroupItemsId, 273, 0},
      {"HOW MANY TO WIN (1-5)", kGroupWinsId, 16, ui::kDigitsOnly},
      {"IF A RESULT IS NOT KNOWN: BID OR SKIP", kGroupIfUnknownId, 30, 0},
  };
  auto& c = t.controls;
  int y = 7;
  // The label sits two units lower than its box, to line up with the text inside the border, and
  // ends at x 157, just before the box at 160.
  for (const Field& field : fields) {
    c.push_back({.kind = ControlKind::Static,
                 .text = field.label,
                 .x = 7,
                 .y = y + 2,
                 .width = 150,
                 .height = 8});
    c.push_back({.id = field.id,
                 .kind = ControlKind::Edit,
                 .x = 160,
                 .y = y,
                 .width = field.width,
                 .height = kEditHeight,
                 .style = kFieldStyle | field.extraStyle});
    y += 19;
  }
  // This and the next two buttons share the y the loop ended with. They are 70 units wide and 8
  // apart, at x 7, 85 and 163.
  c.push_back({.id = ui::kIdOk,
               .kind = ControlKind::PushButton,
               .text = "GROUP",
               .x = 7,
               .y = y,
               .width = 70,
               .height = 14,
               .style = ui::kDefaultButton | ui::kTabStop});
  c.push_back({.id = kUngroupId,
               .kind = ControlKind::PushButton,
               .text = "UNGROUP",
               .x = 85,
               .y = y,
               .width = 70,
               .height = 14,
               .style = ui::kTabStop});
  c.push_back({.id = ui::kIdCancel,
               .kind = ControlKind::PushButton,
               .text = "CLOSE",
               .x = 163,
               .y = y,
               .width = 70,
               .height = 14,
               .style = ui::kTabStop});
  c.push_back({.id = kGroupStatusId,
               .kind = ControlKind::RichEdit,
               .x = 7,
               .y = y + 20,
               .width = 426,
               .height = 14,
               .style = ui::kReadOnly | ui::kAutoHScroll,
               // Two lines, to the box's foot.
               .room = {.x = 7, .y = y + 20, .width = 426, .height = 28}});
  return t;
}

// The shared builder makes the layout; the caption, the version line and the sentence are this
// program's own.
ui::DialogTemplate AboutTemplate() {
  return ui::AboutBoxTemplate("About KESTRIM BID ENTRY", "KESTRIM BID ENTRY Version 2.1",
                              "Bids in the last seconds of an auction.");
}

}  // namespace kestrim::bid_entry
