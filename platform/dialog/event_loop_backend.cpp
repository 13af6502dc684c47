/*
 * Runs a dialog on stored data alone: the window object keeps control texts and timer deadlines in
 * maps, and its loop feeds timers and idle calls to the dialog until a result is set. RunModal
 * attaches the window before OnInitDialog, so that handler can already use it; if it ends the
 * dialog, Run returns at once. Handlers answer through the window, and the loop tests Ended()
 * after calling them.
 */
#include "event_loop_backend.h"

namespace kestrim::ui {

EventLoopWindow::EventLoopWindow(EventLoopBackend& backend, CDialog& dialog)
    : m_backend(backend), m_dialog(dialog) {
  for (const auto& control : dialog.Template().controls) {
    if (control.id != kNoId) m_texts[control.id] = control.text;
  }
}

std::string EventLoopWindow::GetText(int controlId) const {
  const auto text = m_texts.find(controlId);
  return text == m_texts.end() ? std::string{} : text->second;
}

void EventLoopWindow::SetText(int controlId, const std::string& text) {
  // An unknown control is entered here with an empty text, so setting it to an empty text counts
  // as no change. The new text is stored before the callback runs, so GetText already returns it
  // there.
  std::string& shown = m_texts[controlId];
  if (shown == text) return;
  shown = text;
  if (m_backend.m_textChanged) m_backend.m_textChanged(controlId, text);
}

void EventLoopWindow::EndModal(int result) {
  // The first result stands: a kModalQuit that follows a handler's own result changes nothing.
  if (!m_result) m_result = result;
}

void EventLoopWindow::StartTimer(int id, std::chrono::milliseconds delay) {
  m_timers[id] = m_backend.m_clock.BootNow() + delay;
}

std::optional<BootInstant> EventLoopWindow::NextTimerDue() const {
  std::optional<BootInstant> next;
  for (const auto& [id, due] : m_timers) {
    if (!next || due < *next) next = due;
  }
  return next;
}

bool EventLoopWindow::DeliverDueTimers() {
  bool delivered = false;
  while (!Ended()) {
    const std::optional<BootInstant> due = NextTimerDue();
    if (!due || *due > m_backend.m_clock.BootNow()) break;
    auto earliest = m_timers.begin();
    while (earliest->second != *due) ++earliest;
    const int id = earliest->first;
    // Erased before the handler runs, so a handler that starts the same id again keeps its new
    // deadline.
    m_timers.erase(earliest);
    // Refused only inside another pass or while a box is open, neither of which the loop
    // itself ever is: kept due for the next round all the same.
    if (!m_dialog.HandleTimer(id)) {
      if (m_timers.find(id) == m_timers.end()) m_timers[id] = *due;
      break;
    }
    delivered = true;
  }
  return delivered;
}

void EventLoopWindow::Run() {
  LoopWaiter& waiter = m_backend.m_waiter;
  long idleCount = 0;
  bool moreIdle = true;  // the loop sends one idle call after the dialog opens
  while (!Ended()) {
    if (waiter.TerminationRequested()) {
      m_backend.m_terminated = true;
      EndModal(kModalQuit);
      break;
    }
    if (DeliverDueTimers()) {
      idleCount = 0;
      moreIdle = true;
    }
    if (Ended()) break;
    if (moreIdle) {
      moreIdle = m_dialog.HandleIdle(idleCount++);
      if (Ended()) break;
      if (moreIdle) continue;  // back through the checks above: a due timer goes first
    }
    const std::optional<BootInstant> due = NextTimerDue();
    if (!due) {
      EndModal(kModalNothingLeft);
      break;
    }
    if (waiter.Wait(due) == LoopWaiter::Wake::Terminate) {
      m_backend.m_terminated = true;
      EndModal(kModalQuit);
    }
  }
}

EventLoopBackend::EventLoopBackend(std::string appName, PcClock& clock, LoopWaiter& waiter,
                                   StatusLog& log, TextChanged textChanged)
    : m_appName(std::move(appName)),
      m_clock(clock),
      m_waiter(waiter),
      m_log(log),
      m_textChanged(std::move(textChanged)) {}

int EventLoopBackend::RunModal(CDialog& dialog) {
  EventLoopWindow window(*this, dialog);
  dialog.Attach(&window);
  dialog.OnInitDialog();
  window.Run();
  return window.Result();
}

int EventLoopBackend::ShowMessageBox(const std::string& text, unsigned type) {
  m_log.Write(LogPriority::Err, text);
  // The low four bits choose the buttons, the higher ones the icon: kMbOkCancel | kMbIconStop is
  // 0x11, masked to 0x1, so the answer is Cancel.
  return (type & 0xFu) == kMbOkCancel ? kIdCancel : kIdOk;
}

}  // namespace kestrim::ui
