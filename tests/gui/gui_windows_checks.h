#pragma once
// Checks shared by the GUI tests of the four programs' main windows: the layout against the
// window's template, and the look of the banner and of the status line in a screenshot.

#include <wx/image.h>

#include <string>

#include "gui_script.h"
#include "platform/dialog/dialog_template.h"

namespace kestrim::testing {

// Every control of `dialogTemplate` sits at its dialog-unit rectangle converted to pixels with
// the window's base units (static texts found by their text), the client area has the
// template's size, no two controls overlap and every control lies inside the client area.
void ExpectTemplateLayout(GuiDriver& gui, const ui::DialogTemplate& dialogTemplate);

// Every static text and push button label of the template is narrower than its control, so
// no label is cut.
void ExpectLabelsFit(GuiDriver& gui, const ui::DialogTemplate& dialogTemplate);

// The banner control shows `text` in dark capitals on grey, taller than the dialog font's.
void ExpectBanner(GuiDriver& gui, const wxImage& shot, int bannerId, const std::string& text);

// The status line control shows `text` (whole, not cut) in red on grey, in strokes as heavy
// as the bold face of its font draws them and heavier than the regular face's.
void ExpectBoldRedStatus(GuiDriver& gui, const wxImage& shot, int statusId,
                         const std::string& text);

// The text of the edit `controlId` is drawn whole in dark ink: not scrolled, not clipped.
void ExpectTextShownWhole(GuiDriver& gui, const wxImage& shot, int controlId);

// Moves the mouse pointer to the screen's corner, off every window, so that no control is
// drawn in its hover look in a screenshot.
void ParkPointer();

// The dialog background around the controls is grey 170, 170, 170.
void ExpectGreyBackground(const wxImage& shot);

}  // namespace kestrim::testing
