#pragma once
// Dialog units to pixels, as the dialog templates are measured. A dialog unit is a quarter of
// the dialog font's average character width across and an eighth of its character height
// down; the two base units come from the font the window really uses.

namespace kestrim::ui {

struct DialogBaseUnits {
  int x = 0;  // average character width in pixels, e.g. 6 for an 8-point sans font
  int y = 0;  // character height in pixels, e.g. 13
};

struct PixelRect {
  int x = 0, y = 0, width = 0, height = 0;
  bool operator==(const PixelRect&) const = default;
};

// Base units from the pixel width of the 52 letters "A".."Z", "a".."z" and the font's character
// height, rounded as the dialog manager of the replaced platform rounds them.
DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int charHeight);

// x * base.x / 4 and y * base.y / 8, each rounded to the nearest pixel.
PixelRect ToPixels(DialogBaseUnits base, int x, int y, int width, int height);

}  // namespace kestrim::ui
