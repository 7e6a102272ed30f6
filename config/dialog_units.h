// Dialog units: the coordinates of a dialog template, scaled by the dialog
// font so that a layout keeps its proportions with any font. A horizontal
// unit is a quarter of the font's average character width, a vertical unit
// an eighth of its height.
#pragma once

#include "platform/types.h"

namespace orvanta::config {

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
constexpr platform::Rect UnitsToPixels(const UnitRect& r, const DialogBase& base) {
  const int left = UnitsToPixelsX(r.x, base);
  const int top = UnitsToPixelsY(r.y, base);
  return {left, top, left + UnitsToPixelsX(r.cx, base), top + UnitsToPixelsY(r.cy, base)};
}

}  // namespace orvanta::config

namespace orvanta::config {

// The kinds of control a dialog template holds.
enum class ControlKind {
  Text,           // static text, left aligned, wrapping
  CentredText,    // static text, centred, wrapping
  FramedPanel,    // the etched panel behind a dialog's controls
  Icon,           // a 32 x 32 picture (bitmap resource named by the text)
  Button,         // push button
  DefaultButton,  // the push button Enter presses
  CheckBox,
  DropDownList,   // a drop-down list that cannot be edited
  DropDownCombo,  // a drop-down list with an edit field
};

struct ControlTemplate {
  int id;  // -1: a control the program never addresses
  ControlKind kind;
  const char* text;  // UTF-8
  UnitRect units;
};

// A dialog: its client area in dialog units, placed at (units.x, units.y)
// of its owner's client area (or centred over the owner), with its font
// and its controls in tab order.
struct DialogTemplate {
  const char* caption;
  UnitRect units;
  bool centred;            // centred over the owner instead of at units.x, units.y
  const char* fontFace;    // empty: the desktop's own face
  int fontPoints;
  const ControlTemplate* controls;
  int controlCount;
};

}  // namespace orvanta::config
