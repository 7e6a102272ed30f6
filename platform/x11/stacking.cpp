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

// Atoms are interned on each use (Xlib keeps them per connection): a tester
// may open more than one server, and each numbers its atoms its own way.
bool OwnPid(Display* dpy, Window w) {
  const std::vector<unsigned long> pid =
      PropertyItems(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), XA_CARDINAL, 1);
  return pid.size() == 1 && static_cast<pid_t>(pid[0]) == getpid();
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
  const Atom stateAtom = XInternAtom(dpy, "_NET_WM_STATE", False);
  const Atom aboveAtom = XInternAtom(dpy, "_NET_WM_STATE_ABOVE", False);
  auto above = [&](Window x) {
    const std::vector<unsigned long> states = PropertyItems(dpy, x, stateAtom, XA_ATOM, 32);
    return std::find(states.begin(), states.end(), aboveAtom) != states.end();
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
  if (std::find(stack.begin(), stack.end(), overlay) == stack.end()) return false;
  // From the top down to the highest window that is not ours to leave above
  // the overlay: the overlay belongs right below the lowest of ours there.
  // It is out of place below that window, and also above one of ours (a
  // raise of its own, answering an older restack, can land after one of our
  // dialogs was raised).
  Window lowestOurs = 0;
  bool overlaySeen = false, oursBelowOverlay = false;
  for (std::size_t i = stack.size(); i-- > 0;) {
    if (stack[i] == overlay) {
      overlaySeen = true;
      continue;
    }
    if (!Shows(dpy, screen, stack[i])) continue;
    if (!OursAbove(dpy, stack[i])) break;
    lowestOurs = stack[i];
    oursBelowOverlay = overlaySeen;
  }
  if (overlaySeen && !oursBelowOverlay) return false;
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
