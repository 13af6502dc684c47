#pragma once
// The programs' windows on the X display, found and driven as a person would, through the X
// server: xdotool finds the windows, gives them the input focus and presses keys, and
// ImageMagick's import captures them.
//
//   const auto window = WaitForMainWindow(pid, 20s);         // the program's dialog
//   ASSERT_TRUE(PressKeys(*window, {"Tab", "Tab", "Return"}));
//   ASSERT_TRUE(Screenshot(*window, "menu.png"));
//
// The suite's dialogs have an empty caption (the launcher's is one blank); its message boxes
// carry the program's name, which is how the two are told apart. There is no window manager
// under Xvfb, so nobody else gives a window the input focus: every typing call focuses its
// window first and waits until the server has done so.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kestrim::e2e {

struct ToolRun {
  int status = -1;     // exit status; -1 when the tool could not run or was ended at the limit
  std::string output;  // standard output
};

// Runs a tool from an argument vector (no shell), ending it after `limit`.
ToolRun RunTool(const std::vector<std::string>& argv,
                std::chrono::milliseconds limit = std::chrono::seconds(20));
// Whether `name` is found on PATH.
bool HasTool(const std::string& name);

using WindowId = unsigned long;

// The mapped top-level windows that `pid` has, in the server's order.
std::vector<WindowId> VisibleWindows(pid_t pid);
// The window's title (WM_NAME), or nothing when the window is gone.
std::optional<std::string> WindowTitle(WindowId window);

// A visible window of `pid` with a blank caption: the program's own dialog.
std::optional<WindowId> WaitForMainWindow(pid_t pid, std::chrono::milliseconds timeout);
// A visible window of `pid` titled `title`: a message box of that program.
std::optional<WindowId> WaitForTitledWindow(pid_t pid, const std::string& title,
                                            std::chrono::milliseconds timeout);
// Waits up to `timeout` for `window` to leave the screen; returns whether it did.
bool WaitUntilGone(WindowId window, std::chrono::milliseconds timeout);

// Types `text` into the control that has the keyboard focus in `window`.
bool TypeText(WindowId window, const std::string& text);
// Presses keys by xdotool's names ("Tab", "Return", "ctrl+a") one after the other.
bool PressKeys(WindowId window, const std::vector<std::string>& keys);

// Saves the window as it is on the screen as a PNG file.
bool Screenshot(WindowId window, const std::filesystem::path& file);

}  // namespace kestrim::e2e
