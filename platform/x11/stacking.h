// The stacking of the compositing presentation's overlay among the desktop's
// top-level windows. From the bottom: other programs' windows, our pop-ups
// (the slide show), the overlay, then our own dialogs and message boxes.
#pragma once

#include <X11/Xlib.h>

namespace platform::x11 {

// Puts `overlay` back above every window that lies above it, except this
// process's own managed windows (a dialog, a message box: a top-level whose
// _NET_WM_PID, on it or on the client inside a window manager's frame, is
// ours), which stay above. Does nothing when the overlay is where it belongs.
// Returns true when it moved the overlay.
bool KeepOverlayOnTop(Display* dpy, Window root, Window overlay);

}  // namespace platform::x11
