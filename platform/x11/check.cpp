#include "platform/x11/check.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <vector>

#include "platform/x11/xutil.h"

namespace platform::x11 {

std::string CheckPlatform(const std::string& display, bool probeRightButton) {
  InstallErrorHandler();
  Display* dpy = OpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!dpy) return "Cannot connect to the X display " + (display.empty() ? std::string("$DISPLAY") : display) + ".";
  std::vector<std::string> missing;
  int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
  if (!XTestQueryExtension(dpy, &event, &error, &major, &minor)) missing.push_back("XTest");
  major = 2;
  minor = 2;
  if (!XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) ||
      XIQueryVersion(dpy, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2))
    missing.push_back("XInput 2.2");
  if (!XFixesQueryExtension(dpy, &event, &error)) missing.push_back("XFixes");

  std::string text;
  if (!missing.empty()) {
    text = "The X server lacks ";
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
    text += ".";
  }
  if (!probeRightButton) {
    XCloseDisplay(dpy);
    return text;
  }
  // The right button must be ours to grab when the program is idle.
  const Window root = DefaultRootWindow(dpy);
  ErrorTrap trap(dpy);
  XGrabButton(dpy, Button3, AnyModifier, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
              GrabModeAsync, None, None);
  const int code = trap.code();
  XUngrabButton(dpy, Button3, AnyModifier, root);
  XSync(dpy, False);
  if (code == BadAccess) {
    if (!text.empty()) text += "\n";
    text += "Another program holds the right mouse button (BadAccess on its grab).";
  }
  XCloseDisplay(dpy);
  return text;
}

}  // namespace platform::x11
