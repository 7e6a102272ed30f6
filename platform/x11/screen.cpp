#include "platform/x11/screen.h"

#include <cstring>

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <string>

namespace platform::x11 {

using gdi::Pixel;

Screen::Screen(Display* dpy) : dpy_(dpy), screenNo_(DefaultScreen(dpy)), root_(RootWindow(dpy, screenNo_)) {
  width_ = DisplayWidth(dpy_, screenNo_);
  height_ = DisplayHeight(dpy_, screenNo_);
  mirror_ = gdi::Surface::Create(gdi::Format::Color, width_, height_);
  const std::size_t n = static_cast<std::size_t>(width_) * height_;
  shadow_.assign(n, 0);
  covered_.assign(n, 0);
  rootImage_ = std::make_unique<Image>(dpy_, DefaultVisual(dpy_, screenNo_), DefaultDepth(dpy_, screenNo_), width_,
                                       height_);
  XGCValues v{};
  v.subwindow_mode = IncludeInferiors;
  v.graphics_exposures = False;
  rootGc_ = XCreateGC(dpy_, root_, GCSubwindowMode | GCGraphicsExposures, &v);

  XVisualInfo info;
  if (XMatchVisualInfo(dpy_, screenNo_, 32, TrueColor, &info)) {
    argbVisual_ = info.visual;
    argbColormap_ = XCreateColormap(dpy_, root_, argbVisual_, AllocNone);
    overlayImage_ = std::make_unique<Image>(dpy_, argbVisual_, 32, width_, height_);
  }

  int fixesError = 0;
  if (XFixesQueryExtension(dpy_, &fixesEvent_, &fixesError)) {
    cmAtom_ = XInternAtom(dpy_, ("_NET_WM_CM_S" + std::to_string(screenNo_)).c_str(), False);
    XFixesSelectSelectionInput(dpy_, root_, cmAtom_,
                               XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask |
                                   XFixesSelectionClientCloseNotifyMask);
  }
  if (mirror_) {
    mirror_->setObserver(this);
    fetch(mirror_->bounds());
  }
  if (cmAtom_) setComposited(XGetSelectionOwner(dpy_, cmAtom_) != None);
  XFlush(dpy_);
}

Screen::~Screen() {
  if (overlay_) XDestroyWindow(dpy_, overlay_);
  if (repainter_) XDestroyWindow(dpy_, repainter_);
  if (overlayGc_) XFreeGC(dpy_, overlayGc_);
  if (rootGc_) XFreeGC(dpy_, rootGc_);
  overlayImage_.reset();
  rootImage_.reset();
  if (argbColormap_) XFreeColormap(dpy_, argbColormap_);
  XSync(dpy_, False);
}

bool Screen::handleEvent(const XEvent& e) {
  if (!cmAtom_ || e.type != fixesEvent_ + XFixesSelectionNotify) return false;
  const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
  if (n.selection != cmAtom_) return false;
  setComposited(n.subtype == XFixesSetSelectionOwnerNotify && n.owner != None);
  return true;
}

void Screen::setComposited(bool on) {
  if (on == composited_ && (overlay_ != 0) == on) return;
  if (!on) {
    // Without a compositor the overlay's transparent pixels would be black:
    // it goes at once.
    if (overlay_) {
      XDestroyWindow(dpy_, overlay_);
      overlay_ = 0;
      XFlush(dpy_);
    }
    composited_ = false;
    dropOwned();
    return;
  }
  // What was drawn on the root window is dropped with the old presentation.
  if (!composited_) invalidate();
  composited_ = true;
  dropOwned();
  if (!argbVisual_ || !overlayImage_ || !overlayImage_->ok()) return;
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0;
  a.border_pixel = 0;
  a.colormap = argbColormap_;
  overlay_ = XCreateWindow(dpy_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0, 32,
                           InputOutput, argbVisual_, CWOverrideRedirect | CWBackPixel | CWBorderPixel | CWColormap, &a);
  // Clicks go through to the windows below.
  XserverRegion empty = XFixesCreateRegion(dpy_, nullptr, 0);
  XFixesSetWindowShapeRegion(dpy_, overlay_, ShapeInput, 0, 0, empty);
  XFixesDestroyRegion(dpy_, empty);
  XStoreName(dpy_, overlay_, "orvanta screen");
  if (!overlayGc_) overlayGc_ = XCreateGC(dpy_, overlay_, 0, nullptr);
  XMapRaised(dpy_, overlay_);
  XSync(dpy_, False);
}

void Screen::windowMapped() {
  if (overlay_) {
    XRaiseWindow(dpy_, overlay_);
    XFlush(dpy_);
  }
}

void Screen::dropOwned() {
  if (!mirror_) return;
  for (int y = 0; y < height_; ++y) {
    Pixel* row = mirror_->row(y);
    Pixel* shadow = shadow_.data() + static_cast<std::size_t>(y) * width_;
    const Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = 0; x < width_; ++x) {
      if (gdi::IsOwned(row[x])) row[x] = composited_ ? covered[x] & gdi::kColorBits : row[x] & gdi::kColorBits;
      shadow[x] = row[x];
    }
  }
  if (overlay_) {
    XClearWindow(dpy_, overlay_);
    XFlush(dpy_);
  }
}

void Screen::invalidate() {
  if (composited_) {
    dropOwned();
    return;
  }
  // Mapping a window over the whole screen and taking it away again makes
  // every window below it repaint.
  if (!repainter_) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    repainter_ = XCreateWindow(dpy_, root_, 0, 0, static_cast<unsigned>(width_), static_cast<unsigned>(height_), 0,
                               CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixmap, &a);
  }
  XMapRaised(dpy_, repainter_);
  XUnmapWindow(dpy_, repainter_);
  XSync(dpy_, False);
  dropOwned();
}

void Screen::fetch(const Rect& a) {
  const int w = a.width(), h = a.height();
  if (!rootImage_->get(root_, a.left, a.top, w, h)) return;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = rootImage_->row(y, w);
    Pixel* row = mirror_->row(a.top + y) + a.left;
    Pixel* shadow = shadow_.data() + static_cast<std::size_t>(a.top + y) * width_ + a.left;
    // Most rows hold nothing of ours: those are plain copies of the screen.
    Pixel any = 0;
    for (int x = 0; x < w; ++x) any |= shadow[x];
    if (!gdi::IsOwned(any)) {
      for (int x = 0; x < w; ++x) row[x] = shadow[x] = in[x] & gdi::kColorBits;
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const Pixel live = in[x] & gdi::kColorBits;
      // Owned pixels stay ours: with a compositor they are taken from memory
      // (the compositor may not have shown the last write yet); without one,
      // as long as no window has painted over them.
      if (gdi::IsOwned(shadow[x]) && (composited_ || (shadow[x] & gdi::kColorBits) == live)) {
        row[x] = shadow[x];
        continue;
      }
      row[x] = shadow[x] = live;
    }
  }
}

void Screen::beforeRead(gdi::Surface&, const Rect& area) {
  const Rect a = area.intersected(mirror_->bounds());
  if (!a.empty()) fetch(a);
}

bool Screen::fillRuns(const Rect& a) {
  constexpr std::size_t kMaxRuns = 256;
  struct Run {
    Pixel colour;
    XRectangle rect;
  };
  std::vector<Run> runs;
  for (int y = a.top; y < a.bottom; ++y) {
    const Pixel* row = mirror_->row(y);
    const Pixel* shadow = shadow_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = a.left; x < a.right;) {
      if (row[x] == shadow[x]) {
        ++x;
        continue;
      }
      const Pixel colour = row[x] & gdi::kColorBits;
      int e = x + 1;
      while (e < a.right && row[e] != shadow[e] && (row[e] & gdi::kColorBits) == colour) ++e;
      if (runs.size() == kMaxRuns) return false;  // too many: the image does it better
      runs.push_back({colour, {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(e - x), 1}});
      x = e;
    }
  }
  std::stable_sort(runs.begin(), runs.end(), [](const Run& l, const Run& r) { return l.colour < r.colour; });
  std::vector<XRectangle> rects;
  for (std::size_t i = 0; i < runs.size();) {
    rects.clear();
    std::size_t j = i;
    for (; j < runs.size() && runs[j].colour == runs[i].colour; ++j) rects.push_back(runs[j].rect);
    XSetForeground(dpy_, rootGc_, runs[i].colour);
    XFillRectangles(dpy_, root_, rootGc_, rects.data(), static_cast<int>(rects.size()));
    i = j;
  }
  XFlush(dpy_);
  for (int y = a.top; y < a.bottom; ++y)
    std::memcpy(shadow_.data() + static_cast<std::size_t>(y) * width_ + a.left, mirror_->row(y) + a.left,
                sizeof(Pixel) * static_cast<std::size_t>(a.width()));
  return true;
}

void Screen::afterWrite(gdi::Surface&, const Rect& area) {
  const Rect a = area.intersected(mirror_->bounds());
  if (a.empty()) return;
  const int w = a.width(), h = a.height();
  // Which pixels did the step change, and were they all of the area?
  std::size_t changed = 0, newlyOwned = 0;
  for (int y = a.top; y < a.bottom; ++y) {
    const Pixel* row = mirror_->row(y);
    const Pixel* shadow = shadow_.data() + static_cast<std::size_t>(y) * width_;
    // A row the step left as it was needs no look at its pixels.
    if (std::memcmp(row + a.left, shadow + a.left, sizeof(Pixel) * static_cast<std::size_t>(w)) == 0) continue;
    for (int x = a.left; x < a.right; ++x) {
      if (row[x] == shadow[x]) continue;
      ++changed;
      if (gdi::IsOwned(row[x]) && !gdi::IsOwned(shadow[x])) ++newlyOwned;
    }
  }
  if (changed == 0) return;
  const bool whole = changed == static_cast<std::size_t>(w) * h;

  if (!composited_) {
    // A step that changed a few runs of pixels (a line, an outline) sends
    // them as rectangles of one colour: no read-back, no wait for the server.
    if (!whole && fillRuns(a)) return;
    // Pixels of the area that the step left alone keep what the screen shows now.
    if (!whole && !rootImage_->get(root_, a.left, a.top, w, h)) return;
    for (int y = 0; y < h; ++y) {
      std::uint32_t* out = rootImage_->row(y, w);
      Pixel* row = mirror_->row(a.top + y) + a.left;
      Pixel* shadow = shadow_.data() + static_cast<std::size_t>(a.top + y) * width_ + a.left;
      for (int x = 0; x < w; ++x) {
        if (row[x] != shadow[x] || whole) out[x] = row[x] & gdi::kColorBits;
        shadow[x] = row[x];
      }
    }
    rootImage_->put(root_, rootGc_, a.left, a.top, w, h);
    return;
  }

  // The desktop values that newly owned pixels cover.
  const bool haveLive = newlyOwned > 0 && rootImage_->get(root_, a.left, a.top, w, h);
  // The changed pixels as runs of one overlay value, while there are few.
  constexpr std::size_t kMaxRuns = 256;
  struct Run {
    std::uint32_t argb;
    XRectangle rect;
  };
  std::vector<Run> runs;
  bool manyRuns = false;
  for (int y = 0; y < h; ++y) {
    Pixel* row = mirror_->row(a.top + y) + a.left;
    const std::size_t base = static_cast<std::size_t>(a.top + y) * width_ + a.left;
    Pixel* shadow = shadow_.data() + base;
    Pixel* covered = covered_.data() + base;
    const std::uint32_t* live = haveLive ? rootImage_->row(y, w) : nullptr;
    for (int x = 0; x < w; ++x) {
      if (row[x] == shadow[x]) continue;
      if (gdi::IsOwned(row[x])) {
        if (!gdi::IsOwned(shadow[x]))
          covered[x] = live ? live[x] & gdi::kColorBits : shadow[x] & gdi::kColorBits;
        else if ((row[x] & gdi::kColorBits) == covered[x])
          row[x] = covered[x];  // given back what it covered: no longer ours
      }
      shadow[x] = row[x];
      if (manyRuns) continue;
      const std::uint32_t argb = gdi::IsOwned(row[x]) ? (0xFF000000u | (row[x] & gdi::kColorBits)) : 0u;
      Run* last = runs.empty() ? nullptr : &runs.back();
      if (last && last->argb == argb && last->rect.y == a.top + y && last->rect.x + last->rect.width == a.left + x) {
        ++last->rect.width;
      } else if (runs.size() == kMaxRuns) {
        manyRuns = true;
      } else {
        runs.push_back({argb, {static_cast<short>(a.left + x), static_cast<short>(a.top + y), 1, 1}});
      }
    }
  }
  if (!overlay_) return;
  if (!manyRuns) {
    // A few runs (a pen segment) go out as filled rectangles: no image to
    // copy and no wait for the server.
    std::stable_sort(runs.begin(), runs.end(), [](const Run& l, const Run& r) { return l.argb < r.argb; });
    std::vector<XRectangle> rects;
    for (std::size_t i = 0; i < runs.size();) {
      rects.clear();
      std::size_t j = i;
      for (; j < runs.size() && runs[j].argb == runs[i].argb; ++j) rects.push_back(runs[j].rect);
      XSetForeground(dpy_, overlayGc_, runs[i].argb);
      XFillRectangles(dpy_, overlay_, overlayGc_, rects.data(), static_cast<int>(rects.size()));
      i = j;
    }
    XFlush(dpy_);
    return;
  }
  for (int y = 0; y < h; ++y) {
    std::uint32_t* out = overlayImage_->row(y, w);
    const Pixel* row = mirror_->row(a.top + y) + a.left;
    for (int x = 0; x < w; ++x) out[x] = gdi::IsOwned(row[x]) ? (0xFF000000u | (row[x] & gdi::kColorBits)) : 0u;
  }
  overlayImage_->put(overlay_, overlayGc_, a.left, a.top, w, h);
}

}  // namespace platform::x11
