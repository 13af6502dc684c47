#pragma once
// The desktop's screen saver switch on X11: the X server's own screen saver. Off sets its
// timeout to 0 (never blank); on gives the server back its default timeout. Without an X
// display (another windowing system, or none) the switch does nothing.

namespace kestrim::ui {

// Returns whether an X display took the setting.
bool SetX11ScreenSaverActive(bool active);

// The X server's screen saver timeout in seconds (0: switched off), or -1 without a display.
int X11ScreenSaverTimeout();

}  // namespace kestrim::ui
