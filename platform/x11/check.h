// The platform check of start-up on the X11 desktop.
#pragma once

#include <string>

namespace platform::x11 {

// Why no connection to the X display can be made, as one line for standard
// error ("cannot open the X display ':199'"); empty when one can.
std::string DisplayProblem();

// The refusal when another program holds the right mouse button.
inline constexpr const char* kRightButtonHeld =
    "Another program already uses the right mouse button for itself, so the program cannot call up its toolbar. "
    "Close that program and start this one again.";

// What the desktop lacks for the program, as text for the presenter; empty
// when nothing is missing. `display` empty: $DISPLAY. With `probeRightButton`,
// a passive grab of the right button is tried, to find another client's.
std::string CheckPlatform(const std::string& display, bool probeRightButton = true);

// What the server offers of the extensions the program needs.
struct ExtensionSupport {
  bool xtest = true;
  bool xinput22 = true;
  bool xfixes = true;
  bool rightButtonFree = true;  // no other client holds the right-button grab
  bool trueColor24 = true;      // the screen is 24-bit true colour
};
// The presenter's text for what is missing; empty when nothing is.
std::string DescribeMissing(const ExtensionSupport& support);

}  // namespace platform::x11
