#pragma once
// Our text (UTF-8) and colours as wxWidgets takes them.

#include <wx/colour.h>
#include <wx/string.h>

#include <string>

#include "platform/dialog/dialog_template.h"

namespace kestrim::ui {

inline wxString FromUtf8(const std::string& text) {
  return wxString::FromUTF8(text.data(), text.size());
}

inline std::string ToUtf8(const wxString& text) { return std::string(text.utf8_str()); }

inline wxColour ToWx(Rgb rgb) { return wxColour(rgb.red, rgb.green, rgb.blue); }

}  // namespace kestrim::ui
