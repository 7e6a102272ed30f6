// Our pop-up windows on the X11 desktop: override-redirect windows that lie
// above the applications, never take the focus and repaint themselves from
// their own content surface. Program thread only.
#pragma once

// Before X11's headers, which define None.
#include "platform/backend.h"

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/user/window.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

class Screen;

class Popups {
 public:
  Popups(Display* dpy, Screen& screen);
  ~Popups();
  Popups(const Popups&) = delete;
  Popups& operator=(const Popups&) = delete;

  void created(user::Hwnd hwnd, const user::WindowDesc& desc);
  void destroyed(user::Hwnd hwnd);
  void shown(user::Hwnd hwnd, bool shown);
  // Writes held back, or shown together in one put.
  void held(user::Hwnd hwnd, bool held);
  gdi::Surface* surface(user::Hwnd hwnd);
  // A bitmap the pop-up can take as its content without a copy, and the
  // exchange without a copy (see Backend::windowBitmap and
  // swapWindowContent); false when the bitmap cannot be taken so.
  gdi::Bitmap bitmap(user::Hwnd hwnd);
  bool swap(user::Hwnd hwnd, gdi::BitmapObject& bitmap);
  bool frame(user::Hwnd hwnd, Rect& frame) const;
  // The X window of a pop-up, 0 when the handle is none of ours.
  Window window(user::Hwnd hwnd) const;
  // The X windows of every pop-up.
  std::vector<Window> windows() const;
  // Expose events of our windows; true when it was one.
  bool handleEvent(const XEvent& e);
  // The pointer shape over our windows (None: the parent's).
  void setCursor(Cursor cursor);

 private:
  struct Popup;
  // A colour surface of w x h over a new shared image of the screen's
  // format, which the surface keeps; null where the format is not the engine's.
  std::unique_ptr<gdi::Surface> imageSurface(int w, int h);
  // The image a surface of imageSurface lies in, null for any other surface.
  std::shared_ptr<Image> imageOf(const gdi::Surface& surface) const;

  Display* dpy_;
  Screen& screen_;
  GC gc_ = nullptr;
  Cursor cursor_ = None;
  std::map<user::Hwnd, std::unique_ptr<Popup>> popups_;
  // Every image imageSurface made, the living ones let go of the connection
  // when the pop-ups end (a bitmap may outlive them).
  std::vector<std::weak_ptr<Image>> images_;
};

}  // namespace platform::x11
