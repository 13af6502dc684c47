#include "wx_controls.h"

#include <wx/button.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/wx/wx_conversions.h"

namespace kestrim::ui {

namespace {

// The default GTK theme gives entries and buttons a minimum height of about 34 pixels, more
// than a 14-unit template row; without padding they fit the rectangles the templates ask for.
// Entries also lose most of their side padding (8 px each side in the theme), which would
// otherwise hide the first digits of a ten-digit item number in its 44-unit field.
constexpr const char* kCompactEntryCss =
    "entry { min-height: 0; padding-top: 0; padding-bottom: 0; padding-left: 2px; "
    "padding-right: 2px; }";
constexpr const char* kCompactButtonCss =
    "button { min-height: 0; padding-top: 0; padding-bottom: 0; }";

class TemplateTextCtrl final : public wxTextCtrl {
 public:
  TemplateTextCtrl(wxWindow* parent, const ControlTemplate& control, PixelRect rect, long style)
      : wxTextCtrl(parent, control.id == kNoId ? wxID_ANY : control.id, FromUtf8(control.text),
                   wxPoint(rect.x, rect.y), wxSize(rect.width, rect.height), style) {
    if (!WrapsInRoom(control)) GTKApplyCssStyle(kCompactEntryCss);
    if ((control.style & kDigitsOnly) != 0)
      Bind(wxEVT_CHAR, &TemplateTextCtrl::RefuseNonDigits, this);
  }

 private:
  // Like the replaced platform's digit-only edit: typed characters other than 0-9 are refused;
  // editing and navigation keys pass.
  void RefuseNonDigits(wxKeyEvent& event) {
    const wxChar typed = event.GetUnicodeKey();
    const bool printable = typed != WXK_NONE && typed >= 0x20 && typed != WXK_DELETE;
    if (printable && !event.ControlDown() && (typed < '0' || typed > '9')) return;
    event.Skip();
  }
};

class TemplateButton final : public wxButton {
 public:
  TemplateButton(wxWindow* parent, const ControlTemplate& control, PixelRect rect)
      : wxButton(parent, control.id, FromUtf8(control.text), wxPoint(rect.x, rect.y),
                 wxSize(rect.width, rect.height)) {
    GTKApplyCssStyle(kCompactButtonCss);
  }
};

long TextStyle(const ControlTemplate& control) {
  long style = (control.style & kBorder) != 0 ? wxBORDER_DEFAULT : wxBORDER_NONE;
  if ((control.style & kReadOnly) != 0) style |= wxTE_READONLY;
  if ((control.style & kRightAlign) != 0) style |= wxTE_RIGHT;
  if ((control.style & kPassword) != 0) style |= wxTE_PASSWORD;
  if (control.kind == ControlKind::RichEdit) style |= wxTE_RICH2;
  // Wraps inside words too when one is wider than the room: no text runs past the right edge.
  if (WrapsInRoom(control)) style |= wxTE_MULTILINE | wxTE_BESTWRAP | wxTE_NO_VSCROLL;
  return style;
}

}  // namespace

bool WrapsInRoom(const ControlTemplate& control) {
  return control.HasRoom() &&
         (control.kind == ControlKind::Edit || control.kind == ControlKind::RichEdit);
}

wxWindow* CreateControl(wxWindow* parent, const ControlTemplate& control, PixelRect rect) {
  wxWindow* window = nullptr;
  switch (control.kind) {
    case ControlKind::Static:
      window = new wxStaticText(parent, control.id == kNoId ? wxID_ANY : control.id,
                                FromUtf8(control.text), wxPoint(rect.x, rect.y),
                                wxSize(rect.width, rect.height), wxST_NO_AUTORESIZE);
      break;
    case ControlKind::Edit:
    case ControlKind::RichEdit:
      window = new TemplateTextCtrl(parent, control, rect, TextStyle(control));
      break;
    case ControlKind::PushButton:
      window = new TemplateButton(parent, control, rect);
      break;
  }
  if (window != nullptr && (control.style & kTabStop) == 0) window->DisableFocusFromKeyboard();
  return window;
}

}  // namespace kestrim::ui
