#include "screen_saver_x11.h"

#include <X11/Xlib.h>

#include <memory>

namespace kestrim::ui {

namespace {
struct DisplayCloser {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using DisplayPtr = std::unique_ptr<Display, DisplayCloser>;

// A connection of its own: the setting is the server's, so it outlives the connection.
DisplayPtr OpenDisplay() { return DisplayPtr(XOpenDisplay(nullptr)); }
}  // namespace

bool SetX11ScreenSaverActive(bool active) {
  DisplayPtr display = OpenDisplay();
  if (!display) return false;
  int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
  XGetScreenSaver(display.get(), &timeout, &interval, &preferBlanking, &allowExposures);
  if (active) {
    // -1 restores the server's defaults, as `xset s default` does.
    XSetScreenSaver(display.get(), -1, -1, DefaultBlanking, DefaultExposures);
  } else {
    XSetScreenSaver(display.get(), 0, interval, preferBlanking, allowExposures);
    XResetScreenSaver(display.get());  // wakes a screen that is blanked right now
  }
  XFlush(display.get());
  return true;
}

int X11ScreenSaverTimeout() {
  DisplayPtr display = OpenDisplay();
  if (!display) return -1;
  int timeout = 0, interval = 0, preferBlanking = 0, allowExposures = 0;
  XGetScreenSaver(display.get(), &timeout, &interval, &preferBlanking, &allowExposures);
  return timeout;
}

}  // namespace kestrim::ui
