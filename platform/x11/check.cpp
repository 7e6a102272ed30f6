/*
 * Tests whether an X display can be reached and has what the program depends on, and words the
 * outcome as text, where an empty string means no problem. CheckPlatform opens a connection of its
 * own, fills an ExtensionSupport from the server's answers and hands it to DescribeMissing, which
 * turns the flags into sentences. DisplayProblem stops earlier: it only tries to connect, and
 * returns its reason as one line.
 */
#include "platform/x11/check.h"

#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>

#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/x11/xutil.h"

namespace platform::x11 {

std::string DescribeMissing(const ExtensionSupport& support) {
  std::vector<std::string> missing;
  if (!support.xtest) missing.push_back("XTest");
  if (!support.xinput22) missing.push_back("XInput 2.2");
  if (!support.xfixes) missing.push_back("XFixes");
  std::string text;
  if (!missing.empty()) {
    text = "The X server lacks what the program needs to follow and replay the mouse and keyboard (";
    // With XTest and XFixes missing the brackets hold "XTest, XFixes": the separator goes before
    // each name but the first.
    for (std::size_t i = 0; i < missing.size(); ++i) text += (i ? ", " : "") + missing[i];
    text += ").";
  }
  if (!support.trueColor24) {
    if (!text.empty()) text += "\n";
    text += "The screen is not a 24-bit true-colour screen; set the display to 24-bit colour.";
  }
  if (!support.rightButtonFree) {
    if (!text.empty()) text += "\n";
    text += kRightButtonHeld;
  }
  return text;
}

std::string DisplayProblem() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return "cannot open the X display: DISPLAY is not set";
  // Two tries: a server that has only just started may refuse the first.
  Display* dpy = XOpenDisplay(name);
  if (!dpy) {
    usleep(200000);
    dpy = XOpenDisplay(name);
  }
  if (!dpy) return std::string("cannot open the X display '") + name + "'";
  XCloseDisplay(dpy);
  return {};
}

std::string CheckPlatform(const std::string& display, bool probeRightButton) {
  InstallErrorHandler();
  Display* dpy = OpenDisplay(display.empty() ? nullptr : display.c_str());
  if (!dpy) return "The program cannot connect to the X display " + (display.empty() ? std::string("$DISPLAY") : display) + ".";
  ExtensionSupport support;
  int event = 0, error = 0, major = 0, minor = 0, opcode = 0;
  support.xtest = XTestQueryExtension(dpy, &event, &error, &major, &minor);
  // XIQueryVersion reads these as the version the client asks for and overwrites them with the
  // server's, so they are set again after XTest used them.
  major = 2;
  minor = 2;
  support.xinput22 = XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error) &&
                     XIQueryVersion(dpy, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2));
  support.xfixes = XFixesQueryExtension(dpy, &event, &error);
  support.trueColor24 = IsTrueColor24(dpy, DefaultScreen(dpy));
  // Without the probe rightButtonFree keeps its default of true, so nothing is said about the
  // button.
  if (probeRightButton) {
    // The right button must be ours to grab when the program is idle.
    const Window root = DefaultRootWindow(dpy);
    ErrorTrap trap(dpy);
    // A refused grab is reported only as an X error, so the trap must stand before the request
    // goes out.
    XGrabButton(dpy, Button3, AnyModifier, root, False, ButtonPressMask | ButtonReleaseMask, GrabModeAsync,
                GrabModeAsync, None, None);
    const int code = trap.code();
    XUngrabButton(dpy, Button3, AnyModifier, root);
    XSync(dpy, False);
    support.rightButtonFree = code != BadAccess;
  }
  XCloseDisplay(dpy);
  return DescribeMissing(support);
}

}  // namespace platform::x11
