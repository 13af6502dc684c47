#pragma once
// The backend of a program that runs without a display: the same dialogs, handlers and
// dialog rules (cdialog.h) as on the desktop, but nothing is drawn and nobody clicks.
//  - Controls keep their texts in memory. Each change of a control's text is handed to
//    `textChanged`, once per change (the data exchange sets a control only when its text
//    differs), so the program can log what its window would show.
//  - Timers count on the boot clock of the PcClock: a timer due while the machine slept is
//    delivered as soon as it wakes.
//  - The loop: deliver the timers that are due, earliest first (each is a window message, so
//    the idle count starts again at 0); then send idle calls while the innermost dialog asks
//    for more and nothing else is due; then block in the LoopWaiter until the next timer. A
//    dialog that has no timer set and wants no idle call can receive nothing more: its modal
//    run ends with kModalNothingLeft.
//  - A termination request (SIGTERM) ends the modal run with kModalQuit between passes,
//    never inside one.
//  - Message boxes wait for nobody: each is one line in the log (priority err) and is answered
//    at once, OK for an OK box, Cancel for a question, so nothing is started or confirmed on
//    the user's behalf.
//  - No screen saver: the switch does nothing.
// Runs on the program's one thread.

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cdialog.h"
#include "loop_waiter.h"
#include "platform/notify/status_log.h"
#include "platform/pc_clock.h"
#include "window_backend.h"

namespace kestrim::ui {

// The modal result when nothing more can reach the dialog (no timer, no idle call wanted).
inline constexpr int kModalNothingLeft = -2;

class EventLoopBackend;

class EventLoopWindow final : public DialogWindow {
 public:
  EventLoopWindow(EventLoopBackend& backend, CDialog& dialog);

  std::string GetText(int controlId) const override;
  void SetText(int controlId, const std::string& text) override;
  void SetCharFormat(int /*controlId*/, const CharFormat& /*format*/, Rgb /*background*/) override {
  }
  void SetFocusTo(int /*controlId*/) override {}
  void FocusWindow() override {}
  void ShowWithoutActivating() override {}
  void SetWaitCursor(bool /*on*/) override {}
  void SetMaxLength(int /*controlId*/, std::size_t /*maxChars*/) override {}
  void AddSystemMenuItem(const std::string& /*text*/, unsigned /*command*/) override {}
  void SetProgramIcon(int /*iconId*/) override {}
  void EndModal(int result) override;
  void StartTimer(int id, std::chrono::milliseconds delay) override;
  void StopTimer(int id) override { m_timers.erase(id); }

  bool Ended() const { return m_result.has_value(); }
  int Result() const { return m_result.value_or(kModalQuit); }
  // Runs the loop until the dialog ends.
  void Run();

 private:
  // Delivers the timers due now, earliest first; returns whether any reached the dialog.
  bool DeliverDueTimers();
  std::optional<BootInstant> NextTimerDue() const;

  EventLoopBackend& m_backend;
  CDialog& m_dialog;
  std::map<int, std::string> m_texts;
  std::map<int, BootInstant> m_timers;
  std::optional<int> m_result;
};

class EventLoopBackend final : public WindowBackend {
 public:
  using TextChanged = std::function<void(int controlId, const std::string& text)>;
  EventLoopBackend(std::string appName, PcClock& clock, LoopWaiter& waiter, StatusLog& log,
                   TextChanged textChanged);

  int RunModal(CDialog& dialog) override;
  const std::string& AppName() const override { return m_appName; }
  void SetDialogColours(Rgb /*background*/, Rgb /*text*/) override {}
  void SetScreenSaverActive(bool /*active*/) override {}
  bool BoxesAreTextLines() const override { return true; }  // each is a log line

  PcClock& Clock() { return m_clock; }
  LoopWaiter& Waiter() { return m_waiter; }
  // Whether a modal run ended because an end of the program was requested.
  bool Terminated() const { return m_terminated; }

 protected:
  int ShowMessageBox(const std::string& text, unsigned type) override;

 private:
  friend class EventLoopWindow;

  std::string m_appName;
  PcClock& m_clock;
  LoopWaiter& m_waiter;
  StatusLog& m_log;
  TextChanged m_textChanged;
  bool m_terminated = false;
};

}  // namespace kestrim::ui
