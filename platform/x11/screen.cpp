#include "platform/x11/screen.h"

#include "platform/x11/stacking.h"

#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <utility>

namespace platform::x11 {

using gdi::Pixel;

namespace {

// A pixel as it came from the server: only its colour counts (clients leave
// anything in the top byte of a 24-bit pixel, Qt an opaque alpha).
void TakeColour(Pixel* out, const std::uint32_t* in, int n) {
  for (int i = 0; i < n; ++i) out[i] = in[i] & gdi::kColorBits;
}

bool AnyOwnedPixel(const Pixel* p, int n) {
  Pixel a0 = 0, a1 = 0, a2 = 0, a3 = 0;
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    a0 |= p[i];
    a1 |= p[i + 1];
    a2 |= p[i + 2];
    a3 |= p[i + 3];
  }
  for (; i < n; ++i) a0 |= p[i];
  return gdi::IsOwned(a0 | a1 | a2 | a3);
}

// What the overlay shows of a pixel: ours opaque, anything else transparent.
std::uint32_t OverlayValue(Pixel p) { return gdi::IsOwned(p) ? (0xFF000000u | (p & gdi::kColorBits)) : 0u; }

// Changed pixels as runs of one value, sent as filled rectangles: a pen
// segment or an outline costs no image and no wait for the server. A run
// is horizontal; one that lies under a run of the row above with the same
// ends and value lengthens it instead (an outline's side is one rectangle).
// Pixels are added row by row, left to right.
class Runs {
 public:
  // `limited`: add refuses the run beyond kMax rectangles.
  explicit Runs(bool limited = true) : limited_(limited) {}
  // Adds the pixel at (x, y) after the last one; false once there are too many.
  bool add(std::uint32_t value, int x, int y) {
    if (open_ && open_->value == value && open_->rect.y == y && open_->rect.x + open_->rect.width == x) {
      ++open_->rect.width;
      return true;
    }
    if (open_ && !commit()) return false;
    open_ = Run{value, {static_cast<short>(x), static_cast<short>(y), 1, 1}};
    return true;
  }
  // Sends the runs; `flush` false leaves them in the connection's buffer.
  void send(Display* dpy, Drawable d, GC gc, bool flush = true) {
    finish();
    std::stable_sort(runs_.begin(), runs_.end(), [](const Run& l, const Run& r) { return l.value < r.value; });
    std::vector<XRectangle> rects;
    for (std::size_t i = 0; i < runs_.size();) {
      rects.clear();
      std::size_t j = i;
      for (; j < runs_.size() && runs_[j].value == runs_[i].value; ++j) rects.push_back(runs_[j].rect);
      XSetForeground(dpy, gc, runs_[i].value);
      XFillRectangles(dpy, d, gc, rects.data(), static_cast<int>(rects.size()));
      i = j;
    }
    if (flush) XFlush(dpy);
  }
  // The rectangles whatever their value, added to `out`.
  void appendRects(std::vector<XRectangle>& out) {
    finish();
    for (const Run& r : runs_) out.push_back(r.rect);
  }

 private:
  static constexpr std::size_t kMax = 256;
  struct Run {
    std::uint32_t value;
    XRectangle rect;
  };
  // Puts the open run into the rectangles: it lengthens the rectangle of
  // the row above with its ends and value, or becomes one.
  bool commit() {
    const Run run = *open_;
    open_.reset();
    if (run.rect.y != row_) {
      above_.swap(current_);
      if (run.rect.y != row_ + 1) above_.clear();
      current_.clear();
      next_ = 0;
      row_ = run.rect.y;
    }
    while (next_ < above_.size() && runs_[above_[next_]].rect.x < run.rect.x) ++next_;
    if (next_ < above_.size()) {
      Run& up = runs_[above_[next_]];
      if (up.rect.x == run.rect.x && up.rect.width == run.rect.width && up.value == run.value) {
        ++up.rect.height;
        current_.push_back(above_[next_++]);
        return true;
      }
    }
    if (limited_ && runs_.size() == kMax) return false;
    runs_.push_back(run);
    current_.push_back(runs_.size() - 1);
    return true;
  }
  void finish() {
    if (!open_) return;
    limited_ = false;  // the last run goes in whatever the count
    commit();
  }
  bool limited_;
  std::vector<Run> runs_;
  std::optional<Run> open_;
  // The rectangles that reach row row_ (current_) and row_ - 1 (above_),
  // left to right, and the next of above_ a run may lengthen.
  std::vector<std::size_t> above_, current_;
  std::size_t next_ = 0;
  int row_ = -2;
};

}  // namespace

Screen::Screen(Display* dpy) : dpy_(dpy), screenNo_(DefaultScreen(dpy)), root_(RootWindow(dpy, screenNo_)) {
  width_ = DisplayWidth(dpy_, screenNo_);
  height_ = DisplayHeight(dpy_, screenNo_);
  // Any other kind of screen has no surface (the platform check says why).
  if (!IsTrueColor24(dpy_, screenNo_)) return;
  Visual* visual = DefaultVisual(dpy_, screenNo_);
  const int depth = DefaultDepth(dpy_, screenNo_);
  mirrorImage_ = std::make_unique<Image>(dpy_, visual, depth, width_, height_);
  if (mirrorImage_->ok()) mirror_ = gdi::Surface::Wrap(width_, height_, mirrorImage_->pixels());
  words_ = (static_cast<std::size_t>(width_) + 63) / 64;
  owned_.assign(words_ * static_cast<std::size_t>(height_), 0);
  givenBack_.assign(owned_.size(), 0);
  rootImage_ = std::make_unique<Image>(dpy_, visual, depth, width_, height_);
  XGCValues v{};
  v.subwindow_mode = IncludeInferiors;
  v.graphics_exposures = False;
  rootGc_ = XCreateGC(dpy_, root_, GCSubwindowMode | GCGraphicsExposures, &v);

  XVisualInfo info;
  if (XMatchVisualInfo(dpy_, screenNo_, 32, TrueColor, &info)) {
    argbVisual_ = info.visual;
    argbColormap_ = XCreateColormap(dpy_, root_, argbVisual_, AllocNone);
    overlayImage_ = std::make_unique<Image>(dpy_, argbVisual_, 32, width_, height_);
    if (mirrorImage_->ok()) mirrorArgb_ = std::make_unique<Image>(*mirrorImage_, argbVisual_, 32);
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
  // Top-levels that map or restack, for the overlay's place among them.
  XSelectInput(dpy_, root_, SubstructureNotifyMask);
  XFlush(dpy_);
}

Screen::~Screen() {
  if (overlay_) XDestroyWindow(dpy_, overlay_);
  if (repainter_) XDestroyWindow(dpy_, repainter_);
  if (overlayGc_) XFreeGC(dpy_, overlayGc_);
  if (rootGc_) XFreeGC(dpy_, rootGc_);
  if (invertGc_) XFreeGC(dpy_, invertGc_);
  mirror_.reset();
  mirrorArgb_.reset();
  mirrorImage_.reset();
  overlayImage_.reset();
  rootImage_.reset();
  if (argbColormap_) XFreeColormap(dpy_, argbColormap_);
  XSync(dpy_, False);
}

bool Screen::handleEvent(const XEvent& e) {
  // A top-level mapped or restacked by anyone: the overlay goes back above
  // other programs' windows (a window mapped after a stroke would hide it)
  // and below ours. The overlay's own restacks count too: a raise that
  // answered an older event may have put it above a dialog raised since.
  if ((e.type == MapNotify && e.xmap.event == root_) ||
      (e.type == ConfigureNotify && e.xconfigure.event == root_)) {
    if (overlay_) KeepOverlayOnTop(dpy_, root_, overlay_);
    return true;
  }
  if (!cmAtom_ || e.type != fixesEvent_ + XFixesSelectionNotify) return false;
  const auto& n = reinterpret_cast<const XFixesSelectionNotifyEvent&>(e);
  if (n.selection != cmAtom_) return false;
  setComposited(n.subtype == XFixesSetSelectionOwnerNotify && n.owner != None);
  return true;
}

void Screen::setComposited(bool on) {
  keptArea_ = {};
  if (on == composited_ && (overlay_ != 0) == on) return;
  sendInverts(true);
  if (!on) {
    // Without a compositor the overlay's transparent pixels would be black:
    // it goes at once.
    if (overlay_) {
      XDestroyWindow(dpy_, overlay_);
      overlay_ = 0;
      XFlush(dpy_);
    }
    dropOwned();
    composited_ = false;
    std::vector<Pixel>().swap(covered_);  // kept only with a compositor
    return;
  }
  // What was drawn on the root window is dropped with the old presentation.
  if (!composited_) invalidate();
  covered_.resize(static_cast<std::size_t>(width_) * height_);
  composited_ = true;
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
  XStoreName(dpy_, overlay_, kOverlayName);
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

bool Screen::AnyBit(const std::vector<std::uint64_t>& plane, int y, int l, int r) const {
  if (l >= r) return false;
  const std::uint64_t* row = plane.data() + static_cast<std::size_t>(y) * words_;
  const int first = l >> 6, last = (r - 1) >> 6;
  const std::uint64_t head = ~std::uint64_t{0} << (l & 63), tail = ~std::uint64_t{0} >> (63 - ((r - 1) & 63));
  if (first == last) return (row[first] & head & tail) != 0;
  if (row[first] & head) return true;
  for (int i = first + 1; i < last; ++i)
    if (row[i]) return true;
  return (row[last] & tail) != 0;
}

bool Screen::allOwned(const Rect& a) const {
  const int first = a.left >> 6, last = (a.right - 1) >> 6;
  const std::uint64_t head = ~std::uint64_t{0} << (a.left & 63), tail = ~std::uint64_t{0} >> (63 - ((a.right - 1) & 63));
  for (int y = a.top; y < a.bottom; ++y) {
    const std::uint64_t* row = owned_.data() + static_cast<std::size_t>(y) * words_;
    if (first == last) {
      if ((row[first] & head & tail) != (head & tail)) return false;
      continue;
    }
    if ((row[first] & head) != head || (row[last] & tail) != tail) return false;
    for (int i = first + 1; i < last; ++i)
      if (row[i] != ~std::uint64_t{0}) return false;
  }
  return true;
}

void Screen::clearOwned(int y, int l, int r) {
  if (l >= r) return;
  std::uint64_t* row = owned_.data() + static_cast<std::size_t>(y) * words_;
  std::uint64_t* back = givenBack_.data() + static_cast<std::size_t>(y) * words_;
  const int first = l >> 6, last = (r - 1) >> 6;
  const std::uint64_t head = ~std::uint64_t{0} << (l & 63), tail = ~std::uint64_t{0} >> (63 - ((r - 1) & 63));
  auto giveBack = [&](int i, std::uint64_t mask) {
    back[i] |= row[i] & mask;
    row[i] &= ~mask;
  };
  givenBackAt_ = std::chrono::steady_clock::now();
  if (first == last) return giveBack(first, head & tail);
  giveBack(first, head);
  for (int i = first + 1; i < last; ++i) giveBack(i, ~std::uint64_t{0});
  giveBack(last, tail);
}

bool Screen::givenBackLately() {
  stampGivenBack();
  if (std::chrono::steady_clock::now() - givenBackAt_ <= kGivenBackTime) return true;
  std::fill(givenBack_.begin(), givenBack_.end(), 0);
  return false;
}

void Screen::dropOwned() {
  if (!mirror_) return;
  settle();
  keptArea_ = {};
  fetched_.clear();
  // Nothing is ours any more. With a compositor the whole screen is taken
  // afresh from the desktop; without one the windows are repainting what
  // was drawn over them.
  if (composited_) {
    // Owned pixels show what they covered until the compositor has taken the overlay's away.
    for (int y = 0; y < height_; ++y) {
      if (!anyOwned(y, 0, width_)) continue;
      Pixel* row = mirror_->row(y);
      Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
      for (int x = 0; x < width_; ++x)
        if (ownedBit(x, y)) std::swap(row[x], covered[x]);
      for (int x = 0; x < width_; ++x) covered[x] &= gdi::kColorBits;
      clearOwned(y, 0, width_);
    }
    fetch(mirror_->bounds());
  } else {
    std::fill(owned_.begin(), owned_.end(), 0);
    std::fill(givenBack_.begin(), givenBack_.end(), 0);
    for (int y = 0; y < height_; ++y) TakeColour(mirror_->row(y), mirror_->row(y), width_);
  }
  if (overlay_) {
    XClearWindow(dpy_, overlay_);
    XFlush(dpy_);
  }
}

void Screen::giveBackArea(const Rect& area, const gdi::Surface* content, int left, int top) {
  if (!composited_ || !mirror_) return;
  settle();
  keptArea_ = {};
  fetched_.clear();
  const Rect a = area.intersected(mirror_->bounds());
  bool any = false;
  for (int y = a.top; y < a.bottom; ++y) {
    if (!anyOwned(y, a.left, a.right)) continue;
    any = true;
    Pixel* row = mirror_->row(y);
    const Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
    const Pixel* shown = content ? content->row(y - top) : nullptr;
    for (int x = a.left; x < a.right; ++x)
      if (ownedBit(x, y)) row[x] = (shown ? shown[x - left] : covered[x]) & gdi::kColorBits;
    clearOwned(y, a.left, a.right);
  }
  if (any && overlay_) {
    XClearArea(dpy_, overlay_, a.left, a.top, static_cast<unsigned>(a.width()), static_cast<unsigned>(a.height()), False);
    XFlush(dpy_);
  }
}

void Screen::popupShown(const void* key, const Rect& rect, const gdi::Surface* content) {
  popupHidden(key);
  if (content) popups_.push_back({key, rect, content});
}

void Screen::popupHidden(const void* key) {
  std::erase_if(popups_, [key](const ShownPopup& p) { return p.key == key; });
}

const Screen::ShownPopup* Screen::popupAt(int x, int y) const {
  for (auto it = popups_.rbegin(); it != popups_.rend(); ++it)
    if (it->rect.contains({x, y})) return &*it;
  return nullptr;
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
  settle();
  keptArea_ = {};
  sendInverts(false);  // the read must see them
  const int w = a.width(), h = a.height();
  // With a compositor, pixels of ours are taken from memory: the compositor
  // may not have shown the last write yet, and the root window lies below them.
  bool keep = false;
  const bool lately = composited_ && givenBackLately();
  // Rows where one of our pop-ups lies take its content.
  auto overPopup = [&](int y) {
    if (!composited_) return false;
    for (const ShownPopup& p : popups_)
      if (y >= p.rect.top && y < p.rect.bottom && p.rect.left < a.right && a.left < p.rect.right) return true;
    return false;
  };
  if (composited_)
    for (int y = a.top; y < a.bottom && !keep; ++y)
      keep = anyOwned(y, a.left, a.right) || (lately && anyGivenBack(y, a.left, a.right)) || overPopup(y);
  if (composited_) noteFetched(a);
  // An area wholly ours (an outline about to be inverted back) is all in
  // memory, above any pop-up: no round trip to the server.
  if (keep && allOwned(a)) return;
  if (!keep && w == width_) {
    // Whole rows come straight into the surface.
    if (!mirrorImage_->getRows(root_, a.top, h)) return;
    for (int y = a.top; y < a.bottom; ++y) TakeColour(mirror_->row(y), mirror_->row(y), w);
    return;
  }
  if (!rootImage_->get(root_, a.left, a.top, w, h)) return;
  for (int y = 0; y < h; ++y) {
    const std::uint32_t* in = rootImage_->row(y, w);
    Pixel* row = mirror_->row(a.top + y) + a.left;
    const int sy = a.top + y;
    const bool popupRow = overPopup(sy);
    if (!keep || (!anyOwned(sy, a.left, a.right) && !(lately && anyGivenBack(sy, a.left, a.right)) && !popupRow)) {
      TakeColour(row, in, w);
      continue;
    }
    for (int x = 0; x < w; ++x) {
      const int sx = a.left + x;
      if (ownedBit(sx, sy)) continue;
      if (const ShownPopup* p = popupRow ? popupAt(sx, sy) : nullptr) {
        row[x] = p->content->row(sy - p->rect.top)[sx - p->rect.left] & gdi::kColorBits;
        clearGivenBackBit(sx, sy);
        continue;
      }
      const Pixel live = in[x] & gdi::kColorBits;
      if (lately && givenBackBit(sx, sy)) {
        // Given back lately: while the root still shows the ink that was
        // there, the compositor has not drawn its next frame, and memory
        // holds the pixel.
        if (live == covered_[static_cast<std::size_t>(sy) * width_ + sx]) continue;
        clearGivenBackBit(sx, sy);
      }
      row[x] = live;
    }
  }
}

void Screen::noteFetched(const Rect& a) {
  // A read and the write it prepares come close together; a long run of
  // reads with no write keeps only its latest areas.
  if (fetched_.size() == kFetchedKept) fetched_.erase(fetched_.begin());
  fetched_.push_back(a);
}

bool Screen::beginBatch(gdi::Surface&) {
  ++batch_;
  return true;
}

void Screen::endBatch(gdi::Surface&) {
  if (batch_ == 0 || --batch_ > 0) return;
  fetched_.clear();
  sendInverts(false);
  if (unsynced_)
    XSync(dpy_, False);
  else if (unflushed_)
    XFlush(dpy_);
  unflushed_ = unsynced_ = false;
}

bool Screen::invertsInPlace(const gdi::Surface&) const { return !composited_ && mirror_ != nullptr; }

void Screen::beforeInvert(gdi::Surface& surface, const Rect& area) {
  beforeWrite(surface, area, false);
  inverting_ = true;
}

void Screen::sendInverts(bool flush) {
  if (!inverts_.empty()) {
    if (!invertGc_) {
      XGCValues v{};
      v.function = GXinvert;
      v.subwindow_mode = IncludeInferiors;
      v.graphics_exposures = False;
      invertGc_ = XCreateGC(dpy_, root_, GCFunction | GCSubwindowMode | GCGraphicsExposures, &v);
    }
    XFillRectangles(dpy_, root_, invertGc_, inverts_.data(), static_cast<int>(inverts_.size()));
    inverts_.clear();
    unflushed_ = true;
  }
  if (flush && unflushed_) {
    XFlush(dpy_);
    unflushed_ = false;
  }
}

void Screen::beforeRead(gdi::Surface&, const Rect& area) {
  const Rect a = area.intersected(mirror_->bounds());
  if (!a.empty()) fetch(a);
}

void Screen::beforeWrite(gdi::Surface&, const Rect& area, bool everyPixel) {
  settle();  // the write changes pixels the server may still be taking
  pending_ = area.intersected(mirror_->bounds());
  pendingEvery_ = everyPixel;
  // With a compositor the old pixels are kept even when every one is set:
  // ink given back stays on the root until the compositor's next frame, and
  // a read must know it to tell that frame from the desktop.
  if ((everyPixel && !composited_) || pending_.empty() || pending_ == keptArea_) return;
  keptArea_ = {};
  const std::size_t w = static_cast<std::size_t>(pending_.width());
  before_.resize(w * static_cast<std::size_t>(pending_.height()));
  for (int y = pending_.top; y < pending_.bottom; ++y)
    std::memcpy(before_.data() + static_cast<std::size_t>(y - pending_.top) * w, mirror_->row(y) + pending_.left,
                sizeof(Pixel) * w);
}

void Screen::afterWrite(gdi::Surface&, const Rect& area) {
  const Rect a = area.intersected(mirror_->bounds());
  // A write that was not announced with this area has no old pixels to
  // compare with: it is sent whole.
  const bool every = pendingEvery_ || pending_ != a;
  if (!a.empty()) {
    if (composited_)
      writeOverlay(a, every);
    else if (inverting_ && !every)
      writeRootInverted(a);
    else
      writeRoot(a, every);
  }
  pending_ = {};
  inverting_ = false;
  if (batch_ == 0) fetched_.clear();
}

void Screen::writeRootInverted(const Rect& a) {
  // The server inverts what the screen shows there now, read or not.
  Runs runs(false);
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x)
      if (changed(x, y, false)) runs.add(0, x, y);
  runs.appendRects(inverts_);
  if (batch_ == 0) sendInverts(true);
}

void Screen::writeRoot(const Rect& a, bool every) {
  keptArea_ = {};
  sendInverts(false);  // in the order drawn
  const int w = a.width(), h = a.height();
  if (!every || static_cast<long long>(w) * h <= kRunArea) {
    Runs runs;
    bool few = true;
    for (int y = a.top; y < a.bottom && few; ++y) {
      const Pixel* row = mirror_->row(y);
      for (int x = a.left; x < a.right && few; ++x)
        if (changed(x, y, every)) few = runs.add(row[x] & gdi::kColorBits, x, y);
    }
    if (few) {
      runs.send(dpy_, root_, rootGc_, batch_ == 0);
      unflushed_ = unflushed_ || batch_ > 0;
      return;
    }
  }
  if (every) {
    // In a batch the puts wait for the server once, at its end: on the root
    // window a later write of the batch that the server reads with an
    // earlier put shows what the batch ends with anyway.
    if (batch_ > 0) {
      mirrorImage_->sendArea(root_, rootGc_, a.left, a.top, w, h);
      unsynced_ = true;
    } else {
      mirrorImage_->putArea(root_, rootGc_, a.left, a.top, w, h);
    }
    return;
  }
  // Pixels of the area that the write left alone keep what the screen shows now.
  if (!rootImage_->get(root_, a.left, a.top, w, h)) return;
  for (int y = 0; y < h; ++y) {
    std::uint32_t* out = rootImage_->row(y, w);
    const Pixel* row = mirror_->row(a.top + y);
    for (int x = 0; x < w; ++x)
      if (changed(a.left + x, a.top + y, false)) out[x] = row[a.left + x] & gdi::kColorBits;
  }
  rootImage_->put(root_, rootGc_, a.left, a.top, w, h);
}

void Screen::settle() {
  // The overlay's images, sent without a wait, may be written again.
  if (mirrorArgb_) mirrorArgb_->take();
  if (overlayImage_) overlayImage_->take();
  if (lateFresh_) std::exchange(lateFresh_, nullptr)();
  if (late_.empty()) return;
  const bool live = rootImage_->take();
  const int w = lateArea_.width();
  for (const LatePixel& p : late_) {
    if (!live) break;  // the desktop could not be read: memory is all there is
    const int x = static_cast<int>(p.at % static_cast<std::uint32_t>(width_)) - lateArea_.left;
    const int y = static_cast<int>(p.at / static_cast<std::uint32_t>(width_)) - lateArea_.top;
    const Pixel value = rootImage_->row(y, w)[x] & gdi::kColorBits;
    // Where the root still shows the ink given back there, memory holds the pixel.
    if (value != p.ink) covered_[p.at] = value;
  }
  late_.clear();
}

void Screen::writeOverlay(const Rect& a, bool every) {
  settle();
  keptArea_ = {};
  const int w = a.width(), h = a.height();
  if (every && static_cast<long long>(w) * h > kRunArea) return writeOverlayWhole(a);
  const bool announced = pending_ == a;  // before_ holds the area's old pixels
  // Rows the write concerns: those where a pixel of ours was or is. Their
  // pixels are looked at one by one, except in a row that the write filled
  // with none of ours: that row only loses its owned bits.
  enum Row : std::uint8_t { kAlone, kPixels, kGivenBack };
  std::vector<std::uint8_t> look(static_cast<std::size_t>(h), kAlone);
  int bandTop = a.bottom, bandBottom = a.top;
  bool anyNow = false, needLive = false;
  for (int y = a.top; y < a.bottom; ++y) {
    const Pixel* row = mirror_->row(y) + a.left;
    bool now = false, concerned = false;
    if (every) {
      now = AnyOwnedPixel(row, w);
      concerned = now || anyOwned(y, a.left, a.right);
    } else {
      // A row with changed pixels: they are looked at one by one.
      for (int x = 0; x < w; ++x) {
        if (!changed(a.left + x, y, false)) continue;
        concerned = true;
        if (gdi::IsOwned(row[x])) now = true;
      }
    }
    if (!concerned) continue;
    bandTop = std::min(bandTop, y);
    bandBottom = std::max(bandBottom, y + 1);
    if (!now && every) {
      for (int x = a.left; x < a.right; ++x)
        if (ownedBit(x, y)) covered_[static_cast<std::size_t>(y) * width_ + x] = inkBefore(x, y, announced) & gdi::kColorBits;
      clearOwned(y, a.left, a.right);
      look[static_cast<std::size_t>(y - a.top)] = kGivenBack;
      continue;
    }
    look[static_cast<std::size_t>(y - a.top)] = kPixels;
    anyNow = anyNow || now;
    needLive = needLive || now;
  }
  if (bandTop >= bandBottom) return;

  // The desktop values that newly owned pixels cover: read from the root,
  // unless this area was fetched for the drawing that led to this write
  // (a read-modify-write, or the pieces of one batch), which left them in
  // memory: the old pixels kept at the write's announcement.
  // The read does not wait: the pixels are given their values from it later.
  const bool fetchedNow = announced && std::find(fetched_.begin(), fetched_.end(), a) != fetched_.end();
  const bool asked = needLive && !fetchedNow && rootImage_->request(root_, a.left, a.top, w, h);
  if (asked) lateArea_ = a;
  Runs runs;
  bool few = !every || static_cast<long long>(w) * h <= kRunArea;
  for (int y = bandTop; y < bandBottom; ++y) {
    const std::uint8_t kind = look[static_cast<std::size_t>(y - a.top)];
    if (kind != kPixels) {
      if (kind == kGivenBack) few = false;  // the image clears that row
      continue;
    }
    Pixel* row = mirror_->row(y);
    Pixel* covered = covered_.data() + static_cast<std::size_t>(y) * width_;
    for (int x = a.left; x < a.right; ++x) {
      // Even a write that sets every pixel leaves alone one it set as it was.
      if (!changed(x, y, every && !announced)) continue;
      const bool was = ownedBit(x, y);
      if (gdi::IsOwned(row[x])) {
        if (!was) {
          // A pixel given back a moment ago may still show its old ink on
          // the root window: the desktop value is then the one in memory.
          if (asked)
            late_.push_back({static_cast<std::uint32_t>(static_cast<std::size_t>(y) * width_ + x),
                             givenBackBit(x, y) ? covered[x] : kNoInk});
          covered[x] = (announced ? before(x, y) : row[x]) & gdi::kColorBits;
          setOwnedBit(x, y, true);
        } else if ((row[x] & gdi::kColorBits) == covered[x]) {
          row[x] = covered[x];  // given back what it covered: no longer ours
          giveBack(x, y, inkBefore(x, y, announced));
        }
      } else if (was) {
        giveBack(x, y, inkBefore(x, y, announced));
      }
      if (few) few = runs.add(OverlayValue(row[x]), x, y);
    }
  }
  stampGivenBack();
  if (!overlay_) return;
  if (!anyNow && every) {
    // The write left nothing of ours in the band: it turns transparent.
    XClearArea(dpy_, overlay_, a.left, bandTop, static_cast<unsigned>(w), static_cast<unsigned>(bandBottom - bandTop),
               False);
    XFlush(dpy_);
    return;
  }
  if (few) {
    runs.send(dpy_, overlay_, overlayGc_, batch_ == 0);
    unflushed_ = unflushed_ || batch_ > 0;
    return;
  }
  const int bh = bandBottom - bandTop;
  for (int y = 0; y < bh; ++y) {
    std::uint32_t* out = overlayImage_->row(y, w);
    const Pixel* row = mirror_->row(bandTop + y) + a.left;
    for (int x = 0; x < w; ++x) out[x] = OverlayValue(row[x]);
  }
  overlayImage_->put(overlay_, overlayGc_, a.left, bandTop, w, bh, false);
}

}  // namespace platform::x11
