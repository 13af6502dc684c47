#pragma once
// The dialog base every window of the suite derives from: one `m_` field per control moved by
// DoDataExchange, handlers bound to control ids, and the modal run on a WindowBackend. The
// key and idle rules of the suite live here, so both backends behave alike:
//  - Enter presses the focused push button, or else sends command 1 (OK);
//  - Escape and the close box send command 2 (Cancel);
//  - OnOK moves the controls into the fields and ends with OK; OnCancel ends with Cancel;
//  - PostQuit ends the modal loop with kModalQuit, neither OK nor Cancel;
//  - the idle message and timer calls go to the innermost dialog only, never while a message
//    box is open and never inside another pass (idle or timer); a timer that falls due then is
//    delivered once they are over.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>

#include "dialog_template.h"
#include "window_backend.h"

namespace kestrim::ui {

// Moves fields to controls (Saving() false) or controls to fields (Saving() true).
class DataExchange {
 public:
  DataExchange(DialogWindow& window, bool saving) : m_window(window), m_saving(saving) {}
  bool Saving() const { return m_saving; }

  // A text field with an optional limit. Moving to the control cuts the text to the limit,
  // sets the control's input limit, and touches the control only when its text differs.
  void Text(int controlId, std::string& field, std::size_t maxChars = 0);
  // An integer field shown in decimal. Reading back keeps the field when the text is no number.
  void Int(int controlId, int& field);

 private:
  DialogWindow& m_window;
  bool m_saving;
};

enum class Key { Enter, Escape };

class CDialog {
 public:
  explicit CDialog(DialogTemplate dialogTemplate);
  virtual ~CDialog();
  CDialog(const CDialog&) = delete;
  CDialog& operator=(const CDialog&) = delete;

  // Runs the dialog modally on the backend; returns kIdOk, kIdCancel or kModalQuit.
  int DoModal(WindowBackend& backend);

  const DialogTemplate& Template() const { return m_template; }

  // ---- Called by the backends ----
  void Attach(DialogWindow* window) { m_window = window; }
  // A push button was clicked or a command arrived.
  void HandleCommand(int controlId);
  // Enter or Escape; `focusedControl` is the id of the control with the focus (kNoId if none).
  void HandleKey(Key key, int focusedControl);
  // The window's close box.
  void HandleClose() { HandleCommand(kIdCancel); }
  // One idle call with the idle count; returns whether more idle calls are wanted.
  bool HandleIdle(long idleCount);
  // Timer `id` fell due; false when the rules above keep it back for now (the backend then
  // delivers it later). A timer is one-shot: it is gone once delivered.
  bool HandleTimer(int id);
  bool InIdlePass() const { return m_inIdlePass; }
  virtual bool OnInitDialog();
  virtual void OnSysCommand(unsigned command);

 protected:
  virtual void DoDataExchange(DataExchange& exchange);
  virtual void OnOK();
  virtual void OnCancel();
  // The idle message; returns whether more idle calls are wanted.
  virtual bool OnKickIdle(long idleCount);
  // A timer set with SetTimer fell due.
  virtual void OnTimer(int id);

  // Starts the one-shot timer `id`, due `delay` from now (replacing one of the same id).
  // Window timers count on the monotonic clock, which stands still while the machine
  // sleeps; a caller that needs an instant through a suspend re-arms on each call.
  void SetTimer(int id, std::chrono::milliseconds delay);
  void KillTimer(int id);

  // The message map: clicks of `controlId` go to `handler`.
  void OnButton(int controlId, std::function<void()> handler);

  bool UpdateData(bool saveAndValidate = true);
  void EndDialog(int result);
  void PostQuit() { EndDialog(kModalQuit); }
  int MessageBox(const std::string& text, unsigned type);

  DialogWindow& Window();
  WindowBackend& Backend();
  bool IsOpen() const { return m_window != nullptr; }

 private:
  // Runs `pass` as a pass of this dialog when the dialog rules allow one now (innermost dialog,
  // no message box, not inside another pass); returns its result, or false when none ran.
  bool RunPass(const std::function<bool()>& pass);

  DialogTemplate m_template;
  std::map<int, std::function<void()>> m_buttonHandlers;
  DialogWindow* m_window = nullptr;
  WindowBackend* m_backend = nullptr;
  bool m_inIdlePass = false;
};

// The application object: its InitInstance runs the program's one modal dialog and returns.
class CWinApp {
 public:
  explicit CWinApp(WindowBackend& backend) : m_backend(backend) {}
  virtual ~CWinApp() = default;
  virtual bool InitInstance() = 0;
  // Runs InitInstance; a normal end of the program always exits with status 0.
  int Run() {
    InitInstance();
    return 0;
  }

 protected:
  WindowBackend& Backend() { return m_backend; }
  void SetDialogBkColor(Rgb background = kDialogGrey, Rgb text = kBlack) {
    m_backend.SetDialogColours(background, text);
  }

 private:
  WindowBackend& m_backend;
};

}  // namespace kestrim::ui
