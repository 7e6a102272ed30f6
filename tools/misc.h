// Clear Screen's repaint.
#pragma once

namespace orvanta::tools {

// Every window, the desktop included, repaints the whole screen from its own
// content; whatever the tools drew outside that painting is gone.
void ClearScreen();

}  // namespace orvanta::tools
