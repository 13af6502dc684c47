/*
 * Carries out the behaviour shared by the suite's dialogs. DoModal registers the dialog with the
 * backend, which then drives it through the Handle methods; these choose a bound handler or one of
 * the virtual On methods. Idle and timer calls both go through RunPass, which asks the backend
 * whether a pass may start. UpdateData moves the fields through a DataExchange and needs an
 * attached window.
 */
#include "cdialog.h"

#include <charconv>
#include <stdexcept>

namespace kestrim::ui {

namespace {
// Cuts at a character boundary of UTF-8 text, so a cut never leaves half a character.
std::string CutTo(const std::string& text, std::size_t maxChars) {
  // A limit of 0 means no limit, not an empty text.
  if (maxChars == 0) return text;
  std::size_t chars = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Bytes of the form 10xxxxxx continue a character, so the others are the ones counted. With a
    // limit of 2, "aéb" is cut at its fourth byte, where the third character starts, and keeps
    // "aé".
    if ((byte & 0xC0) != 0x80) {
      if (chars == maxChars) return text.substr(0, i);
      ++chars;
    }
  }
  return text;
}
}  // namespace

void DataExchange::Text(int controlId, std::string& field, std::size_t maxChars) {
  if (m_saving) {
    field = CutTo(m_window.GetText(controlId), maxChars);
    return;
  }
  if (maxChars > 0) m_window.SetMaxLength(controlId, maxChars);
  const std::string shown = CutTo(field, maxChars);
  if (m_window.GetText(controlId) != shown) m_window.SetText(controlId, shown);
}

void DataExchange::Int(int controlId, int& field) {
  if (m_saving) {
    const std::string text = m_window.GetText(controlId);
    int value = 0;
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin != end && *begin == ' ') ++begin;
    auto [rest, error] = std::from_chars(begin, end, value);
    // The whole text must be a number that fits an int. " 42" gives 42, while "42x", "42 " and an
    // empty text leave the field as it was.
    if (error == std::errc{} && rest == end) field = value;
    return;
  }
  const std::string shown = std::to_string(field);
  if (m_window.GetText(controlId) != shown) m_window.SetText(controlId, shown);
}

int WindowBackend::MessageBox(const std::string& text, unsigned type) {
  ++m_openMessageBoxes;
  // Lowers the count on an exception as well; otherwise idle and timer passes would stay blocked.
  // A count rather than a flag copes with a box opened while another is up.
  struct Closer {
    int& count;
    ~Closer() { --count; }
  } closer{m_openMessageBoxes};
  return ShowMessageBox(text, type);
}

bool WindowBackend::IdleAllowed(const CDialog& dialog) const {
  return m_openMessageBoxes == 0 && !m_modalStack.empty() && m_modalStack.back() == &dialog &&
         !dialog.InIdlePass();
}

CDialog::CDialog(DialogTemplate dialogTemplate) : m_template(std::move(dialogTemplate)) {}
CDialog::~CDialog() = default;

int CDialog::DoModal(WindowBackend& backend) {
  m_backend = &backend;
  backend.PushModal(this);
  // Runs however RunModal ends, so the modal stack stays in step and the dialog counts as closed.
  // The backend pointer is kept, so MessageBox can still reach it after the run.
  struct Popper {
    WindowBackend& backend;
    CDialog& dialog;
    ~Popper() {
      backend.PopModal();
      dialog.m_window = nullptr;
    }
  } popper{backend, *this};
  return backend.RunModal(*this);
}

void CDialog::HandleCommand(int controlId) {
  // A bound handler comes first, so binding kIdOk or kIdCancel replaces OnOK or OnCancel for
  // clicks and keys alike. Other ids without a handler are ignored.
  if (auto handler = m_buttonHandlers.find(controlId); handler != m_buttonHandlers.end()) {
    handler->second();
  } else if (controlId == kIdOk) {
    OnOK();
  } else if (controlId == kIdCancel) {
    OnCancel();
  }
}

void CDialog::HandleKey(Key key, int focusedControl) {
  if (key == Key::Escape) {
    HandleCommand(kIdCancel);
    return;
  }
  const ControlTemplate* focused = m_template.Find(focusedControl);
  // The kind has to be tested too: kNoId can match a static text without id, and Enter must then
  // send OK.
  if (focused != nullptr && focused->kind == ControlKind::PushButton) {
    HandleCommand(focusedControl);
  } else {
    HandleCommand(kIdOk);
  }
}

bool CDialog::RunPass(const std::function<bool()>& pass) {
  if (m_backend == nullptr || m_window == nullptr || !m_backend->IdleAllowed(*this)) return false;
  m_inIdlePass = true;
  // Clears the flag even when the pass throws; left set, it would hold back every later idle and
  // timer call of this dialog.
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{m_inIdlePass};
  return pass();
}

bool CDialog::HandleIdle(long idleCount) {
  return RunPass([&] { return OnKickIdle(idleCount); });
}

// True means the timer was delivered, whatever OnTimer did; false tells the backend to keep it for
// later.
bool CDialog::HandleTimer(int id) {
  return RunPass([&] {
    OnTimer(id);
    return true;
  });
}

void CDialog::SetTimer(int id, std::chrono::milliseconds delay) {
  // A due time already past becomes a delay of zero, so the timer falls due at once.
  Window().StartTimer(
      id, delay < std::chrono::milliseconds::zero() ? std::chrono::milliseconds{} : delay);
}

void CDialog::KillTimer(int id) {
  // Does nothing on a closed dialog, whereas SetTimer throws there.
  if (m_window != nullptr) m_window->StopTimer(id);
}

// Shows the fields' starting values; an override that skips this base call has to move them to the
// controls itself.
bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

void CDialog::OnSysCommand(unsigned /*command*/) {}
void CDialog::DoDataExchange(DataExchange& /*exchange*/) {}

void CDialog::OnOK() {
  if (UpdateData(true)) EndDialog(kIdOk);
}

void CDialog::OnCancel() { EndDialog(kIdCancel); }
bool CDialog::OnKickIdle(long /*idleCount*/) { return false; }
void CDialog::OnTimer(int /*id*/) {}

// Binding an id a second time replaces its earlier handler.
void CDialog::OnButton(int controlId, std::function<void()> handler) {
  m_buttonHandlers[controlId] = std::move(handler);
}

bool CDialog::UpdateData(bool saveAndValidate) {
  DataExchange exchange(Window(), saveAndValidate);
  DoDataExchange(exchange);
  return true;
}

void CDialog::EndDialog(int result) { Window().EndModal(result); }

int CDialog::MessageBox(const std::string& text, unsigned type) {
  return Backend().MessageBox(text, type);
}

// Throws instead of returning null, so UpdateData, EndDialog and SetTimer are usable only while a
// window is attached.
DialogWindow& CDialog::Window() {
  if (m_window == nullptr) throw std::logic_error("dialog is not open");
  return *m_window;
}

WindowBackend& CDialog::Backend() {
  if (m_backend == nullptr) throw std::logic_error("dialog has no backend");
  return *m_backend;
}

}  // namespace kestrim::ui
