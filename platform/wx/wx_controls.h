#pragma once
// The wx control for each kind of template control, placed at its pixel rectangle:
//  - Static     -> wxStaticText that keeps its rectangle;
//  - Edit       -> single-line wxTextCtrl (read-only, border or none, right-aligned, password
//                  mask, digits only: other typed characters are refused);
//  - PushButton -> wxButton;
//  - RichEdit   -> single-line wxTextCtrl; its character format is set on the control itself,
//                  since a single-line wxGTK text control ignores a default text style.
//  An edit or rich edit with room (ControlTemplate::room) is a multi-line wxTextCtrl
//  that wraps its text and shows no scroll bar; the window sizes it (WxDialogWindow).
// Controls that are no tab stops are left out of keyboard navigation.

#include <wx/window.h>

#include "platform/dialog/dialog_template.h"
#include "platform/wx/dialog_units.h"

namespace kestrim::ui {

wxWindow* CreateControl(wxWindow* parent, const ControlTemplate& control, PixelRect rect);

// Whether the control is an edit or rich edit with room, which wraps its text.
bool WrapsInRoom(const ControlTemplate& control);

}  // namespace kestrim::ui
