#pragma once
// The program icon, the same for every program of the suite: the theme's PNG sizes of
// com.example.kestrim, looked for in the installed icon theme (KESTRIM_ICON_THEME_DIR) and then
// beside the executable (KESTRIM_ICON_THEME_DIR_FROM_BIN: an unpacked package, the build tree).
// Where none is found, a white "K" on a dark red square is drawn at the sizes window managers
// ask for. When a window is minimised the window manager draws the icon.

#include <wx/iconbndl.h>

namespace kestrim::ui {

wxIconBundle ProgramIcons();

}  // namespace kestrim::ui
