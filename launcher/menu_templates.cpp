#include "menu_templates.h"

namespace kestrim::launcher {

using ui::ControlKind;

namespace {
// All three buttons carry the default-button style; Enter presses whichever has the focus.
ui::ControlTemplate Button(int id, const char* text, int x, int y, int width) {
  return {.id = id,
          .kind = ControlKind::PushButton,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = 14,
          .style = ui::kDefaultButton | ui::kTabStop};
}
}  // namespace

ui::DialogTemplate MenuTemplate(const std::string& protocolLine) {
  ui::DialogTemplate t;
  t.id = 102;
  t.width = 320;
  t.height = 200;
  t.caption.assign(1, ' ');  // a title of one blank
  t.centered = true;
  t.taskBar = true;
  t.minMaxBoxes = true;
  t.systemMenu = true;
  // Creation order is tab order.
  t.controls = {
      Button(kIdBidder, "BIDDER", 110, 63, 99),
      Button(kIdBidEntry, "BID ENTRY", 109, 92, 101),
      Button(kIdPassword, "PASSWORD", 110, 125, 99),
      {.id = kIdTitleBanner,
       .kind = ControlKind::RichEdit,
       .x = 90,
       .y = 16,
       .width = 139,
       .height = 23,
       .style = ui::kReadOnly},
      {.id = kIdStatusLine,
       .kind = ControlKind::RichEdit,
       .x = 7,
       .y = 154,
       .width = 306,
       .height = 14,
       .style = ui::kReadOnly | ui::kTabStop,
       // Three lines between the PASSWORD button and the protocol line.
       .room = {.x = 7, .y = 141, .width = 306, .height = 34}},
  };
  if (!protocolLine.empty()) {
    t.controls.push_back({.id = kIdProtocolLine,
                          .kind = ControlKind::Static,
                          .text = protocolLine,
                          .x = 7,
                          .y = 176,
                          .width = 306,
                          .height = 8});
  }
  return t;
}

// Passes no second line, so the box holds one text and the OK button.
ui::DialogTemplate MenuAboutTemplate() {
  return ui::AboutBoxTemplate("About KESTRIM MENU", "KESTRIM VER 2.1");
}

}  // namespace kestrim::launcher
