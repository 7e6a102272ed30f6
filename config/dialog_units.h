// Dialog units, shared with the platform's dialogs: see platform/user/dialog_units.h.
#pragma once

#include "platform/user/dialog_units.h"

namespace orvanta::config {

using platform::user::DialogBase;
using platform::user::ScaleRounded;
using platform::user::UnitRect;
using platform::user::UnitsToPixels;
using platform::user::UnitsToPixelsX;
using platform::user::UnitsToPixelsY;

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
