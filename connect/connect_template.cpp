/*
 * Builds the fixed layout of the connect window as data. Three small helpers fill in what labels,
 * buttons and text fields share; ConnectTemplate lists the controls and spells out the read-only
 * displays that need another height or a rich edit. CConnectDlg exchanges text and binds its
 * buttons through the ids given here.
 */
#include "connect_template.h"

namespace kestrim::connect {

using ui::ControlKind;

namespace {

constexpr unsigned kField = ui::kBorder | ui::kAutoHScroll | ui::kTabStop;

// Labels share kNoId, so the dialog cannot address one by id. A field's label sits 10 units above
// it, which leaves 2 free under the 8-unit text.
ui::ControlTemplate Label(const char* text, int x, int y, int width) {
  return {.id = ui::kNoId,
          .kind = ControlKind::Static,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = 8};
}

ui::ControlTemplate Button(int id, const char* text, int x, int y, int width) {
  return {.id = id,
          .kind = ControlKind::PushButton,
          .text = text,
          .x = x,
          .y = y,
          .width = width,
          .height = 14,
          .style = ui::kTabStop};
}

// A style passed in replaces kField instead of adding to it, so callers pass kField | extra to
// keep the border, the scrolling and the tab stop.
ui::ControlTemplate Field(int id, int x, int y, int width, unsigned style = kField) {
  return {.id = id,
          .kind = ControlKind::Edit,
          .x = x,
          .y = y,
          .width = width,
          .height = 14,
          .style = style};
}

}  // namespace

// The keyset fields start at 15, 175 and 335, each 150 wide: the gaps are 10 and the last field
// ends at 485, which repeats the left margin of 15 in a width of 500. At the bottom, FINISH
// CONNECTING ends at 180 + 14 = 194 and the status line's room runs from 195 to 220, inside the
// height of 222. Moving one of these means checking its neighbours.
ui::DialogTemplate ConnectTemplate() {
  ui::DialogTemplate t;
  t.id = 110;
  t.width = 500;
  t.height = 222;
  t.caption = "";
  t.taskBar = true;
  t.systemMenu = true;
  // Creation order is tab order: the keyset, the environment, the consent page, the address
  // pasted back, finish.
  t.controls = {
      Field(kIdClientId, 15, 66, 150),
      Field(kIdClientSecret, 175, 66, 150, kField | ui::kPassword),
      Field(kIdRuName, 335, 66, 150),
      Button(kIdProduction, "PRODUCTION", 15, 96, 70),
      Button(kIdSandbox, "SANDBOX", 90, 96, 70),
      Button(kIdOpenConsentPage, "OPEN EBAY CONSENT PAGE", 335, 96, 150),
      // Read-only, yet a tab stop: the address can be selected and copied.
      Field(kIdConsentAddress, 15, 128, 470, kField | ui::kReadOnly),
      Field(kIdPastedAddress, 15, 160, 470),
      Button(kIdFinish, "FINISH CONNECTING", 335, 180, 150),
      Label("EBAY CLIENT ID", 15, 56, 150),
      Label("CLIENT SECRET", 175, 56, 150),
      Label("RUNAME", 335, 56, 150),
      Label("ENVIRONMENT:", 15, 84, 55),
      {.id = kIdEnvironment,
       .kind = ControlKind::Edit,
       .x = 72,
       .y = 85,
       .width = 88,
       .height = 10,
       .style = ui::kReadOnly},
      Label("CONSENT PAGE ADDRESS - COPY IT INTO YOUR BROWSER IF NONE OPENED", 15, 118, 470),
      Label("THE ADDRESS YOUR BROWSER SHOWS AFTER YOU AGREED - PASTE IT HERE", 15, 150, 470),
      {.id = kIdTitleBanner,
       .kind = ControlKind::RichEdit,
       .x = 130,
       .y = 6,
       .width = 240,
       .height = 25,
       .style = ui::kReadOnly},
      {.id = kIdProtocol,
       .kind = ControlKind::Edit,
       .x = 15,
       .y = 37,
       .width = 470,
       .height = 11,
       .style = ui::kReadOnly},
      {.id = kIdStatusLine,
       .kind = ControlKind::RichEdit,
       .x = 15,
       .y = 202,
       .width = 470,
       .height = 14,
       .style = ui::kReadOnly,
       // Two lines between FINISH CONNECTING and the window's bottom edge.
       .room = {.x = 15, .y = 195, .width = 470, .height = 25}},
  };
  return t;
}

}  // namespace kestrim::connect
