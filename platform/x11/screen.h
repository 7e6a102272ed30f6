// The screen of the X11 desktop as one colour surface of the raster engine.
//
// The surface's pixels are a full-screen image shared with the server
// (MIT-SHM where offered), so that the screen moves in and out of it with no
// copy of ours. Before the engine reads an area, the area is fetched from the
// root window; after a drawing step, what it changed goes back. Every write
// is announced first: one that sets every pixel of its area sends the area
// as it stands; any other has the area's old pixels kept, so that only the
// pixels it changed are sent. Two presentations:
//
// - without a compositing manager, writes go onto the root window through a
//   context that includes inferiors, so they show over every window until
//   that window repaints itself; the surface is a copy of the screen, and
//   which pixels are ours needs no keeping;
// - with one, a full-screen 32-bit override-redirect overlay that takes no
//   input shows the owned pixels, opaque, and is transparent everywhere else.
//   Which pixels are owned is kept as one bit each, with the desktop value
//   each one covered; reads take owned pixels from memory and the rest from
//   the root window, and a write that gives a pixel its covered value back
//   makes it unowned again.
//
// The presentation follows the _NET_WM_CM_Sn selection, watched through
// XFixes; a switch drops whatever was drawn. Program thread only.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/gdi/surface.h"
#include "platform/x11/xutil.h"

namespace platform::x11 {

class Screen final : public gdi::SurfaceObserver {
 public:
  // Up to this many pixels, a write that sets every pixel of its area is
  // still looked at for runs; beyond it, the image is sent.
  static constexpr long long kRunArea = 64 * 64;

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
  // One of our windows showed new content over `area`, or went (content
  // null): with a compositor, the pixels the tools drew there stop being
  // ours and the overlay shows the window through. Until the compositor has
  // shown that, reads there take the window's content (whose top-left lies
  // at (left, top) on the screen), or what the drawing covered. Without a
  // compositor the window's own put has already done it.
  void giveBackArea(const Rect& area, const gdi::Surface* content, int left, int top);
  // One of our pop-ups came on view over `rect` with this content, or went
  // (`key` names it). With a compositor the root window shows its last
  // frame, which may not hold the pop-up's latest content yet: reads where a
  // pop-up lies take its content (they lie above every application, below
  // the overlay; the one shown last on top).
  void popupShown(const void* key, const Rect& rect, const gdi::Surface* content);
  void popupHidden(const void* key);

  void beforeRead(gdi::Surface& surface, const Rect& area) override;
  void beforeWrite(gdi::Surface& surface, const Rect& area, bool everyPixel) override;
  void afterWrite(gdi::Surface& surface, const Rect& area) override;
  // The writes of a batch go to the server together at its end (with a
  // compositor, one frame for an outline, not one per piece).
  bool beginBatch(gdi::Surface& surface) override;
  void endBatch(gdi::Surface& surface) override;
  // Without a compositor an inverting write (a rubber band's outline) is
  // sent as rectangles that the server inverts: no read before it, and a
  // batch's inversions go in one request.
  bool invertsInPlace(const gdi::Surface& surface) const override;
  void beforeInvert(gdi::Surface& surface, const Rect& area) override;

 private:
  void setComposited(bool on);
  void dropOwned();
  void fetch(const Rect& a);
  // After a write (every pixel of the area set, or only some): without a
  // compositor the changed pixels go onto the root window; with one,
  // ownership is brought up to date and the overlay shows the owned pixels.
  void writeRoot(const Rect& a, bool every);
  // The changed pixels of an inverting write, inverted by the server.
  void writeRootInverted(const Rect& a);
  // Sends the inversions held back (in a batch); with `flush`, every write
  // held back goes to the server.
  void sendInverts(bool flush);
  void writeOverlay(const Rect& a, bool every);
  // The overlay's part of a write that set every pixel of an area larger
  // than runs are sent for (a picture over the whole screen, a restored
  // save-under): its pixels are taken 64 at a time, and where the area ends
  // up all ours it goes to the overlay straight from the mirror.
  void writeOverlayWhole(const Rect& a);
  // Whether the pixel at (x, y) of the area of the write just done changed.
  bool changed(int x, int y, bool every) const { return every || mirror_->row(y)[x] != before(x, y); }
  // What the overlay showed at (x, y) before the write just done: the old
  // pixel when the write was announced with its area, else the new one.
  gdi::Pixel inkBefore(int x, int y, bool announced) const { return announced ? before(x, y) : mirror_->row(y)[x]; }
  // The pixel as it was before the announced write (it changed when it differs now).
  gdi::Pixel before(int x, int y) const {
    return before_[static_cast<std::size_t>(y - pending_.top) * pending_.width() + (x - pending_.left)];
  }

  // Owned bits, a row of words per screen row.
  bool ownedBit(int x, int y) const { return (owned_[wordOf(x, y)] >> (x & 63)) & 1u; }
  void setOwnedBit(int x, int y, bool on) {
    const std::uint64_t bit = std::uint64_t{1} << (x & 63);
    if (on) {
      owned_[wordOf(x, y)] |= bit;
    } else {
      owned_[wordOf(x, y)] &= ~bit;
      givenBack_[wordOf(x, y)] |= bit;
      givenBackUnstamped_ = true;
    }
  }
  // The pixel at (x, y) is no longer ours; `ink` is what the overlay showed
  // there, kept where the covered value was.
  void giveBack(int x, int y, gdi::Pixel ink) {
    covered_[static_cast<std::size_t>(y) * width_ + x] = ink & gdi::kColorBits;
    setOwnedBit(x, y, false);
  }
  // The time of the pixels given back one by one since the last stamp: taken
  // once per write, not once per pixel (a full-width bar gives back
  // thousands a move).
  void stampGivenBack() {
    if (!givenBackUnstamped_) return;
    givenBackAt_ = std::chrono::steady_clock::now();
    givenBackUnstamped_ = false;
  }
  bool givenBackBit(int x, int y) const { return (givenBack_[wordOf(x, y)] >> (x & 63)) & 1u; }
  void clearGivenBackBit(int x, int y) { givenBack_[wordOf(x, y)] &= ~(std::uint64_t{1} << (x & 63)); }
  // Whether pixels were given back so lately that the root may not show them
  // yet; once that time is over, none counts as given back any more.
  bool givenBackLately();
  std::size_t wordOf(int x, int y) const { return static_cast<std::size_t>(y) * words_ + static_cast<std::size_t>(x >> 6); }
  // Whether any pixel of row y in [l, r) is owned (or given back lately);
  // giving them all back.
  bool anyOwned(int y, int l, int r) const { return AnyBit(owned_, y, l, r); }
  bool anyGivenBack(int y, int l, int r) const { return AnyBit(givenBack_, y, l, r); }
  bool AnyBit(const std::vector<std::uint64_t>& plane, int y, int l, int r) const;
  void clearOwned(int y, int l, int r);
  // Whether every pixel of the area (not empty) is owned.
  bool allOwned(const Rect& a) const;

  Display* dpy_;
  int screenNo_;
  Window root_;
  int width_, height_;
  std::unique_ptr<Image> mirrorImage_;
  std::unique_ptr<gdi::Surface> mirror_;
  // The area of the write announced last and, unless it sets every pixel,
  // its pixels as they were.
  Rect pending_;
  bool pendingEvery_ = false;
  bool inverting_ = false;  // the announced write only inverts
  std::vector<XRectangle> inverts_;
  // Inside a batch: how deep, and whether writes wait to be flushed.
  int batch_ = 0;
  bool unflushed_ = false;
  bool unsynced_ = false;  // puts of the mirror not yet taken by the server
  // With a compositor: the areas fetched from the root since the last write
  // (outside a batch) or since the batch began, whose desktop values are
  // then in memory.
  std::vector<Rect> fetched_;
  static constexpr std::size_t kFetchedKept = 64;
  void noteFetched(const Rect& a);
  std::vector<gdi::Pixel> before_;
  // Where before_ still holds the mirror's pixels as they are, packed (the
  // area of the last whole write, until anything else touches the mirror or
  // before_): the next write of that area needs no copy.
  Rect keptArea_;
  // With a compositor: which pixels are ours, and the desktop value under
  // each (allocated while there is one).
  std::size_t words_ = 0;
  std::vector<std::uint64_t> owned_;
  std::vector<gdi::Pixel> covered_;
  // Pixels that stopped being ours: the compositor shows them on the root
  // window only with its next frame, so for a while reads take them from
  // memory, where they hold the desktop value they covered.
  std::vector<std::uint64_t> givenBack_;
  std::chrono::steady_clock::time_point givenBackAt_{};
  bool givenBackUnstamped_ = false;
  static constexpr std::chrono::milliseconds kGivenBackTime{1000};
  // With a compositor: pixels that became ours in a small write, whose
  // desktop values are being read from the root without a wait. The read
  // goes out before the write that makes them ours, so the server reads what
  // they covered, not our ink; until its answer is taken they hold the value
  // in memory. The overlay's puts do not wait either. Every step that looks
  // at covered values, uses the root's or the overlay's image, or changes
  // the mirror takes what is on its way first (settle).
  struct LatePixel {
    std::uint32_t at;  // the pixel's index in covered_
    gdi::Pixel ink;    // given back lately: the ink the root may still show there; else kNoInk
  };
  static constexpr gdi::Pixel kNoInk = ~gdi::Pixel{0};  // no colour: colours have no alpha
  std::vector<LatePixel> late_;
  Rect lateArea_;
  // The same for the pixels that became ours in a large write: gives them
  // their values from the read.
  std::function<void()> lateFresh_;
  void settle();
  // Our pop-ups on view, the one shown last at the end.
  struct ShownPopup {
    const void* key;
    Rect rect;
    const gdi::Surface* content;
  };
  std::vector<ShownPopup> popups_;
  // The pop-up on top at (x, y), null where there is none.
  const ShownPopup* popupAt(int x, int y) const;
  // Areas on their way to or from the server: packed rows, or (the overlay's
  // image for a whole write) rows in the screen's layout.
  std::unique_ptr<Image> rootImage_, overlayImage_;
  // The mirror's pixels as a 32-bit image for the overlay: owned pixels are
  // already what the overlay shows of them.
  std::unique_ptr<Image> mirrorArgb_;
  // Which pixels of a whole write's area became ours with it, a word per 64
  // pixels of each row (the words of the owned bits).
  std::vector<std::uint64_t> freshBits_;
  GC rootGc_ = nullptr;
  GC invertGc_ = nullptr;  // GXinvert, for inversions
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
