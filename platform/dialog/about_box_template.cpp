/*
 * Builds the About box shared by the suite's programs from a caption and one or two lines of text,
 * as data for a dialog to run.
 */
#include "dialog_template.h"

namespace kestrim::ui {

DialogTemplate AboutBoxTemplate(const std::string& caption, const std::string& firstLine,
                                const std::string& secondLine) {
  DialogTemplate t;
  t.id = 100;
  t.width = 235;
  t.height = 55;
  t.caption = caption;
  // Must be cleared here, since a template is listed in the task bar by default.
  t.taskBar = false;
  t.controls.push_back({.id = kNoId,
                        .kind = ControlKind::Static,
                        .text = firstLine,
                        .x = 40,
                        .y = 10,
                        .width = 119,
                        .height = 8});
  // An empty second line adds no control; the box keeps its height either way.
  if (!secondLine.empty()) {
    t.controls.push_back({.id = kNoId,
                          .kind = ControlKind::Static,
                          .text = secondLine,
                          .x = 40,
                          .y = 25,
                          .width = 119,
                          .height = 8});
  }
  // With the id kIdOk, a click goes to the dialog's OnOK unless a handler is bound to that id, and
  // Enter does the same with or without the focus on the button. Its right edge, 178 + 50 = 228,
  // leaves 7 of the 235 units.
  t.controls.push_back({.id = kIdOk,
                        .kind = ControlKind::PushButton,
                        .text = "OK",
                        .x = 178,
                        .y = 7,
                        .width = 50,
                        .height = 14,
                        .style = kTabStop | kDefaultButton});
  return t;
}

}  // namespace kestrim::ui
