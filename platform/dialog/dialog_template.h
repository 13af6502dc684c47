#pragma once
// Dialog templates as data: the window size, font, caption and style, and every control with
// its id, kind, text, rectangle (dialog units) and styles. The order of `controls` is the
// creation order, which is also the tab order among the controls that are tab stops.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrim::ui {

struct Rgb {
  std::uint8_t red = 0, green = 0, blue = 0;
  bool operator==(const Rgb&) const = default;
};

inline constexpr Rgb kDialogGrey{170, 170, 170};
inline constexpr Rgb kBlack{0, 0, 0};
inline constexpr Rgb kStatusRed{255, 0, 0};

enum class ControlKind { Static, Edit, PushButton, RichEdit };

// Style bits of a control.
enum ControlStyle : unsigned {
  kReadOnly = 1u << 0,
  kBorder = 1u << 1,
  kRightAlign = 1u << 2,
  kDigitsOnly = 1u << 3,  // the control refuses typed characters that are not digits
  kPassword = 1u << 4,    // shows a mask character for each character
  kDefaultButton = 1u << 5,
  kTabStop = 1u << 6,
  kAutoHScroll = 1u << 7,
};

inline constexpr int kNoId = -1;  // a static text without id

// The standard command ids: Enter and Escape send these.
inline constexpr int kIdOk = 1;
inline constexpr int kIdCancel = 2;

struct UnitRect {
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
};

struct ControlTemplate {
  int id = kNoId;
  ControlKind kind = ControlKind::Static;
  std::string text;
  int x = 0, y = 0, width = 0, height = 0;  // dialog units
  unsigned style = 0;
  // Room for a text the rectangle cannot show on one line, in dialog units: space the layout
  // leaves free around the rectangle, which it lies in. An edit or rich edit with room wraps
  // its text (at blanks; inside a word only one wider than the room) and takes the room while
  // its text needs it, its rectangle otherwise; no other control moves. Empty: the rectangle
  // is all.
  UnitRect room{};

  bool HasRoom() const { return room.width > 0 && room.height > 0; }
};

struct DialogTemplate {
  int id = 0;
  int width = 0, height = 0;  // dialog units
  std::string caption;
  std::string fontFace = "MS Sans Serif";
  int fontPoints = 8;
  bool centered = false;
  bool taskBar = true;       // listed in the task bar
  bool minMaxBoxes = false;  // minimise and maximise boxes
  bool systemMenu = true;
  std::vector<ControlTemplate> controls;

  const ControlTemplate* Find(int controlId) const {
    for (const auto& control : controls) {
      if (control.id == controlId) return &control;
    }
    return nullptr;
  }
};

// Default character format of a rich edit: height in twips (1/20 point), bold, and a text
// colour (unset: the control's default colour). Applies to every text later placed in it.
struct CharFormat {
  int heightTwips = 0;
  bool bold = false;
  bool hasColour = false;
  Rgb colour{};
};

// The look every window of the suite shares: a title banner of 20 points, plain, in the
// control's own colour, and a status line of 11 points, bold, red; both on the dialog grey.
inline constexpr CharFormat kBannerFormat{.heightTwips = 400, .bold = false};
inline constexpr CharFormat kStatusLineFormat{
    .heightTwips = 220, .bold = true, .hasColour = true, .colour = kStatusRed};

// An About box (template 100): 235 x 55 units, one or two lines of text at 40,10 and 40,25,
// and an OK button at 178,7 that closes it.
DialogTemplate AboutBoxTemplate(const std::string& caption, const std::string& firstLine,
                                const std::string& secondLine = {});

}  // namespace kestrim::ui
