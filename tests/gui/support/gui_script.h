#pragma once
// Running a dialog as a real wx window from a GUI test. The test builds its dialog (any
// CDialog: a program's window or a test dialog), then plays a script against it:
//
//   const int result = kestrim::testing::RunScripted(dialog, {
//       [](GuiDriver& gui) { EXPECT_TRUE(gui.Type(1010, "123")); },
//       [](GuiDriver& gui) { gui.Screenshot("bid_entry_typed"); },
//       [](GuiDriver& gui) { gui.Key("Escape"); },
//   });
//
// The first step runs once the window is on the screen and its loop has gone idle once (so a
// box that the first idle pass opens is open by then), or once a box opened before the window
// came up. Each further step runs from the event loop once the previous one has returned and
// the loop has run a little (a one-shot timer between steps; its tick counts as a window
// message, so it sets the idle count back to 0). A step may leave a nested loop running, e.g.
// ClickLater on a button that opens a message box: the next step then runs inside the box's
// loop and can answer it. A step itself must not block in a nested loop: WaitFor and Pump run
// the event loop, and an event that opens a box or a menu there (a key sent by the step before,
// a timer, an idle pass) holds the step until that loop ends, which may be never. So a step that
// waits for a box, a menu or an inner dialog to open is written When(ready, step): the runner
// checks `ready` at each tick, from whichever loop runs then, and runs the step once it holds.
// A dialog still open 10 seconds after the last step fails the test and is ended.

#include <wx/image.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/dialog/cdialog.h"
#include "platform/wx/wx_backend.h"
#include "platform/wx/wx_dialog_window.h"
#include "platform/wx/wx_message_box.h"

namespace kestrim::testing {

// The wx backend of this test process, set up by the GUI test main.
ui::WxBackend& GuiBackend();
void SetGuiBackend(ui::WxBackend* backend);

// Result of a dialog that the script runner had to end.
inline constexpr int kScriptTimedOut = -77;

class GuiDriver {
 public:
  explicit GuiDriver(ui::WxBackend& backend) : m_backend(backend) {}

  ui::WxBackend& Backend() { return m_backend; }
  // The innermost open dialog window; the test fails when there is none.
  ui::WxDialogWindow& Window();
  wxWindow& Control(int controlId);
  std::string Text(int controlId);

  // Runs the event loop until `condition` holds or `timeout` passes; returns the condition.
  bool WaitFor(const std::function<bool()>& condition,
               std::chrono::milliseconds timeout = std::chrono::seconds(5));
  // Runs the event loop for `duration`.
  void Pump(std::chrono::milliseconds duration);

  // Gives the window the X input focus and the control the keyboard focus.
  bool Focus(int controlId);
  // Real key events through the X server (xdotool): focuses the control and the window, then
  // types `text`. Returns whether the tool ran.
  bool Type(int controlId, const std::string& text);
  // Presses keys in xdotool's names, one after the other ("Escape", "shift+F10", "Down Return")
  // on the window
  // that has the input: the open message box, or else the innermost dialog.
  bool Key(const std::string& keys);
  // Clicks a push button from the event loop after this step returns, so a handler that opens
  // a modal box does not block the step.
  void ClickLater(int controlId);

  // The open message box, or null; answering it as the user would with OK or Cancel.
  ui::WxMessageBox* MessageBox() { return m_backend.OpenMessageBox(); }
  bool AnswerMessageBox(int answer) { return m_backend.AnswerMessageBox(answer); }

  // Captures the innermost dialog's window as it is on the screen, saves it as
  // <build>/tests/gui/screenshots/<name>.png and returns the image (invalid on failure).
  wxImage Screenshot(const std::string& name);

 private:
  ui::WxBackend& m_backend;
};

// One step of a script: `run`, once `ready` holds (at once when it is empty). A plain callable
// converts to a step that runs at once.
struct GuiStep {
  template <typename Run>
  requires(std::is_invocable_v<Run&, GuiDriver&> && !std::is_same_v<std::decay_t<Run>, GuiStep>)
      GuiStep(Run step)  // implicit: scripts list plain lambdas
      : run(std::move(step)) {}
  GuiStep(std::function<bool(GuiDriver&)> readyWhen, std::function<void(GuiDriver&)> step)
      : ready(std::move(readyWhen)), run(std::move(step)) {}

  std::function<bool(GuiDriver&)> ready;
  std::function<void(GuiDriver&)> run;
};

// A step that waits without blocking: it runs once `ready` holds; a step whose condition does
// not hold within 5 seconds fails the test and ends the dialog.
inline GuiStep When(std::function<bool(GuiDriver&)> ready, std::function<void(GuiDriver&)> run) {
  return GuiStep(std::move(ready), std::move(run));
}

// Runs `dialog` modally on the test's wx backend and plays `steps`; returns the modal result.
// The first step waits for the window (or a message box opened before it) to be on the screen.
int RunScripted(ui::CDialog& dialog, std::vector<GuiStep> steps);

// Where screenshots are saved.
std::filesystem::path ScreenshotDir();

}  // namespace kestrim::testing
