/*
 * Describes the window as plain data: a fixed list of controls, then one optional text at the end.
 * The ids set here are those the dialog binds its button handlers and text exchange to, so a
 * control dropped or renumbered here must change there too.
 */
#include "password_template.h"

namespace kestrim::credentials {

using ui::ControlKind;

// The status line's room is worked out from its neighbours and must follow when they move. The
// fields end at 114 + 14 = 128, so it starts at 131; the buttons end at 180 + 133 = 313, which is
// 17 + 296; its bottom is 131 + 48 = 179, just above the protocol line at 180.
ui::DialogTemplate PasswordTemplate(const std::string& protocolLine) {
  ui::DialogTemplate t;
  t.id = 102;
  t.width = 320;
  t.height = 200;
  t.caption = "";
  t.taskBar = true;
  t.systemMenu = true;
  // Creation order is tab order.
  t.controls = {
      {.id = kIdUserId,
       .kind = ControlKind::Edit,
       .x = 15,
       .y = 114,
       .width = 78,
       .height = 14,
       .style = ui::kBorder | ui::kAutoHScroll | ui::kTabStop},
      {.id = kIdPassword,
       .kind = ControlKind::Edit,
       .x = 162,
       .y = 114,
       .width = 65,
       .height = 14,
       .style = ui::kBorder | ui::kAutoHScroll | ui::kTabStop | ui::kPassword},
      {.id = kIdUpdatePassword,
       .kind = ControlKind::PushButton,
       .text = "UPDATE PASSWORD INFORMATION",
       .x = 180,
       .y = 41,
       .width = 133,
       .height = 14,
       .style = ui::kTabStop},
      {.id = ui::kNoId,
       .kind = ControlKind::Static,
       .text = "EBAY PASSWORD",
       .x = 162,
       .y = 100,
       .width = 64,
       .height = 8},
      {.id = ui::kNoId,
       .kind = ControlKind::Static,
       .text = "EBAY USERID",
       .x = 15,
       .y = 101,
       .width = 49,
       .height = 8},
      {.id = kIdMenu,
       .kind = ControlKind::PushButton,
       .text = "MENU",
       .x = 179,
       .y = 64,
       .width = 134,
       .height = 14,
       .style = ui::kTabStop},
      {.id = kIdTitleBanner,
       .kind = ControlKind::RichEdit,
       .x = 79,
       .y = 6,
       .width = 125,
       .height = 25,
       .style = ui::kReadOnly},
      {.id = kIdStatusLine,
       .kind = ControlKind::RichEdit,
       .x = 17,
       .y = 161,
       .width = 242,
       .height = 14,
       .style = ui::kReadOnly,
       // Up to the fields above, out to the buttons' right edge, down to the protocol line.
       .room = {.x = 17, .y = 131, .width = 296, .height = 48}},
  };
  if (!protocolLine.empty()) {
    // Added last and without kTabStop, so the tab order of the fields and buttons stays the same.
    // It ends at 180 + 8 = 188, inside the height of 200.
    t.controls.push_back({.id = kIdProtocolLine,
                          .kind = ControlKind::Static,
                          .text = protocolLine,
                          .x = 17,
                          .y = 180,
                          .width = 242,
                          .height = 8});
  }
  return t;
}

}  // namespace kestrim::credentials
