// The stacking of the compositing presentation's overlay among the desktop's
// top-level windows. From the bottom: other programs' windows, our pop-ups
// (the slide show), the overlay, then our own dialogs and message boxes.
#pragma once

#include <X11/Xlib.h>

#include <vector>

namespace platform::x11 {

// Puts `overlay` above every other program's window and below this
// process's own managed windows (a dialog, a message box: a top-level whose
// _NET_WM_PID, on it or on the client inside a window manager's frame, is
// ours) that lie above them: right below the lowest of those. Does nothing
// when the overlay is where it belongs. Returns true when it moved the
// overlay.
bool KeepOverlayOnTop(Display* dpy, Window root, Window overlay);

// Under a window manager our dialogs and message boxes are managed windows
// that ask to stay on top (_NET_WM_STATE_ABOVE), and the manager stacks
// their frames among the managed windows only: below our override-redirect
// windows (`ours`: the shown pop-ups and the overlay), so a dialog opened
// during a slide show would have the keyboard but lie hidden under the
// slide. Puts `ours` (in their present order) right below the lowest such
// dialog of ours that has nothing but our windows above it. Does nothing
// when they are below it already. Returns true when it restacked.
bool KeepOurDialogsAbove(Display* dpy, Window root, const std::vector<Window>& ours);

}  // namespace platform::x11
