// The screen of the X11 desktop as one colour surface of the raster engine.
//
// The surface mirrors the root window. Before the engine reads an area, the
// area is fetched from the server; after a drawing step, only the pixels the
// step changed within the area it touched go back. Two presentations:
//
// - without a compositing manager, changed pixels are written onto the root
//   window through a context that includes inferiors, so they show over every
//   window until that window repaints itself;
// - with one, a full-screen 32-bit override-redirect overlay that takes no
//   input shows the owned pixels, opaque, and is transparent everywhere else.
//   Owned pixels are kept here with the desktop value they covered; a write
//   that gives a pixel its covered value back makes it unowned again.
//
// The presentation follows the _NET_WM_CM_Sn selection, watched through
// XFixes; a switch drops whatever was drawn. Program thread only.
#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

class Screen final : public gdi::SurfaceObserver {
 public:
  explicit Screen(Display* dpy);
  ~Screen() override;
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  gdi::Surface* surface() { return mirror_.get(); }
  bool composited() const { return composited_; }
  Window overlay() const { return overlay_; }
  // Handles an event of the connection; true when it was one of the screen's.
  bool handleEvent(const XEvent& e);
  // Makes every window repaint (no compositor) or drops every owned pixel.
  void invalidate();
  // One of our windows was mapped: the overlay stays above it.
  void windowMapped();

  void beforeRead(gdi::Surface& surface, const Rect& area) override;
  void afterWrite(gdi::Surface& surface, const Rect& area) override;

 private:
  void setComposited(bool on);
  void dropOwned();
  void fetch(const Rect& a);
  // Sends the changed pixels of the area as runs of one colour; false when there are too many.
  bool fillRuns(const Rect& a);

  Display* dpy_;
  int screenNo_;
  Window root_;
  int width_, height_;
  std::unique_ptr<gdi::Surface> mirror_;
  // The pixels as the server last had them from us or gave them to us, and
  // the desktop value under each owned pixel (with a compositor).
  std::vector<gdi::Pixel> shadow_, covered_;
  std::unique_ptr<Image> rootImage_, overlayImage_;
  GC rootGc_ = nullptr;
  GC overlayGc_ = nullptr;
  Window overlay_ = 0;
  Window repainter_ = 0;
  Visual* argbVisual_ = nullptr;
  Colormap argbColormap_ = 0;
  Atom cmAtom_ = 0;
  int fixesEvent_ = 0;
  bool composited_ = false;
};

}  // namespace platform::x11
