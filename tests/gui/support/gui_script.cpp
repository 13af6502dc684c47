/*
 * Plays a test's steps against a modal dialog from inside that dialog's own event loop.
 * RunScripted creates a runner and then blocks in DoModal; the runner's timer ticks in that loop,
 * and a tick waits, runs one step or ends a dialog that hangs. Steps act through GuiDriver, which
 * sends keys and captures pixels with outside tools and keeps the loop running while it waits for
 * their effect. Runner and driver ask the shared backend for the current dialog each time, so a
 * script can follow nested dialogs and boxes. SetGuiBackend has to be called first.
 */
#include "gui_script.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/timer.h>

#include <cstdio>
#include <sstream>
#include <thread>

#include "x11_tools.h"

namespace kestrim::testing {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kStepGap = std::chrono::milliseconds(30);
constexpr auto kFirstWindowTimeout = std::chrono::seconds(10);
constexpr auto kOpenAfterLastStep = std::chrono::seconds(10);
constexpr auto kReadyTimeout = std::chrono::seconds(5);

// The form in which the X tools are given a window id: 255 becomes "0xff".
std::string Hex(unsigned long id) {
  std::ostringstream out;
  out << "0x" << std::hex << id;
  return out.str();
}

// The window that takes keyboard input now: the open box, or else the innermost dialog.
wxWindow* InputWindow(ui::WxBackend& backend) {
  if (ui::WxMessageBox* box = backend.OpenMessageBox()) return box;
  if (ui::WxDialogWindow* window = backend.Current()) return &window->Frame();
  return nullptr;
}

// Gives `window` the X input focus; without a window manager nobody else does.
bool FocusX11Window(GuiDriver& gui, const wxWindow& window) {
  if (!gui.WaitFor([&] { return window.IsShownOnScreen() && XWindowId(window) != 0; })) {
    return false;
  }
  // RunTool blocks this thread until the tool exits, so the loop gets a turn first to handle what
  // is pending for the window.
  gui.Pump(std::chrono::milliseconds(50));
  return RunTool({"xdotool", "windowfocus", "--sync", Hex(XWindowId(window))}) == 0;
}

// Plays the steps from one-shot timer ticks of the running event loop.
class ScriptRunner final : public wxEvtHandler {
 public:
  ScriptRunner(ui::WxBackend& backend, std::vector<GuiStep> steps)
      : m_driver(backend), m_backend(backend), m_steps(std::move(steps)), m_timer(this) {
    Bind(wxEVT_TIMER, &ScriptRunner::OnTick, this);
    m_started = Clock::now();
    // The first tick can only arrive once DoModal runs an event loop, while the wait for the first
    // window is already counted from here.
    m_timer.StartOnce(static_cast<int>(kStepGap.count()));
  }
  ~ScriptRunner() override { m_timer.Stop(); }
  ScriptRunner(const ScriptRunner&) = delete;
  ScriptRunner& operator=(const ScriptRunner&) = delete;

  std::size_t StepsRun() const { return m_next; }
  std::size_t StepCount() const { return m_steps.size(); }

 private:
  void OnTick(wxTimerEvent&) {
    ui::WxDialogWindow* window = m_backend.Current();
    // The timer is one-shot, so returning without starting it again stops the script.
    if (window == nullptr) return;  // the dialog has ended
    if (m_next == 0 && !OnScreen(*window)) {
      if (Clock::now() - m_started > kFirstWindowTimeout) {
        ADD_FAILURE() << "the dialog never came on the screen";
        EndEverything();
      }
      m_timer.StartOnce(static_cast<int>(kStepGap.count()));
      return;
    }
    if (m_next < m_steps.size()) {
      if (!StepReady(m_steps[m_next])) {
        if (Clock::now() - m_lastStepDone > kReadyTimeout) {
          ADD_FAILURE() << "step " << m_next + 1 << " was never ready";
          EndEverything();
        }
        m_timer.StartOnce(static_cast<int>(kStepGap.count()));
        return;
      }
      // The index moves on before the step runs, so a step that throws counts as run and is not
      // repeated. The timer is not started again until the step has returned, so steps do not
      // overlap even when one runs the event loop.
      const std::size_t step = m_next++;
      // An exception must not leave this handler, since it would unwind through the toolkit's
      // event loop. It becomes a test failure, and the dialog is ended so that DoModal can return.
      try {
        m_steps[step].run(m_driver);
      } catch (const std::exception& error) {
        ADD_FAILURE() << "step " << step + 1 << " threw: " << error.what();
        EndEverything();
      } catch (...) {
        ADD_FAILURE() << "step " << step + 1 << " threw";
        EndEverything();
      }
      m_lastStepDone = Clock::now();
    } else if (Clock::now() - m_lastStepDone > kOpenAfterLastStep) {
      ADD_FAILURE() << "the dialog is still open " << kOpenAfterLastStep.count()
                    << " s after the last step";
      EndEverything();
    }
    m_timer.StartOnce(static_cast<int>(kStepGap.count()));
  }

  // The window is up and its loop has gone idle once (so a box that the first idle pass opens
  // is open already), or a box opened before the window came up.
  bool OnScreen(const ui::WxDialogWindow& window) const {
    return (window.Frame().IsShownOnScreen() && window.IdleEventsReceived() > 0) ||
           m_backend.OpenMessageBox() != nullptr;
  }

  bool StepReady(const GuiStep& step) {
    try {
      return !step.ready || step.ready(m_driver);
    } catch (...) {
      return false;  // e.g. no dialog open yet
    }
  }

  void EndEverything() {
    // An open box first: the dialog's end waits for it (a further box is answered next tick).
    m_backend.AnswerMessageBox(ui::kIdCancel);
    // Current is the innermost dialog, so an outer one stays open until a further call.
    if (ui::WxDialogWindow* window = m_backend.Current()) window->EndModal(kScriptTimedOut);
  }

  GuiDriver m_driver;
  ui::WxBackend& m_backend;
  std::vector<GuiStep> m_steps;
  wxTimer m_timer;
  std::size_t m_next = 0;
  Clock::time_point m_started;
  Clock::time_point m_lastStepDone;
};

// Returns a reference to the pointer itself, so the setter can assign through it.
ui::WxBackend*& BackendSlot() {
  static ui::WxBackend* backend = nullptr;
  return backend;
}

}  // namespace

void SetGuiBackend(ui::WxBackend* backend) { BackendSlot() = backend; }

ui::WxBackend& GuiBackend() {
  if (BackendSlot() == nullptr) throw std::logic_error("GUI tests run without the GUI test main");
  return *BackendSlot();
}

std::filesystem::path ScreenshotDir() { return KESTRIM_GUI_SCREENSHOT_DIR; }

ui::WxDialogWindow& GuiDriver::Window() {
  // Looked up anew on each call: after an inner dialog opens or closes, the same call gives a
  // different window.
  ui::WxDialogWindow* window = m_backend.Current();
  if (window == nullptr) throw std::logic_error("no dialog is open");
  return *window;
}

wxWindow& GuiDriver::Control(int controlId) {
  wxWindow* control = Window().Control(controlId);
  if (control == nullptr) throw std::logic_error("no control " + std::to_string(controlId));
  return *control;
}

std::string GuiDriver::Text(int controlId) { return Window().GetText(controlId); }

bool GuiDriver::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  // The condition is tested before the clock, so one that already holds succeeds without running
  // the loop, and one that comes true in the last round still counts.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    // With true, a call made while another Yield is running does nothing instead of raising an
    // assertion.
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

void GuiDriver::Pump(std::chrono::milliseconds duration) {
  const auto until = Clock::now() + duration;
  // The extra second lets the condition end the wait, not the timeout: a 50 ms pump has a limit of
  // 1050 ms.
  WaitFor([&] { return Clock::now() >= until; }, duration + std::chrono::seconds(1));
}

bool GuiDriver::Focus(int controlId) {
  wxWindow& control = Control(controlId);
  // The window needs the X focus first, because the tool's keys go to whichever window holds it;
  // SetFocus then picks the control inside.
  if (!FocusX11Window(*this, Window().Frame())) return false;
  control.SetFocus();
  Pump(std::chrono::milliseconds(50));
  return true;
}

bool GuiDriver::Type(int controlId, const std::string& text) {
  // Nothing is typed when the focus fails. True means that the keys were sent, not that the text
  // has arrived, so callers wait on Text.
  return Focus(controlId) && RunTool({"xdotool", "type", "--delay", "20", text}) == 0;
}

bool GuiDriver::Key(const std::string& keys) {
  // An open window menu holds the keyboard, so the keys reach it as they are; asking for the
  // input focus meanwhile may wait for a focus change that never comes.
  const ui::WxDialogWindow* dialog = m_backend.Current();
  const bool menuOpen = dialog != nullptr && dialog->SystemMenuShown();
  wxWindow* window = InputWindow(m_backend);
  if (window == nullptr || (!menuOpen && !FocusX11Window(*this, *window))) return false;
  std::vector<std::string> argv{"xdotool", "key", "--delay", "20"};
  std::istringstream names(keys);
  // Splits at white space only: "Down Return" becomes two arguments, while "shift+F10" stays one
  // key press.
  for (std::string name; names >> name;) argv.push_back(name);
  return RunTool(argv) == 0;
}

void GuiDriver::ClickLater(int controlId) {
  wxWindow& control = Control(controlId);
  // Queued on the control itself, so the click is dropped if the control is destroyed before the
  // loop gets to it.
  control.CallAfter([&control] {
    wxCommandEvent click(wxEVT_BUTTON, control.GetId());
    click.SetEventObject(&control);
    control.ProcessWindowEvent(click);
  });
}

wxImage GuiDriver::Screenshot(const std::string& name) {
  const wxDialog& frame = Window().Frame();
  if (!WaitFor([&] { return frame.IsShownOnScreen() && XWindowId(frame) != 0; })) return {};
  Pump(std::chrono::milliseconds(300));  // let GTK draw the latest state
  std::filesystem::create_directories(ScreenshotDir());
  const std::filesystem::path file = ScreenshotDir() / (name + ".png");
  // Without this, a picture from an earlier run could be loaded as if it were new.
  std::filesystem::remove(file);
  if (RunTool({"import", "-silent", "-window", Hex(XWindowId(frame)), "png:" + file.string()}) !=
      0) {
    return {};
  }
  wxImage image;
  if (!image.LoadFile(file.string(), wxBITMAP_TYPE_PNG)) return {};
  return image;
}

int RunScripted(ui::CDialog& dialog, std::vector<GuiStep> steps) {
  ui::WxBackend& backend = GuiBackend();
  ScriptRunner runner(backend, std::move(steps));
  const int result = dialog.DoModal(backend);
  // Catches a dialog that closed early, whose remaining steps and their checks would otherwise be
  // missed without a failure.
  EXPECT_EQ(runner.StepsRun(), runner.StepCount()) << "the dialog ended before the script did";
  return result;
}

}  // namespace kestrim::testing
