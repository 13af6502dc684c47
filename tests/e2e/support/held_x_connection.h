#pragma once
// A connection to the X server held by the test process itself, for as long as the object
// lives. The X server resets itself whenever its last client leaves (Xvfb does unless started
// with -noreset), and a program that connects during the reset cannot open the display; the
// tests' programs and tools come and go, so holding one connection keeps the server from
// resetting under them.

#include <chrono>

// Xlib's own name for Display, declared so that this header needs no <X11/Xlib.h>.
struct _XDisplay;  // NOLINT(bugprone-reserved-identifier)

namespace kestrim::e2e {

class HeldXConnection {
 public:
  // Connects to $DISPLAY, trying again for up to `timeout`: a server still resetting after the
  // previous test binary left refuses connections for a moment.
  explicit HeldXConnection(std::chrono::milliseconds timeout);
  ~HeldXConnection();
  HeldXConnection(const HeldXConnection&) = delete;
  HeldXConnection& operator=(const HeldXConnection&) = delete;

  bool IsOpen() const { return m_display != nullptr; }

 private:
  _XDisplay* m_display = nullptr;
};

}  // namespace kestrim::e2e
