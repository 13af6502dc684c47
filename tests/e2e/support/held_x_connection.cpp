/*
 * Opens the display, retrying until the deadline, and closes it on destruction.
 */
#include "held_x_connection.h"

#include <X11/Xlib.h>

#include <thread>

namespace kestrim::e2e {

HeldXConnection::HeldXConnection(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Tries before checking the clock, so a zero timeout still gets one attempt.
  while ((m_display = XOpenDisplay(nullptr)) == nullptr &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

HeldXConnection::~HeldXConnection() {
  if (m_display != nullptr) XCloseDisplay(m_display);
}

}  // namespace kestrim::e2e
