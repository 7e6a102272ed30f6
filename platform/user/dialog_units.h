// Dialog units: the coordinates of a dialog template, scaled by the dialog
// font so that a layout keeps its proportions with any font. A horizontal
// unit is a quarter of the font's average character width, a vertical unit
// an eighth of its height.
#pragma once

#include "platform/types.h"

namespace platform::user {

// The dialog font's average character width and height, in pixels.
struct DialogBase {
  int charWidth = 0;
  int charHeight = 0;
};

// A control's place in a template: position and size in dialog units.
struct UnitRect {
  int x = 0;
  int y = 0;
  int cx = 0;
  int cy = 0;
};

// value * numerator / denominator rounded to the nearest integer, halves
// away from zero (templates hold negative positions, too).
constexpr int ScaleRounded(int value, int numerator, int denominator) {
  const long long n = static_cast<long long>(value) * numerator;
  const long long half = denominator / 2;
  return static_cast<int>(n >= 0 ? (n + half) / denominator : -((-n + half) / denominator));
}

constexpr int UnitsToPixelsX(int units, const DialogBase& base) { return ScaleRounded(units, base.charWidth, 4); }
constexpr int UnitsToPixelsY(int units, const DialogBase& base) { return ScaleRounded(units, base.charHeight, 8); }

// Position and size are scaled one by one, so that controls of equal size
// in units come out of equal size in pixels wherever they sit.
constexpr Rect UnitsToPixels(const UnitRect& r, const DialogBase& base) {
  const int left = UnitsToPixelsX(r.x, base);
  const int top = UnitsToPixelsY(r.y, base);
  return {left, top, left + UnitsToPixelsX(r.cx, base), top + UnitsToPixelsY(r.cy, base)};
}

}  // namespace platform::user
