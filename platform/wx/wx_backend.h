#pragma once
// The wxWidgets backend: runs each modal dialog as a real window (WxDialogWindow) and the
// program's message boxes (WxMessageBox). One per program, created by RunWxProgram; GUI tests
// reach it to find the open window or box.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/dialog/headless_backend.h"
#include "platform/dialog/window_backend.h"

namespace kestrim::ui {

class WxDialogWindow;
class WxMessageBox;

class WxBackend final : public WindowBackend {
 public:
  explicit WxBackend(std::string appName);
  ~WxBackend() override;
  WxBackend(const WxBackend&) = delete;
  WxBackend& operator=(const WxBackend&) = delete;

  // ---- WindowBackend ----
  int RunModal(CDialog& dialog) override;
  const std::string& AppName() const override { return m_appName; }
  void SetDialogColours(Rgb background, Rgb text) override { m_colours = {background, text}; }
  // On X11 the server's screen saver; elsewhere nothing.
  void SetScreenSaverActive(bool active) override;

  // ---- For the windows and the application object ----
  // Background and text colour of every dialog, once the program has set them.
  std::optional<std::pair<Rgb, Rgb>> DialogColours() const { return m_colours; }
  // A window message arrived (anything but idle, paint and UI-update events): the idle count
  // of the innermost dialog starts again at 0.
  void NoteWindowMessage();
  // Whether `window`'s modal loop is the innermost loop running: no message box and no inner
  // dialog is open above it.
  bool IsRunningLoop(const WxDialogWindow& window) const;

  // ---- For GUI tests ----
  // The innermost open dialog window, or null.
  WxDialogWindow* Current() const { return m_open.empty() ? nullptr : m_open.back(); }
  // The innermost open message box, or null.
  WxMessageBox* OpenMessageBox() const { return m_boxes.empty() ? nullptr : m_boxes.back(); }
  // Answers the open message box with kIdOk or kIdCancel; false when none is open.
  bool AnswerMessageBox(int answer);
  // Called with every message box once it is on the screen and its loop runs.
  void OnMessageBoxShown(std::function<void(WxMessageBox&)> observer) {
    m_boxShown = std::move(observer);
  }
  // Every box shown so far: title, text and type.
  const std::vector<ShownMessageBox>& MessageBoxes() const { return m_shownBoxes; }

 protected:
  int ShowMessageBox(const std::string& text, unsigned type) override;

 private:
  // A window whose result came while an inner loop ran ends now that the inner loop is over.
  void ResumeCurrent();

  std::string m_appName;
  std::optional<std::pair<Rgb, Rgb>> m_colours;
  std::vector<WxDialogWindow*> m_open;
  std::vector<WxMessageBox*> m_boxes;
  std::vector<ShownMessageBox> m_shownBoxes;
  std::function<void(WxMessageBox&)> m_boxShown;
};

}  // namespace kestrim::ui
