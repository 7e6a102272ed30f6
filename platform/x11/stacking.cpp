#include "platform/x11/stacking.h"

#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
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

// A top-level that shows on the screen (`screen` its size): mapped, and not
// wholly off it (a window manager keeps a mapped 1 x 1 window at
// (-100, -100) for its own ends).
bool Shows(Display* dpy, const XWindowAttributes& screen, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(dpy, w, &a) || a.map_state != IsViewable) return false;
  const int right = a.x + a.width + 2 * a.border_width, bottom = a.y + a.height + 2 * a.border_width;
  return right > 0 && bottom > 0 && a.x < screen.width && a.y < screen.height;
}

// A top-level of ours that belongs above the overlay: the window itself or,
// under a window manager, the client inside its frame.
bool OursAbove(Display* dpy, Window w) {
  if (OwnPid(dpy, w)) return true;
  for (Window child : Children(dpy, w))
    if (OwnPid(dpy, child)) return true;
  return false;
}

// A window of ours that asks to stay above the others: its _NET_WM_STATE
// (on it or on the client inside a window manager's frame) holds
// _NET_WM_STATE_ABOVE.
bool AsksToStayAbove(Display* dpy, Window w) {
  static const Atom stateAtom = XInternAtom(dpy, "_NET_WM_STATE", False);
  static const Atom aboveAtom = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  auto above = [&](Window x) {
    Atom type = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char* data = nullptr;
    bool found = false;
    if (XGetWindowProperty(dpy, x, stateAtom, 0, 32, False, XA_ATOM, &type, &format, &n, &after, &data) == Success &&
        data && format == 32) {
      const auto* atoms = reinterpret_cast<const unsigned long*>(data);
      for (unsigned long i = 0; i < n && !found; ++i) found = atoms[i] == aboveAtom;
    }
    if (data) XFree(data);
    return found;
  };
  if (OwnPid(dpy, w)) return above(w);
  for (Window child : Children(dpy, w))
    if (OwnPid(dpy, child)) return above(child);
  return false;
}

}  // namespace

bool KeepOurDialogsAbove(Display* dpy, Window root, const std::vector<Window>& ours) {
  if (ours.empty()) return false;
  ErrorTrap trap(dpy);
  XWindowAttributes screen;
  if (!XGetWindowAttributes(dpy, root, &screen)) return false;
  const std::vector<Window> stack = Children(dpy, root);  // bottom to top
  auto isOurs = [&](Window w) { return std::find(ours.begin(), ours.end(), w) != ours.end(); };
  // From the top down, while only our windows lie above: the lowest dialog
  // that asks to stay above.
  Window dialog = 0;
  for (std::size_t i = stack.size(); i-- > 0;) {
    if (isOurs(stack[i]) || !Shows(dpy, screen, stack[i])) continue;
    if (!OursAbove(dpy, stack[i])) break;  // another program's window: ours stay where they are
    if (AsksToStayAbove(dpy, stack[i])) dialog = stack[i];
  }
  if (!dialog) return false;
  // Those of `ours` above the dialog go right below it, keeping their order.
  std::vector<Window> order{dialog};
  for (std::size_t i = stack.size(); i-- > 0 && stack[i] != dialog;)
    if (isOurs(stack[i])) order.push_back(stack[i]);
  if (order.size() == 1) return false;
  XRestackWindows(dpy, order.data(), static_cast<int>(order.size()));
  XFlush(dpy);
  trap.code();
  return true;
}

bool KeepOverlayOnTop(Display* dpy, Window root, Window overlay) {
  // Windows may go while we look: their errors are caught, not fatal.
  ErrorTrap trap(dpy);
  XWindowAttributes screen;
  if (!XGetWindowAttributes(dpy, root, &screen)) return false;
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
    if (!Shows(dpy, screen, stack[i])) continue;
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
