#pragma once
// The program's message box: the text beside an exclamation or stop icon, OK or OK and
// Cancel, the program's name as title. A small wxDialog of our own rather than GTK's native
// box, so that it takes the program's colours and tests can find and answer it.
//
// Keys as on the replaced platform: Enter presses the focused button (OK at first), Escape and
// the close box answer Cancel, or OK when the box has no Cancel button.

#include <wx/dialog.h>

#include <optional>
#include <string>
#include <utility>

#include "platform/dialog/dialog_template.h"

namespace kestrim::ui {

class WxMessageBox final : public wxDialog {
 public:
  // The window name by which tests find an open box among the top-level windows.
  static constexpr const char* kWindowName = "kestrim-message-box";

  // `type` combines the MessageBoxType bits; `parent` may be null; `colours` (background, text)
  // are the program's dialog colours when it set them.
  WxMessageBox(wxWindow* parent, const std::string& title, const std::string& text, unsigned type,
               std::optional<std::pair<Rgb, Rgb>> colours);

  // Runs the box modally; returns kIdOk or kIdCancel.
  int Run();
  // Ends the open box with kIdOk or kIdCancel, as if that button were pressed.
  void Answer(int answer);

  const std::string& Text() const { return m_text; }
  unsigned Type() const { return m_type; }

 private:
  void OnKey(wxKeyEvent& event);

  std::string m_text;
  unsigned m_type;
  bool m_hasCancel;
};

}  // namespace kestrim::ui
