#include "wx_dialog_window.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "platform/wx/program_icon.h"
#include "platform/wx/wx_backend.h"
#include "platform/wx/wx_controls.h"
#include "platform/wx/wx_conversions.h"

namespace kestrim::ui {

namespace {

// "MS Sans Serif" is not on Linux. Its stand-in is fontconfig's "Sans" (DejaVu Sans on a plain
// Debian, a metric-compatible Arial where installed) at the template's point size; the base
// units are measured from whatever font that resolves to, so the layout keeps its proportions.
wxFont DialogFont(const DialogTemplate& dialogTemplate) {
  const std::string& face = dialogTemplate.fontFace;
  const bool windowsOnly = face.empty() || face == "MS Sans Serif" || face == "MS Shell Dlg";
  const int points = dialogTemplate.fontPoints > 0 ? dialogTemplate.fontPoints : 8;
  return wxFont(wxFontInfo(points).FaceName(windowsOnly ? wxString("Sans") : FromUtf8(face)));
}

DialogBaseUnits MeasureBaseUnits(const wxWindow& window) {
  int width = 0, height = 0;
  window.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &width, &height);
  return BaseUnitsFromFont(width, height);
}

long FrameStyle(const DialogTemplate& dialogTemplate, bool hasParent) {
  long style = wxCAPTION;
  if (dialogTemplate.systemMenu) style |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (dialogTemplate.minMaxBoxes) style |= wxMINIMIZE_BOX | wxMAXIMIZE_BOX;
  if (!dialogTemplate.taskBar) style |= wxFRAME_NO_TASKBAR;
  if (!hasParent) style |= wxDIALOG_NO_PARENT;
  return style;
}

// Ids of the window menu's entries, clear of the template ids and of wx's own.
constexpr int kFirstMenuId = wxID_HIGHEST + 1;

}  // namespace

template <typename Handler>
void WxDialogWindow::Dispatch(Handler&& handler) {
  if (m_handlerException) return;
  try {
    handler();
  } catch (...) {
    m_handlerException = std::current_exception();
    EndModal(kIdCancel);
  }
}

WxDialogWindow::WxDialogWindow(WxBackend& backend, CDialog& dialog, wxWindow* parent)
    : m_backend(backend), m_dialog(dialog) {
  const DialogTemplate& dialogTemplate = dialog.Template();
  m_frame =
      new wxDialog(parent, wxID_ANY, FromUtf8(dialogTemplate.caption), wxDefaultPosition,
                   wxDefaultSize, FrameStyle(dialogTemplate, parent != nullptr), "kestrim-dialog");
  m_frame->SetFont(DialogFont(dialogTemplate));
  m_baseUnits = MeasureBaseUnits(*m_frame);
  if (const auto colours = backend.DialogColours()) {
    m_frame->SetBackgroundColour(ToWx(colours->first));
    m_frame->SetForegroundColour(ToWx(colours->second));
  }
  const PixelRect client = ToPixels(m_baseUnits, 0, 0, dialogTemplate.width, dialogTemplate.height);
  m_frame->SetClientSize(client.width, client.height);
  BuildControls(dialogTemplate);
  if (dialogTemplate.centered) {
    m_frame->CentreOnScreen();
  } else if (parent != nullptr) {
    m_frame->CentreOnParent();
  }

  m_frame->Bind(wxEVT_IDLE, &WxDialogWindow::OnIdle, this);
  m_frame->Bind(wxEVT_TIMER, &WxDialogWindow::OnTimerEvent, this);
  m_frame->Bind(wxEVT_CHAR_HOOK, &WxDialogWindow::OnCharHook, this);
  m_frame->Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
    // The close box sends Cancel through the dialog; the window itself is closed by EndModal.
    if (event.CanVeto()) event.Veto();
    if (!m_result) Dispatch([this] { m_dialog.HandleClose(); });
  });
  m_frame->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
    // Edits keep their own context menu; the background and the static texts give the window
    // menu.
    const auto* source = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!m_systemMenu.empty() &&
        (source == m_frame || dynamic_cast<const wxStaticText*>(source) != nullptr)) {
      Dispatch([this] { ShowSystemMenu(); });
    } else {
      event.Skip();
    }
  });
}

WxDialogWindow::~WxDialogWindow() {
  if (m_waitCursor) wxEndBusyCursor();
  m_timers.clear();  // stopped before the window they report to goes
  // The modal loop has ended; deleting at once (not Destroy) keeps no handler of ours alive.
  delete m_frame;
}

void WxDialogWindow::BuildControls(const DialogTemplate& dialogTemplate) {
  const auto colours = m_backend.DialogColours();
  bool defaultSet = false;
  for (const ControlTemplate& control : dialogTemplate.controls) {
    const PixelRect rect =
        ToPixels(m_baseUnits, control.x, control.y, control.width, control.height);
    wxWindow* window = CreateControl(m_frame, control, rect);
    window->SetFont(m_frame->GetFont());
    // The dialog colours reach what the replaced platform colours with them: static texts and
    // read-only edits take the dialog's background and text colour.
    const bool dialogColoured =
        control.kind == ControlKind::Static ||
        (control.kind == ControlKind::Edit && (control.style & kReadOnly) != 0);
    if (colours && dialogColoured) {
      window->SetBackgroundColour(ToWx(colours->first));
      window->SetForegroundColour(ToWx(colours->second));
    }
    if (control.kind == ControlKind::PushButton) {
      const int id = control.id;
      window->Bind(wxEVT_BUTTON, [this, id](wxCommandEvent&) {
        if (!m_result) Dispatch([this, id] { m_dialog.HandleCommand(id); });
      });
      // Only the look: Enter is decided by CDialog::HandleKey.
      if (!defaultSet && (control.style & kDefaultButton) != 0) {
        static_cast<wxButton*>(window)->SetDefault();
        defaultSet = true;
      }
    }
    if (control.id != kNoId) m_controls.emplace(control.id, window);
    if (control.id != kNoId && WrapsInRoom(control)) {
      const UnitRect& room = control.room;
      m_rooms.emplace(control.id,
                      Room{rect, ToPixels(m_baseUnits, room.x, room.y, room.width, room.height)});
      window->Bind(wxEVT_TEXT, [this, id = control.id](wxCommandEvent& event) {
        event.Skip();
        FitToText(id);  // typed into
      });
    }
  }
}

std::optional<PixelRect> WxDialogWindow::RoomOf(int controlId) const {
  const auto found = m_rooms.find(controlId);
  if (found == m_rooms.end()) return std::nullopt;
  return found->second.room;
}

void WxDialogWindow::FitToText(int controlId) {
  const auto found = m_rooms.find(controlId);
  wxWindow* window = Control(controlId);
  const auto* edit = dynamic_cast<const wxTextCtrl*>(window);
  if (found == m_rooms.end() || edit == nullptr) return;
  wxString text = edit->GetValue();
  text.Trim();  // trailing blanks draw nothing
  // The text view's own margins and a pixel of slack against rounding in the layout.
  constexpr int kSlack = 4;
  const PixelRect& rect = found->second.rect;
  const bool oneLine = text.empty() || (text.Find('\n') == wxNOT_FOUND &&
                                        window->GetTextExtent(text).x + kSlack <= rect.width);
  const PixelRect& want = oneLine ? rect : found->second.room;
  if (window->GetRect() != wxRect(want.x, want.y, want.width, want.height)) {
    window->SetSize(want.x, want.y, want.width, want.height);
    m_frame->Refresh();  // the part the control gave back
  }
}

wxWindow* WxDialogWindow::Control(int controlId) const {
  const auto found = m_controls.find(controlId);
  return found == m_controls.end() ? nullptr : found->second;
}

std::string WxDialogWindow::GetText(int controlId) const {
  wxWindow* window = Control(controlId);
  if (window == nullptr) return {};
  if (const auto* text = dynamic_cast<const wxTextCtrl*>(window)) return ToUtf8(text->GetValue());
  return ToUtf8(window->GetLabel());
}

void WxDialogWindow::SetText(int controlId, const std::string& text) {
  wxWindow* window = Control(controlId);
  if (window == nullptr) return;
  auto* edit = dynamic_cast<wxTextCtrl*>(window);
  if (edit == nullptr) {
    window->SetLabel(FromUtf8(text));
    return;
  }
  const wxString value = FromUtf8(text);
  const auto limit = m_maxLength.find(controlId);
  if (limit != m_maxLength.end() && limit->second > 0 && value.length() > limit->second) {
    // wxGTK drops a text longer than the input limit whole; lifting the limit around the set
    // keeps it (putting the limit back then cuts it to the limit, as typing would).
    edit->SetMaxLength(0);
    edit->ChangeValue(value);
    edit->SetMaxLength(static_cast<unsigned long>(limit->second));
  } else {
    edit->ChangeValue(value);
  }
  FitToText(controlId);
}

void WxDialogWindow::SetCharFormat(int controlId, const CharFormat& format, Rgb background) {
  wxWindow* window = Control(controlId);
  if (window == nullptr) return;
  // A single-line wxGTK text control ignores its default text style, so the format goes on the
  // control itself: font size and weight, text colour, background.
  wxFont font = m_frame->GetFont();
  if (format.heightTwips > 0) font.SetFractionalPointSize(format.heightTwips / 20.0);
  font.SetWeight(format.bold ? wxFONTWEIGHT_BOLD : wxFONTWEIGHT_NORMAL);
  window->SetFont(font);
  window->SetForegroundColour(format.hasColour ? ToWx(format.colour) : wxNullColour);
  window->SetBackgroundColour(ToWx(background));
  window->Refresh();
  FitToText(controlId);  // the text takes another width in the new font
}

void WxDialogWindow::SetFocusTo(int controlId) {
  if (!m_frame->IsShown()) {
    m_pendingFocus = controlId;
    return;
  }
  if (wxWindow* window = Control(controlId)) window->SetFocus();
}

void WxDialogWindow::FocusWindow() { m_frame->SetFocus(); }

void WxDialogWindow::ShowWithoutActivating() {
  if (!m_frame->IsShown()) m_frame->ShowWithoutActivating();
}

void WxDialogWindow::SetWaitCursor(bool on) {
  if (on == m_waitCursor) return;
  m_waitCursor = on;
  if (on) {
    wxBeginBusyCursor();
  } else {
    wxEndBusyCursor();
  }
}

void WxDialogWindow::SetMaxLength(int controlId, std::size_t maxChars) {
  m_maxLength[controlId] = maxChars;
  if (auto* edit = dynamic_cast<wxTextCtrl*>(Control(controlId))) {
    edit->SetMaxLength(static_cast<unsigned long>(maxChars));
  }
}

// GTK windows have no system menu. The least that offers the same entries is a window menu
// of our own: a right click on the dialog background or a static text, Shift+F10, or
// Alt+Space (the system menu's own key) pops it up; choosing an entry sends its command to
// OnSysCommand as the system menu did. The "&" mnemonic means the same to wx.
void WxDialogWindow::AddSystemMenuItem(const std::string& text, unsigned command) {
  m_systemMenu.emplace_back(text, command);
}

void WxDialogWindow::ShowSystemMenu() {
  if (m_systemMenu.empty()) return;
  wxMenu menu;
  for (std::size_t i = 0; i < m_systemMenu.size(); ++i) {
    menu.Append(kFirstMenuId + static_cast<int>(i), FromUtf8(m_systemMenu[i].first));
  }
  std::optional<unsigned> chosen;
  menu.Bind(wxEVT_MENU, [&](wxCommandEvent& event) {
    const auto index = static_cast<std::size_t>(event.GetId() - kFirstMenuId);
    if (index < m_systemMenu.size()) chosen = m_systemMenu[index].second;
  });
  menu.Bind(wxEVT_MENU_OPEN, [this](wxMenuEvent&) { m_systemMenuShown = true; });
  m_frame->PopupMenu(&menu);
  m_systemMenuShown = false;
  // The command runs once the menu is gone, as a system command arrives after its menu closed.
  if (chosen && !m_result) m_dialog.OnSysCommand(*chosen);
}

void WxDialogWindow::SetProgramIcon(int iconId) {
  m_iconId = iconId;
  m_frame->SetIcons(ProgramIcons());
}

void WxDialogWindow::EndModal(int result) {
  if (m_result) return;
  m_result = result;
  // Ends once the current handler has returned; no further idle pass or command reaches the
  // dialog meanwhile.
  if (m_inLoop) m_frame->CallAfter([this] { FinishPendingEnd(); });
}

void WxDialogWindow::StartTimer(int id, std::chrono::milliseconds delay) {
  m_pendingTimers.erase(id);
  std::unique_ptr<wxTimer>& timer = m_timers[id];
  if (!timer) timer = std::make_unique<wxTimer>(m_frame, id);
  // GLib's timeouts have whole milliseconds and never fire early on the monotonic clock.
  timer->StartOnce(static_cast<int>(std::max<std::chrono::milliseconds::rep>(1, delay.count())));
}

void WxDialogWindow::StopTimer(int id) {
  m_pendingTimers.erase(id);
  if (const auto timer = m_timers.find(id); timer != m_timers.end()) timer->second->Stop();
}

void WxDialogWindow::OnTimerEvent(wxTimerEvent& event) {
  const int id = event.GetId();
  if (!m_inLoop || m_result) return;
  Dispatch([this, id] {
    if (!m_dialog.HandleTimer(id)) {
      m_pendingTimers.insert(id);
      // A wake-up for the idle event that will deliver it once the box or the pass is over.
      wxWakeUpIdle();
    }
  });
}

void WxDialogWindow::DeliverPendingTimers() {
  while (!m_pendingTimers.empty() && m_inLoop && !m_result && m_backend.IdleAllowed(m_dialog)) {
    const int id = *m_pendingTimers.begin();
    m_pendingTimers.erase(m_pendingTimers.begin());
    if (!m_dialog.HandleTimer(id)) {
      m_pendingTimers.insert(id);
      return;
    }
  }
}

void WxDialogWindow::FinishPendingEnd() {
  if (m_result && m_inLoop && m_frame->IsModal() && m_backend.IsRunningLoop(*this)) {
    m_frame->EndModal(*m_result);
  }
}

int WxDialogWindow::Run(bool focusFirstTabStop) {
  if (m_result) return *m_result;
  m_inLoop = true;
  struct LoopFlag {
    bool& flag;
    ~LoopFlag() { flag = false; }
  } loopFlag{m_inLoop};
  m_frame->CallAfter([this, focusFirstTabStop] {
    if (m_pendingFocus) {
      SetFocusTo(*m_pendingFocus);
    } else if (focusFirstTabStop) {
      FocusFirstTabStop();
    }
  });
  m_frame->ShowModal();
  if (m_handlerException) std::rethrow_exception(std::exchange(m_handlerException, nullptr));
  return m_result.value_or(kIdCancel);
}

void WxDialogWindow::FocusFirstTabStop() {
  for (const ControlTemplate& control : m_dialog.Template().controls) {
    if ((control.style & kTabStop) == 0) continue;
    wxWindow* window = Control(control.id);
    if (window != nullptr && window->IsEnabled()) {
      window->SetFocus();
      return;
    }
  }
}

int WxDialogWindow::FocusedControlId() const {
  for (const wxWindow* focused = wxWindow::FindFocus(); focused != nullptr;
       focused = focused->GetParent()) {
    for (const auto& [id, window] : m_controls) {
      if (window == focused) return id;
    }
    if (focused == m_frame) break;
  }
  return kNoId;
}

void WxDialogWindow::OnIdle(wxIdleEvent& event) {
  event.Skip();
  ++m_idleEventsReceived;
  // wxWidgets sends idle events to every top-level window, also while a message box runs and
  // from inside a box that a pass opened; IdleAllowed keeps those from becoming passes, and the
  // count only moves for passes that run.
  if (!m_inLoop || m_result || !m_backend.IdleAllowed(m_dialog)) return;
  Dispatch([this, &event] {
    DeliverPendingTimers();
    if (m_result || !m_backend.IdleAllowed(m_dialog)) return;
    if (m_dialog.HandleIdle(m_idleCount++)) event.RequestMore();
  });
}

void WxDialogWindow::OnCharHook(wxKeyEvent& event) {
  const int key = event.GetKeyCode();
  if (key == WXK_RETURN || key == WXK_NUMPAD_ENTER) {
    if (!m_result) Dispatch([this] { m_dialog.HandleKey(Key::Enter, FocusedControlId()); });
  } else if (key == WXK_ESCAPE) {
    if (!m_result) Dispatch([this] { m_dialog.HandleKey(Key::Escape, FocusedControlId()); });
  } else if (!m_systemMenu.empty() && ((key == WXK_F10 && event.GetModifiers() == wxMOD_SHIFT) ||
                                       (key == WXK_SPACE && event.GetModifiers() == wxMOD_ALT))) {
    Dispatch([this] { ShowSystemMenu(); });
  } else {
    event.Skip();
  }
}

}  // namespace kestrim::ui
