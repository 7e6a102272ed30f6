#include "platform/x11/stacking.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <vector>

#include "platform/x11/xutil.h"

namespace platform::x11 {

namespace {

std::vector<Window> Children(Display* dpy, Window w) {
  Window root = 0, parent = 0, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> all;
  if (XQueryTree(dpy, w, &root, &parent, &children, &n) && children) all.assign(children, children + n);
  if (children) XFree(children);
  return all;
}

bool OwnPid(Display* dpy, Window w) {
  static const Atom pidAtom = XInternAtom(dpy, "_NET_WM_PID", False);
  Atom type = 0;
  int format = 0;
  unsigned long n = 0, after = 0;
  unsigned char* data = nullptr;
  bool ours = false;
  if (XGetWindowProperty(dpy, w, pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &n, &after, &data) == Success &&
      data && format == 32 && n == 1)
    ours = static_cast<pid_t>(*reinterpret_cast<const unsigned long*>(data)) == getpid();
  if (data) XFree(data);
  return ours;
}

// A top-level of ours that belongs above the overlay: the window itself or,
// under a window manager, the client inside its frame.
bool OursAbove(Display* dpy, Window w) {
  if (OwnPid(dpy, w)) return true;
  for (Window child : Children(dpy, w))
    if (OwnPid(dpy, child)) return true;
  return false;
}

}  // namespace

bool KeepOverlayOnTop(Display* dpy, Window root, Window overlay) {
  // Windows may go while we look: their errors are caught, not fatal.
  ErrorTrap trap(dpy);
  const std::vector<Window> stack = Children(dpy, root);  // bottom to top
  std::size_t at = stack.size();
  for (std::size_t i = 0; i < stack.size(); ++i)
    if (stack[i] == overlay) at = i;
  if (at == stack.size()) return false;
  // Above the overlay: the highest window that is not ours to leave there,
  // and the lowest of ours above that one.
  bool foreignAbove = false;
  Window lowestOurs = 0;
  for (std::size_t i = at + 1; i < stack.size(); ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, stack[i], &a) || a.map_state != IsViewable) continue;
    if (OursAbove(dpy, stack[i])) {
      if (!lowestOurs) lowestOurs = stack[i];
    } else {
      foreignAbove = true;
      lowestOurs = 0;
    }
  }
  if (!foreignAbove) return false;
  if (lowestOurs) {
    XWindowChanges c{};
    c.sibling = lowestOurs;
    c.stack_mode = Below;
    XConfigureWindow(dpy, overlay, CWSibling | CWStackMode, &c);
  } else {
    XRaiseWindow(dpy, overlay);
  }
  XFlush(dpy);
  trap.code();
  return true;
}

}  // namespace platform::x11
