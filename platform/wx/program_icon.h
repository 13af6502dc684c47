#pragma once
// The program icon: a white "K" on a dark red square, drawn at the sizes window managers ask
// for. Every program of the suite shows the same icon; when a window is minimised, the window
// manager draws it, which stands in for painting the icon into the minimised window.

#include <wx/iconbndl.h>

namespace kestrim::ui {

wxIconBundle ProgramIcons();

}  // namespace kestrim::ui
