/*
 * Turns one key or mouse record into XTest requests on the display connection the constructor
 * opens. send() holds a mutex for the whole record, so the requests of two callers never
 * interleave. If the connection could not be opened, ok() is false and send() does nothing.
 */
#include "platform/x11/injector.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "platform/user/input.h"
#include "platform/x11/keys.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

Injector::Injector(const std::string& display) {
  dpy_ = OpenDisplay(display.empty() ? nullptr : display.c_str());
}

Injector::~Injector() {
  if (dpy_) XCloseDisplay(dpy_);
}

void Injector::send(const InjectedInput& in) {
  if (!dpy_) return;
  std::lock_guard g(lock_);
  if (in.kind == InjectedInput::Key) {
    const KeySym sym = KeySymOfVk(in.vk);
    // A key with no keysym, or whose keysym is on no key of the current map, yields 0 and is
    // dropped.
    const KeyCode code = sym == NoSymbol ? 0 : XKeysymToKeycode(dpy_, sym);
    if (code) XTestFakeKeyEvent(dpy_, code, in.keyUp ? False : True, CurrentTime);
  } else {
    if (in.flags & user::MOUSEEVENTF_MOVE) {
      if (in.flags & user::MOUSEEVENTF_ABSOLUTE) {
        const int screen = DefaultScreen(dpy_);
        const long w = DisplayWidth(dpy_, screen), h = DisplayHeight(dpy_, screen);
        // Scales 65536 steps to the screen: at width 1920, dx 32768 gives 960 and 65535 gives
        // 1919.
        XTestFakeMotionEvent(dpy_, screen, static_cast<int>(in.dx * w / 65536), static_cast<int>(in.dy * h / 65536),
                             CurrentTime);
      } else {
        // Relative motion through XTest is never accelerated and stops at
        // the screen's edges, as the driver's mickeys expect.
        XTestFakeRelativeMotionEvent(dpy_, in.dx, in.dy, CurrentTime);
      }
    }
    // Buttons follow the motion, so a record with both clicks at the new position.
    if (in.flags & user::MOUSEEVENTF_LEFTDOWN) XTestFakeButtonEvent(dpy_, Button1, True, CurrentTime);
    if (in.flags & user::MOUSEEVENTF_LEFTUP) XTestFakeButtonEvent(dpy_, Button1, False, CurrentTime);
    if (in.flags & user::MOUSEEVENTF_RIGHTDOWN) XTestFakeButtonEvent(dpy_, Button3, True, CurrentTime);
    if (in.flags & user::MOUSEEVENTF_RIGHTUP) XTestFakeButtonEvent(dpy_, Button3, False, CurrentTime);
  }
  XSync(dpy_, False);
}

}  // namespace platform::x11
