/*
 * Runs dialogs and message boxes as nested modal loops and tracks them on two stacks, m_open and
 * m_boxes, whose last entries are the innermost. RunModal and ShowMessageBox follow one pattern:
 * pick the parent, push, run the loop, pop, then let the dialog underneath finish an end that was
 * held back meanwhile.
 */
#include "wx_backend.h"

#include "platform/wx/screen_saver_x11.h"
#include "platform/wx/wx_dialog_window.h"
#include "platform/wx/wx_message_box.h"

namespace kestrim::ui {

namespace {
// Pushes on construction, pops on destruction, so an exception out of a loop keeps the stack
// right.
template <typename T>
struct StackEntry {
  std::vector<T*>& stack;
  StackEntry(std::vector<T*>& s, T* entry) : stack(s) { stack.push_back(entry); }
  ~StackEntry() { stack.pop_back(); }
  StackEntry(const StackEntry&) = delete;
  StackEntry& operator=(const StackEntry&) = delete;
};

// The window a new dialog or box belongs to: the innermost dialog when it is on the screen.
wxWindow* ShownParent(const WxDialogWindow* current) {
  if (current == nullptr || !current->Frame().IsShown()) return nullptr;
  return &current->Frame();
}
}  // namespace

WxBackend::WxBackend(std::string appName) : m_appName(std::move(appName)) {}
WxBackend::~WxBackend() = default;

int WxBackend::RunModal(CDialog& dialog) {
  int result = 0;
  {
    // The parent is chosen before the push below, while Current() is still the outer dialog.
    WxDialogWindow window(*this, dialog, ShownParent(Current()));
    dialog.Attach(&window);
    StackEntry<WxDialogWindow> open(m_open, &window);
    const bool focusFirstTabStop = dialog.OnInitDialog();
    result = window.Run(focusFirstTabStop);
  }
  // Must follow the block: only after the pop is Current() the outer dialog again.
  ResumeCurrent();
  return result;
}

void WxBackend::SetScreenSaverActive(bool active) { SetX11ScreenSaverActive(active); }

void WxBackend::NoteWindowMessage() {
  if (WxDialogWindow* current = Current()) current->ResetIdleCount();
}

bool WxBackend::IsRunningLoop(const WxDialogWindow& window) const {
  // Any open box counts as being above every dialog, whichever was opened first.
  return m_boxes.empty() && Current() == &window;
}

bool WxBackend::AnswerMessageBox(int answer) {
  WxMessageBox* box = OpenMessageBox();
  if (box == nullptr) return false;
  box->Answer(answer);
  return true;
}

int WxBackend::ShowMessageBox(const std::string& text, unsigned type) {
  m_shownBoxes.push_back({m_appName, text, type});
  int answer = kIdOk;
  {
    WxMessageBox box(ShownParent(Current()), m_appName, text, type, m_colours);
    StackEntry<WxMessageBox> open(m_boxes, &box);
    // Queued rather than called, so the observer runs once the loop in Run() handles events and
    // can answer the box.
    if (m_boxShown) box.CallAfter([this, &box] { m_boxShown(box); });
    answer = box.Run();
  }
  ResumeCurrent();
  return answer;
}

void WxBackend::ResumeCurrent() {
  if (WxDialogWindow* current = Current()) current->FinishPendingEnd();
}

}  // namespace kestrim::ui
