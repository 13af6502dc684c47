#pragma once
// A backend without windows, for tests: the test queues a driver per modal dialog, and the
// driver types, clicks, presses keys, runs idle passes and reads controls in-process. Message
// boxes are recorded and answered from a queue (OK when the queue is empty). Timers count on
// the monotonic clock of the PcClock the test hands in (UseClock); the test moves that clock
// and delivers what fell due (RunTimers).

#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cdialog.h"
#include "platform/pc_clock.h"
#include "window_backend.h"

namespace kestrim::ui {

class HeadlessBackend;

class HeadlessWindow final : public DialogWindow {
 public:
  HeadlessWindow(HeadlessBackend& backend, CDialog& dialog);

  // ---- DialogWindow ----
  std::string GetText(int controlId) const override;
  void SetText(int controlId, const std::string& text) override;
  void SetCharFormat(int controlId, const CharFormat& format, Rgb background) override;
  void SetFocusTo(int controlId) override { m_focus = controlId; }
  void FocusWindow() override { ++m_windowFocusCalls; }
  void ShowWithoutActivating() override { ++m_showWithoutActivating; }
  void SetWaitCursor(bool on) override;
  void SetMaxLength(int controlId, std::size_t maxChars) override {
    m_maxLength[controlId] = maxChars;
  }
  void AddSystemMenuItem(const std::string& text, unsigned command) override {
    m_systemMenu.emplace_back(text, command);
  }
  void SetProgramIcon(int iconId) override { m_iconId = iconId; }
  void EndModal(int result) override;
  void StartTimer(int id, std::chrono::milliseconds delay) override;
  void StopTimer(int id) override { m_timers.erase(id); }

  // ---- What a user does ----
  // Types character by character as a user would: read-only controls take nothing, digit-only
  // edits refuse other characters, and the input limit refuses characters beyond it.
  void Type(int controlId, const std::string& text);
  void ClearText(int controlId);
  void Click(int controlId);
  void PressEnter();
  void PressEscape();
  void PressCloseBox();
  void SysCommand(unsigned command);
  void Focus(int controlId) { m_focus = controlId; }
  // Any window message: sets the idle count back to 0.
  void Message() { m_idleCount = 0; }
  // Sends idle calls until the handler stops asking, the window ends, or `maxCalls` were sent.
  // Returns how many calls reached the handler.
  int RunIdle(int maxCalls);
  // Delivers every timer due by the clock's monotonic time, earliest first, also those that
  // the handlers set due meanwhile, until none is due, the window ends or `maxCalls` were
  // delivered. Returns how many calls reached the handler.
  int RunTimers(int maxCalls = 1000);
  // When the earliest timer falls due, if any is set.
  std::optional<MonotonicInstant> NextTimerDue() const;

  // ---- What a test reads ----
  std::string Text(int controlId) const { return GetText(controlId); }
  int SetTextCalls(int controlId) const;
  std::optional<CharFormat> Format(int controlId) const;
  std::optional<Rgb> Background(int controlId) const;
  std::size_t MaxLength(int controlId) const;
  int FocusedControl() const { return m_focus; }
  bool WaitCursor() const { return m_waitCursor; }
  int WaitCursorShows() const { return m_waitCursorShows; }
  int ShowWithoutActivatingCalls() const { return m_showWithoutActivating; }
  int WindowFocusCalls() const { return m_windowFocusCalls; }
  int IconId() const { return m_iconId; }
  const std::vector<std::pair<std::string, unsigned>>& SystemMenu() const { return m_systemMenu; }
  bool Ended() const { return m_result.has_value(); }
  int Result() const { return m_result.value_or(0); }
  long IdleCount() const { return m_idleCount; }
  CDialog& Dialog() { return m_dialog; }

 private:
  HeadlessBackend& m_backend;
  CDialog& m_dialog;
  std::map<int, std::string> m_texts;
  std::map<int, int> m_setTextCalls;
  std::map<int, std::size_t> m_maxLength;
  std::map<int, std::pair<CharFormat, Rgb>> m_formats;
  std::vector<std::pair<std::string, unsigned>> m_systemMenu;
  int m_focus = kNoId;
  bool m_waitCursor = false;
  int m_waitCursorShows = 0;
  int m_showWithoutActivating = 0;
  int m_windowFocusCalls = 0;
  int m_iconId = 0;
  long m_idleCount = 0;
  std::optional<int> m_result;
  std::map<int, MonotonicInstant> m_timers;
};

struct ShownMessageBox {
  std::string title;
  std::string text;
  unsigned type = 0;
};

class HeadlessBackend final : public WindowBackend {
 public:
  using Driver = std::function<void(HeadlessWindow&)>;
  using BoxHandler = std::function<int(const ShownMessageBox&)>;

  explicit HeadlessBackend(std::string appName = "KESTRIM TEST");

  // The driver of the next modal dialog; each RunModal takes one, in order. A driver that
  // returns while its dialog is still open is a test error (std::logic_error).
  void OnNextModal(Driver driver) { m_drivers.push_back(std::move(driver)); }
  // The answer to the next message box (kIdOk or kIdCancel).
  void AnswerNextMessageBox(int answer) { m_answers.push_back(answer); }
  // Called for every message box while it is "open"; its result is the answer. Overrides the
  // answer queue when set.
  void SetMessageBoxHandler(BoxHandler handler) { m_boxHandler = std::move(handler); }

  const std::vector<ShownMessageBox>& MessageBoxes() const { return m_boxes; }
  // The innermost open window, or nullptr.
  HeadlessWindow* Current() { return m_open.empty() ? nullptr : m_open.back(); }
  std::optional<bool> ScreenSaverActive() const { return m_screenSaverActive; }
  std::optional<std::pair<Rgb, Rgb>> DialogColours() const { return m_dialogColours; }
  // The clock the windows' timers count on.
  void UseClock(PcClock& clock) { m_clock = &clock; }
  PcClock& Clock();

  // ---- WindowBackend ----
  int RunModal(CDialog& dialog) override;
  const std::string& AppName() const override { return m_appName; }
  void SetDialogColours(Rgb background, Rgb text) override { m_dialogColours = {background, text}; }
  void SetScreenSaverActive(bool active) override { m_screenSaverActive = active; }

 protected:
  int ShowMessageBox(const std::string& text, unsigned type) override;

 private:
  std::string m_appName;
  std::deque<Driver> m_drivers;
  std::deque<int> m_answers;
  BoxHandler m_boxHandler;
  std::vector<ShownMessageBox> m_boxes;
  std::vector<HeadlessWindow*> m_open;
  std::optional<bool> m_screenSaverActive;
  std::optional<std::pair<Rgb, Rgb>> m_dialogColours;
  PcClock* m_clock = nullptr;
};

}  // namespace kestrim::ui
