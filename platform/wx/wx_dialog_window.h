#pragma once
// One open dialog drawn by wxWidgets: a wxDialog built from the dialog's template, with its
// controls at the template's rectangles converted through the dialog font's base units. The
// window only delivers events; CDialog decides what they mean:
//  - button clicks          -> CDialog::HandleCommand(id)
//  - Enter / Escape         -> CDialog::HandleKey(key, focused control id)
//  - the close box          -> CDialog::HandleClose()
//  - the idle message       -> CDialog::HandleIdle(idle count), more while it asks for more
//  - a timer                -> CDialog::HandleTimer(id); one refused is delivered at the next
//                              idle event that allows it
//  - the window menu entry  -> CDialog::OnSysCommand(command)
// An edit with room (ControlTemplate::room) takes its room while its text is wider than its
// rectangle shows on one line, and its rectangle again once the text fits.
// Runs on the GUI thread only.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/cdialog.h"
#include "platform/dialog/window_backend.h"
#include "platform/wx/dialog_units.h"

namespace kestrim::ui {

class WxBackend;

class WxDialogWindow final : public DialogWindow {
 public:
  // Builds the hidden window; `parent` is the window of the dialog that opened this one, or
  // null for a program's main dialog.
  WxDialogWindow(WxBackend& backend, CDialog& dialog, wxWindow* parent);
  ~WxDialogWindow() override;
  WxDialogWindow(const WxDialogWindow&) = delete;
  WxDialogWindow& operator=(const WxDialogWindow&) = delete;

  // ---- DialogWindow ----
  std::string GetText(int controlId) const override;
  void SetText(int controlId, const std::string& text) override;
  void SetCharFormat(int controlId, const CharFormat& format, Rgb background) override;
  void SetFocusTo(int controlId) override;
  void FocusWindow() override;
  void ShowWithoutActivating() override;
  void SetWaitCursor(bool on) override;
  void SetMaxLength(int controlId, std::size_t maxChars) override;
  void AddSystemMenuItem(const std::string& text, unsigned command) override;
  void SetProgramIcon(int iconId) override;
  void EndModal(int result) override;
  void StartTimer(int id, std::chrono::milliseconds delay) override;
  void StopTimer(int id) override;

  // ---- For the backend ----
  // Shows the window modally and runs its loop until EndModal; returns the result. A result
  // given before (during OnInitDialog) returns at once without showing the window. An exception
  // out of one of the dialog's handlers ends the loop and is thrown again from here.
  // `focusFirstTabStop` is OnInitDialog's answer: true gives the first tab stop the focus.
  int Run(bool focusFirstTabStop);
  // Ends the modal loop if a result is waiting and this window's loop is the running one (a
  // result that arrived while a message box or an inner dialog ran waits for it to close).
  void FinishPendingEnd();
  // A window message arrived: the idle count starts again at 0.
  void ResetIdleCount() { m_idleCount = 0; }

  // ---- For GUI tests ----
  wxDialog& Frame() const { return *m_frame; }
  // The wx control of a template control, or null.
  wxWindow* Control(int controlId) const;
  DialogBaseUnits BaseUnits() const { return m_baseUnits; }
  // The pixel rectangle a control with room takes for a text that needs it (FitToText), or
  // null for a control without room.
  std::optional<PixelRect> RoomOf(int controlId) const;
  // Every idle event wxWidgets delivered to the window, passes or not.
  long IdleEventsReceived() const { return m_idleEventsReceived; }
  bool Ended() const { return m_result.has_value(); }
  const std::vector<std::pair<std::string, unsigned>>& SystemMenu() const { return m_systemMenu; }
  int IconId() const { return m_iconId; }
  // Opens the window menu (right click on the background, Shift+F10 or Alt+Space).
  void ShowSystemMenu();
  // Whether the window menu is on the screen now (it has the keyboard then).
  bool SystemMenuShown() const { return m_systemMenuShown; }

 private:
  void BuildControls(const DialogTemplate& dialogTemplate);
  // A control with room takes its room while its text is wider than its rectangle shows on
  // one line, its rectangle otherwise; the other controls never move.
  void FitToText(int controlId);
  int FocusedControlId() const;
  void FocusFirstTabStop();
  void OnIdle(wxIdleEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnTimerEvent(wxTimerEvent& event);
  void DeliverPendingTimers();
  // Runs one of the dialog's handlers from a wx event. An exception must not travel through
  // wxWidgets' and GTK's event dispatch (C code, and a modal loop left half ended): it is kept,
  // the loop ends, and Run throws it once ShowModal has returned. After one, no handler runs.
  template <typename Handler>
  void Dispatch(Handler&& handler);

  WxBackend& m_backend;
  CDialog& m_dialog;
  wxDialog* m_frame = nullptr;
  DialogBaseUnits m_baseUnits;
  std::map<int, wxWindow*> m_controls;
  std::map<int, std::size_t> m_maxLength;
  struct Room {
    PixelRect rect;  // the template's rectangle
    PixelRect room;
  };
  std::map<int, Room> m_rooms;
  std::vector<std::pair<std::string, unsigned>> m_systemMenu;
  bool m_systemMenuShown = false;
  std::optional<int> m_pendingFocus;
  std::optional<int> m_result;
  std::exception_ptr m_handlerException;
  bool m_inLoop = false;
  bool m_waitCursor = false;
  long m_idleCount = 0;
  long m_idleEventsReceived = 0;
  std::map<int, std::unique_ptr<wxTimer>> m_timers;
  std::set<int> m_pendingTimers;  // fell due while the dialog could not take them
  int m_iconId = 0;
};

}  // namespace kestrim::ui
