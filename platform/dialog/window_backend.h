#pragma once
// What a dialog needs of the window system, as two interfaces: the backend, which runs modal
// dialogs and message boxes for one program, and the window of one open dialog. Dialog classes
// talk only to these; the wxWidgets backend draws real windows, the headless backend lets
// tests drive a dialog in-process.

#include <chrono>
#include <cstddef>
#include <string>
#include <vector>

#include "dialog_template.h"

namespace kestrim::ui {

class CDialog;

// Message box types, combined with |.
enum MessageBoxType : unsigned {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbIconStop = 0x10,
  kMbIconExclamation = 0x30,
};

// Result of a modal run that was ended by a posted quit: neither OK nor Cancel.
inline constexpr int kModalQuit = -1;

class DialogWindow {
 public:
  virtual ~DialogWindow() = default;

  virtual std::string GetText(int controlId) const = 0;
  // Sets the text without any limit check; the dialog layer cuts texts before.
  virtual void SetText(int controlId, const std::string& text) = 0;
  virtual void SetCharFormat(int controlId, const CharFormat& format, Rgb background) = 0;
  virtual void SetFocusTo(int controlId) = 0;
  // Gives the window itself the keyboard focus.
  virtual void FocusWindow() = 0;
  // Shows the window without activating it (it stays where it is in the stacking order).
  virtual void ShowWithoutActivating() = 0;
  virtual void SetWaitCursor(bool on) = 0;
  // Input limit of an edit: typed characters beyond it are refused (0: no limit).
  virtual void SetMaxLength(int controlId, std::size_t maxChars) = 0;
  // Adds the entry of the window menu that the system menu stands for (About ...).
  virtual void AddSystemMenuItem(const std::string& text, unsigned command) = 0;
  virtual void SetProgramIcon(int iconId) = 0;
  // Ends the modal loop with this result once the current handler returns.
  virtual void EndModal(int result) = 0;
  // One-shot timer `id`, due `delay` from now on the monotonic clock; starting it again
  // replaces it. When due it goes to CDialog::HandleTimer, again later if that refuses it.
  virtual void StartTimer(int id, std::chrono::milliseconds delay) = 0;
  virtual void StopTimer(int id) = 0;
};

class WindowBackend {
 public:
  virtual ~WindowBackend() = default;

  // Creates the window from the dialog's template, calls OnInitDialog, runs the modal loop
  // (commands, keys, the idle message) and returns the modal result. Dialogs call this through
  // CDialog::DoModal, which keeps the stack of open dialogs.
  virtual int RunModal(CDialog& dialog) = 0;

  // Shows a message box with the program's name as title and returns kIdOk or kIdCancel.
  // While it is open no idle pass runs in any dialog of the program.
  int MessageBox(const std::string& text, unsigned type);

  // Whether an idle or timer pass may run in `dialog` now: it is the innermost open dialog, no
  // message box is open, and no pass of it is running already.
  bool IdleAllowed(const CDialog& dialog) const;
  void PushModal(CDialog* dialog) { m_modalStack.push_back(dialog); }
  void PopModal() { m_modalStack.pop_back(); }
  // The application name ("KESTRIM BIDDER").
  virtual const std::string& AppName() const = 0;
  // Sets the colours of every dialog of the program.
  virtual void SetDialogColours(Rgb background, Rgb text) = 0;
  // The screen saver switch of the desktop session (on X11: the server's screen saver).
  virtual void SetScreenSaverActive(bool active) = 0;
  // Whether a message box is itself a line of text the user reads (on standard error for a
  // program without windows in a terminal, the log of one without a display), so that a
  // caller who would also tell standard error says it once.
  virtual bool BoxesAreTextLines() const { return false; }

 protected:
  virtual int ShowMessageBox(const std::string& text, unsigned type) = 0;

 private:
  std::vector<CDialog*> m_modalStack;
  int m_openMessageBoxes = 0;
};

}  // namespace kestrim::ui
