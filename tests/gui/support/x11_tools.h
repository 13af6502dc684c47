#pragma once
// The X11 side of the GUI tests: the X window id of a wx top-level window and the desktop
// tools (xdotool, ImageMagick's import) that send real input and capture real pixels.

#include <wx/window.h>

#include <string>
#include <vector>

namespace kestrim::testing {

// The X window id of a shown top-level window, or 0 when it has none (not realised, or not on
// X11).
unsigned long XWindowId(const wxWindow& topLevel);

// Runs a tool from an argument vector (no shell) and waits for it; returns its exit status,
// or -1 when it could not be started. A non-empty `stderrFile` receives its error output.
int RunTool(const std::vector<std::string>& argv, const std::string& stderrFile = {});

}  // namespace kestrim::testing
