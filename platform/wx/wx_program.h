#pragma once
// Entry of every executable: starts wxWidgets without handing it the program's control flow,
// gives `body` the wx window backend (its application name set), and returns body's exit
// status. wxWidgets' own status for "start-up returned false" (255) never leaks out. Without a
// display it prints a clear message and returns 1.

#include <functional>

#include "platform/dialog/window_backend.h"
#include "platform/process_launcher.h"

namespace kestrim::ui {

int RunWxProgram(int argc, char** argv, Program program,
                 const std::function<int(WindowBackend& backend)>& body);

}  // namespace kestrim::ui
