// The platform check of start-up on the X11 desktop.
#pragma once

#include <string>

namespace platform::x11 {

// What the desktop lacks for the program, as text for the presenter; empty
// when nothing is missing. `display` empty: $DISPLAY. With `probeRightButton`,
// a passive grab of the right button is tried, to find another client's.
std::string CheckPlatform(const std::string& display, bool probeRightButton = true);

}  // namespace platform::x11
