/*
 * Simulates dialogs in memory: a queued driver function plays the user, and the window records
 * what the dialog does to it. RunModal opens the window, runs OnInitDialog and hands the window to
 * the next driver, whose calls go straight into the dialog's handlers on the same stack. Nothing
 * happens by itself, so idle calls and due timers reach the dialog when RunIdle or RunTimers is
 * called. Drivers must be queued before the dialog opens, and a clock set before a timer is
 * started.
 */
#include "headless_backend.h"

#include <cctype>
#include <stdexcept>

namespace kestrim::ui {

HeadlessWindow::HeadlessWindow(HeadlessBackend& backend, CDialog& dialog)
    : m_backend(backend), m_dialog(dialog) {
  for (const auto& control : dialog.Template().controls) {
    if (control.id != kNoId) m_texts[control.id] = control.text;
  }
  // The first tab stop has the focus when a dialog opens.
  for (const auto& control : dialog.Template().controls) {
    if ((control.style & kTabStop) != 0) {
      m_focus = control.id;
      break;
    }
  }
}

std::string HeadlessWindow::GetText(int controlId) const {
  auto text = m_texts.find(controlId);
  return text == m_texts.end() ? std::string{} : text->second;
}

// Counts every call, even one that leaves the text as it was, so a test can tell a skipped update
// from a repeated one.
void HeadlessWindow::SetText(int controlId, const std::string& text) {
  m_texts[controlId] = text;
  ++m_setTextCalls[controlId];
}

void HeadlessWindow::SetCharFormat(int controlId, const CharFormat& format, Rgb background) {
  m_formats[controlId] = {format, background};
}

void HeadlessWindow::SetWaitCursor(bool on) {
  // Counts changes from off to on: on, on, off, on gives 2.
  if (on && !m_waitCursor) ++m_waitCursorShows;
  m_waitCursor = on;
}

void HeadlessWindow::EndModal(int result) {
  if (!m_result) m_result = result;
}

// Appends to the text already there. With a limit of 5 and digits only, typing "4a56" after "123"
// skips the "a", takes "4" and "5", refuses "6" and leaves "12345". The message resets the idle
// count even when the control takes nothing.
void HeadlessWindow::Type(int controlId, const std::string& text) {
  Message();
  const ControlTemplate* control = m_dialog.Template().Find(controlId);
  if (control == nullptr || control->kind != ControlKind::Edit ||
      (control->style & kReadOnly) != 0) {
    return;
  }
  m_focus = controlId;
  std::string& value = m_texts[controlId];
  const std::size_t limit = MaxLength(controlId);
  for (char c : text) {
    if ((control->style & kDigitsOnly) != 0 && !std::isdigit(static_cast<unsigned char>(c))) {
      continue;
    }
    if (limit != 0 && value.size() >= limit) continue;
    value.push_back(c);
  }
}

void HeadlessWindow::ClearText(int controlId) {
  Message();
  m_texts[controlId].clear();
}

void HeadlessWindow::Click(int controlId) {
  Message();
  m_dialog.HandleCommand(controlId);
}

void HeadlessWindow::PressEnter() {
  Message();
  m_dialog.HandleKey(Key::Enter, m_focus);
}

void HeadlessWindow::PressEscape() {
  Message();
  m_dialog.HandleKey(Key::Escape, m_focus);
}

void HeadlessWindow::PressCloseBox() {
  Message();
  m_dialog.HandleClose();
}

void HeadlessWindow::SysCommand(unsigned command) {
  Message();
  m_dialog.OnSysCommand(command);
}

int HeadlessWindow::RunIdle(int maxCalls) {
  int calls = 0;
  while (calls < maxCalls && !Ended()) {
    // The count is raised before the handler runs, so a reset to 0 made inside the handler is
    // kept. It also carries on from one RunIdle call to the next until a message resets it.
    const bool more = m_dialog.HandleIdle(m_idleCount++);
    ++calls;
    if (!more) break;
  }
  return calls;
}

void HeadlessWindow::StartTimer(int id, std::chrono::milliseconds delay) {
  m_timers[id] = m_backend.Clock().MonotonicNow() + delay;
}

int HeadlessWindow::RunTimers(int maxCalls) {
  int calls = 0;
  while (calls < maxCalls && !Ended() && !m_timers.empty()) {
    auto earliest = m_timers.begin();
    for (auto timer = m_timers.begin(); timer != m_timers.end(); ++timer) {
      if (timer->second < earliest->second) earliest = timer;
    }
    if (earliest->second > m_backend.Clock().MonotonicNow()) break;
    const int id = earliest->first;
    const MonotonicInstant due = earliest->second;
    // Removed before the handler runs, so the handler can start the same id again; if the handler
    // then refuses the call, that newer deadline is kept instead of the old one.
    m_timers.erase(earliest);
    if (!m_dialog.HandleTimer(id)) {
      // Kept back (a box is open or a pass runs): stays due for a later call.
      if (m_timers.find(id) == m_timers.end()) m_timers[id] = due;
      break;
    }
    ++calls;
  }
  return calls;
}

std::optional<MonotonicInstant> HeadlessWindow::NextTimerDue() const {
  std::optional<MonotonicInstant> next;
  for (const auto& [id, due] : m_timers) {
    if (!next || due < *next) next = due;
  }
  return next;
}

int HeadlessWindow::SetTextCalls(int controlId) const {
  auto calls = m_setTextCalls.find(controlId);
  return calls == m_setTextCalls.end() ? 0 : calls->second;
}

std::optional<CharFormat> HeadlessWindow::Format(int controlId) const {
  auto format = m_formats.find(controlId);
  if (format == m_formats.end()) return std::nullopt;
  return format->second.first;
}

std::optional<Rgb> HeadlessWindow::Background(int controlId) const {
  auto format = m_formats.find(controlId);
  if (format == m_formats.end()) return std::nullopt;
  return format->second.second;
}

std::size_t HeadlessWindow::MaxLength(int controlId) const {
  auto limit = m_maxLength.find(controlId);
  return limit == m_maxLength.end() ? 0 : limit->second;
}

HeadlessBackend::HeadlessBackend(std::string appName) : m_appName(std::move(appName)) {}

PcClock& HeadlessBackend::Clock() {
  if (m_clock == nullptr) throw std::logic_error("headless timers need a clock (UseClock)");
  return *m_clock;
}

int HeadlessBackend::RunModal(CDialog& dialog) {
  HeadlessWindow window(*this, dialog);
  dialog.Attach(&window);
  m_open.push_back(&window);
  // Takes the window off the open list on every way out, including the exceptions below, so
  // Current() never returns a window that has been destroyed.
  struct Closer {
    std::vector<HeadlessWindow*>& open;
    ~Closer() { open.pop_back(); }
  } closer{m_open};
  dialog.OnInitDialog();
  // A dialog that ends itself in OnInitDialog uses up no driver; the queued one stays for the next
  // dialog.
  if (!window.Ended()) {
    if (m_drivers.empty()) throw std::logic_error("headless dialog opened without a driver");
    // Taken off the queue before it runs, so a dialog opened from inside this driver gets the next
    // driver, not this one again.
    Driver driver = std::move(m_drivers.front());
    m_drivers.pop_front();
    driver(window);
  }
  if (!window.Ended()) throw std::logic_error("headless dialog left open by its driver");
  return window.Result();
}

int HeadlessBackend::ShowMessageBox(const std::string& text, unsigned type) {
  m_boxes.push_back({m_appName, text, type});
  // The box is recorded first, so the handler already finds it in MessageBoxes(). Queued answers
  // stay untouched while a handler is set.
  if (m_boxHandler) return m_boxHandler(m_boxes.back());
  if (m_answers.empty()) return kIdOk;
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

}  // namespace kestrim::ui
