#include "dialog_units.h"

namespace kestrim::ui {

namespace {
// a * b / c rounded to the nearest integer, for the non-negative values of a layout.
int MulDivRounded(int a, int b, int c) { return (a * b + c / 2) / c; }
}  // namespace

DialogBaseUnits BaseUnitsFromFont(int widthOf52Letters, int charHeight) {
  return {.x = (widthOf52Letters / 26 + 1) / 2, .y = charHeight};
}

PixelRect ToPixels(DialogBaseUnits base, int x, int y, int width, int height) {
  return {.x = MulDivRounded(x, base.x, 4),
          .y = MulDivRounded(y, base.y, 8),
          .width = MulDivRounded(width, base.x, 4),
          .height = MulDivRounded(height, base.y, 8)};
}

}  // namespace kestrim::ui
