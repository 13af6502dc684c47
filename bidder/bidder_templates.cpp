/*
 * Lays out the bidder's window as a list of control templates in dialog units, with fixed
 * positions and one width that follows the item number's length. Two helpers build the plain
 * labels and the read-only fields, and BidderTemplate adds them in order, together with the
 * buttons, banner, status line and notice. The ids come from the header, where the dialog's data
 * exchange finds the same ones.
 */
#include "bidder_templates.h"

namespace kestrim::bidder {

using ui::ControlKind;
using ui::ControlTemplate;

namespace {

// Labels made here share kNoId, so none can be reached by id later; a text that must be addressed
// needs an id of its own, as the notice has.
ControlTemplate Static(const char* text, int x, int y, int width, int height) {
  return {.id = ui::kNoId,
          .kind = ControlKind::Static,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = height};
}

// Every edit of the bidder only shows: read-only, no border.
ControlTemplate ShowEdit(int id, int x, int y, int width, unsigned extra = 0) {
  return {.id = id,
          .kind = ControlKind::Edit,
          .x = x,
          .y = y,
          .width = width,
          .height = 14,
          .style = ui::kReadOnly | ui::kAutoHScroll | extra};
}

}  // namespace

// With 12 digits the item field is 48 + 5 * 2 = 58 units wide and ends at x 74, just before the
// description at 76. With 13 it would be 63 wide, end at 79 and cover the description's start. The
// cast to int comes before the subtraction, since an unsigned count below 10 would wrap around.
ui::DialogTemplate BidderTemplate(std::size_t itemDigits) {
  // Ten digits fill 48 dialog units; each more takes 5, up to the description's column.
  const int itemWidth = 48 + 5 * (static_cast<int>(itemDigits) - 10);
  ui::DialogTemplate t;
  t.id = 102;
  t.width = 365;
  t.height = 254;
  t.caption = "";
  t.minMaxBoxes = true;
  t.taskBar = true;

  // The rows are not evenly spaced, and the description and maximum bid sit one unit lower than
  // the item number in the fourth row and two in the fifth. Hence two tables instead of a formula.
  constexpr int kItemY[5] = {55, 80, 105, 128, 154};
  constexpr int kOtherY[5] = {55, 80, 105, 129, 156};
  t.controls.push_back(Static("ITEM NUMBER", 16, 45, 52, 8));
  t.controls.push_back(Static("DESCRIPTION ", 130, 47, 52, 8));
  t.controls.push_back(Static("MAXIMUM BID AMOUNT", 282, 47, 83, 8));
  for (int row = 0; row < 5; ++row) {
    // The ids are looked up by row because they are not consecutive: the item number ids run 1012,
    // 1024, 1013.
    t.controls.push_back(ShowEdit(kIdItemNumber[row], 16, kItemY[row], itemWidth));
    t.controls.push_back(ShowEdit(kIdDescription[row], 76, kOtherY[row], 163));
    t.controls.push_back(ShowEdit(kIdMaxBid[row], 257, kOtherY[row], 67, ui::kRightAlign));
  }
  t.controls.push_back(Static("TIME REMAINING", 135, 175, 61, 8));
  // These headings end at y 194 (186 + 8), exactly where the countdown fields begin.
  t.controls.push_back(Static("ITEM", 16, 186, 25, 8));
  t.controls.push_back(Static("DAYS", 99, 186, 20, 8));
  t.controls.push_back(Static("HOURS", 147, 186, 27, 8));
  t.controls.push_back(Static("MINUTES", 193, 186, 34, 8));
  t.controls.push_back(Static("SECONDS", 254, 186, 36, 8));
  t.controls.push_back(ShowEdit(kIdCurrentItem, 16, 194, itemWidth));
  t.controls.push_back(ShowEdit(kIdDays, 98, 194, 40));
  t.controls.push_back(ShowEdit(kIdHours, 147, 194, 33));
  t.controls.push_back(ShowEdit(kIdMinutes, 193, 194, 43));
  t.controls.push_back(ShowEdit(kIdSeconds, 253, 194, 22));
  t.controls.push_back({.id = kIdMenu,
                        .kind = ControlKind::PushButton,
                        .text = "MENU",
                        .x = 275,
                        .y = 7,
                        .width = 90,
                        .height = 14,
                        .style = ui::kTabStop});
  t.controls.push_back({.id = kIdBidEntry,
                        .kind = ControlKind::PushButton,
                        .text = "BID ENTRY",
                        .x = 275,
                        .y = 26,
                        .width = 90,
                        .height = 14,
                        .style = ui::kTabStop});
  t.controls.push_back({.id = kIdTitleBanner,
                        .kind = ControlKind::RichEdit,
                        .x = 130,
                        .y = 7,
                        .width = 70,
                        .height = 21,
                        .style = ui::kReadOnly | ui::kAutoHScroll});
  // The room runs from y 211 to 239, between the countdown fields, which end at 208, and the
  // notice and group field at 240. Moving any of these means checking the others.
  t.controls.push_back({.id = kIdStatusLine,
                        .kind = ControlKind::RichEdit,
                        .x = 16,
                        .y = 215,
                        .width = 264,
                        .height = 14,
                        .style = ui::kReadOnly | ui::kAutoHScroll,
                        // Two lines across the window, between the countdown and the notice.
                        .room = {.x = 16, .y = 211, .width = 341, .height = 28}});
  t.controls.push_back({.id = kIdNotice,
                        .kind = ControlKind::Static,
                        .text = "Leave this window open until your auctions end.",
                        .x = 188,
                        .y = 240,
                        .width = 174,
                        .height = 8});
  // Ends at x 184 (16 + 168), four units before the notice on the same line.
  t.controls.push_back(ShowEdit(kIdGroup, 16, 240, 168));
  return t;
}

ui::DialogTemplate BidderAboutTemplate() {
  return ui::AboutBoxTemplate("ABOUT KESTRIM", "BIDDER Version 2.1",
                              "Places each bid in the last seconds.");
}

}  // namespace kestrim::bidder
