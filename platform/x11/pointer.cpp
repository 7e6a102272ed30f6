#include "platform/x11/pointer.h"

#include <X11/Xatom.h>
#include <X11/Xcursor/Xcursor.h>
#include <X11/cursorfont.h>
#include <X11/extensions/Xfixes.h>
#include <unistd.h>

#include "platform/x11/xutil.h"

namespace platform::x11 {

namespace {

constexpr const char* kArrow = "left_ptr";

bool SameImage(const user::CursorImage& a, const user::CursorImage& b) {
  return a.size == b.size && a.hotSpot == b.hotSpot && a.cells == b.cells && a.themeName == b.themeName;
}

}  // namespace

Pointer::Pointer(Display* dpy) : dpy_(dpy), root_(DefaultRootWindow(dpy)) {
  leftover_ = XInternAtom(dpy_, "_ORVANTA_ARROW_REPLACEMENT", False);
  repairLeftover();
  // Named "left_ptr" as a themed arrow is, so that a replacement of the
  // standard arrow also changes the pointer our grabs and pop-ups show.
  arrow_ = loadArrow();
  XFixesSetCursorName(dpy_, arrow_, kArrow);
  XSync(dpy_, False);  // made before another connection names it (see cursorFor)
}

// The desktop's standard arrow: the cursor theme's, else the cursor font's.
Cursor Pointer::loadArrow() {
  const Cursor themed = XcursorLibraryLoadCursor(dpy_, kArrow);
  return themed ? themed : XCreateFontCursor(dpy_, XC_left_ptr);
}

Pointer::~Pointer() {
  restoreArrow();
  if (hidden_) XFixesShowCursor(dpy_, root_);
  for (const Made& m : made_) XFreeCursor(dpy_, m.cursor);
  if (arrow_) XFreeCursor(dpy_, arrow_);
  XSync(dpy_, False);
}

Point Pointer::position() {
  Window r, c;
  int x = 0, y = 0, wx, wy;
  unsigned mask;
  XQueryPointer(dpy_, root_, &r, &c, &x, &y, &wx, &wy, &mask);
  return {x, y};
}

void Pointer::moveTo(Point p) {
  XWarpPointer(dpy_, None, root_, 0, 0, 0, 0, p.x, p.y);
  XFlush(dpy_);
}

Cursor Pointer::load(const user::CursorImage& image) {
  if (!image.themeName.empty()) {
    // The desktop's own picture: the cursor theme's, else the core cursor font's.
    if (const Cursor c = XcursorLibraryLoadCursor(dpy_, image.themeName.c_str())) return c;
    const int shape = XcursorLibraryShape(image.themeName.c_str());
    if (shape >= 0) return XCreateFontCursor(dpy_, static_cast<unsigned>(shape));
  }
  XcursorImage* x = XcursorImageCreate(image.size.cx, image.size.cy);
  if (!x) return None;
  x->xhot = static_cast<XcursorDim>(image.hotSpot.x);
  x->yhot = static_cast<XcursorDim>(image.hotSpot.y);
  for (int y = 0; y < image.size.cy; ++y)
    for (int i = 0; i < image.size.cx; ++i) {
      XcursorPixel p = 0;
      switch (image.at(i, y)) {
        case user::CursorImage::Transparent: p = 0; break;
        // An image cursor cannot invert what lies below. Inverting cells lie
        // inside a black outline: white there keeps the shape seen on dark
        // and light pictures alike, as the inversion did.
        case user::CursorImage::White:
        case user::CursorImage::Inverted: p = 0xFFFFFFFFu; break;
        case user::CursorImage::Black: p = 0xFF000000u; break;
      }
      x->pixels[y * image.size.cx + i] = p;
    }
  const Cursor c = XcursorImageLoadCursor(dpy_, x);
  XcursorImageDestroy(x);
  return c;
}

Cursor Pointer::cursorFor(const user::CursorImage* image) {
  // The platform's picture of the standard arrow stands for the desktop's own.
  if (!image || SameImage(*image, *user::StandardArrow())) return arrow_;
  for (const Made& m : made_)
    if (SameImage(m.image, *image)) return m.cursor;
  const Cursor c = load(*image);
  if (!c) return c;
  made_.push_back({*image, c});
  // The input thread's grabs name the cursor on a connection of their own.
  // The server reads its clients in an order of its own, so only a round
  // trip here makes sure it has made the cursor before that request comes;
  // a grab naming a cursor not yet made fails with BadCursor.
  XSync(dpy_, False);
  return c;
}

void Pointer::setShown(bool shown) {
  // The server counts hide requests per client; ours is one bit.
  if (shown == !hidden_) return;
  hidden_ = !shown;
  if (hidden_)
    XFixesHideCursor(dpy_, root_);
  else
    XFixesShowCursor(dpy_, root_);
  XFlush(dpy_);
}

void Pointer::replaceArrow(const user::CursorImage* image) {
  if (!image) {
    restoreArrow();
    return;
  }
  const std::string pid = std::to_string(getpid());
  if (!original_) {
    // A copy of the standard arrow as it is, under a name of its own.
    original_ = loadArrow();
    originalName_ = "orvanta_arrow_" + pid;
    XFixesSetCursorName(dpy_, original_, originalName_.c_str());
  }
  const Cursor next = load(*image);
  if (!next) return;
  const std::string nextName = "orvanta_arrow_" + pid + "_" + std::to_string(++replacements_);
  XFixesSetCursorName(dpy_, next, nextName.c_str());
  XFixesChangeCursorByName(dpy_, next, replacementName_.empty() ? kArrow : replacementName_.c_str());
  replacementName_ = nextName;
  XChangeProperty(dpy_, root_, leftover_, XA_STRING, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(replacementName_.data()),
                  static_cast<int>(replacementName_.size()));
  // The cursors changed take the replacement's picture; its own resource is not needed.
  XFreeCursor(dpy_, next);
  XSync(dpy_, False);
}

void Pointer::restoreArrow() {
  if (replacementName_.empty() || !original_) return;
  XFixesChangeCursorByName(dpy_, original_, replacementName_.c_str());
  XFixesSetCursorName(dpy_, original_, kArrow);
  XDeleteProperty(dpy_, root_, leftover_);
  XFreeCursor(dpy_, original_);
  original_ = None;
  replacementName_.clear();
  XSync(dpy_, False);
}

// A program that died left its replacement on the screen and its copy gone:
// the theme's own arrow takes the replacement's place.
void Pointer::repairLeftover() {
  const std::string name = PropertyText(dpy_, root_, leftover_, XA_STRING, 1024);
  if (name.empty()) return;
  const Cursor arrow = loadArrow();
  XFixesChangeCursorByName(dpy_, arrow, name.c_str());
  XFixesSetCursorName(dpy_, arrow, kArrow);
  XFreeCursor(dpy_, arrow);
  XDeleteProperty(dpy_, root_, leftover_);
  XSync(dpy_, False);
}

}  // namespace platform::x11
