#include "tools/covers.h"

#include <algorithm>
#include <array>
#include <vector>

#include "platform/user/input.h"
#include "tools/shapes.h"

namespace orvanta::tools {

namespace user = platform::user;

namespace {

enum class Edge { Raise, Lower, Left, Right };

// What each of the sixteen tools is: a blind (from which edge) or a window,
// blank or shade.
struct CoverKind {
  bool window = false;
  bool shade = false;
  Edge edge = Edge::Raise;
};

CoverKind KindOf(int tool) {
  switch (tool) {
    case 9: return {false, false, Edge::Raise};    // Blank [Raise]
    case 10: return {false, false, Edge::Lower};   // Blank [Lower]
    case 11: return {false, false, Edge::Left};    // Blank [Left]
    case 12: return {false, false, Edge::Right};   // Blank [Right]
    case 28: return {false, true, Edge::Raise};    // Shade [Raise]
    case 29: return {false, true, Edge::Lower};    // Shade [Lower]
    case 30: return {false, true, Edge::Left};     // Shade [Left]
    case 31: return {false, true, Edge::Right};    // Shade [Right]
    case 33: case 35: case 37: case 70: return {true, true, Edge::Raise};  // Shade [Hor], [Square], [Vert], [Circle]
    default: return {true, false, Edge::Raise};    // Blank [Hor] 32, [Square] 34, [Vert] 36, [Circle] 69
  }
}

// What of `a` lies outside `b`: up to four bands (above, below, left and
// right of b), some of them empty.
std::array<Rect, 4> Outside(const Rect& a, const Rect& b) {
  const int midTop = std::max(a.top, b.top), midBottom = std::min(a.bottom, b.bottom);
  return {Rect{a.left, a.top, a.right, std::min(a.bottom, b.top)},
          Rect{a.left, std::max(a.top, b.bottom), a.right, a.bottom},
          Rect{a.left, midTop, std::min(a.right, b.left), midBottom},
          Rect{std::max(a.left, b.right), midTop, a.right, midBottom}};
}

}  // namespace

Rect::Inclusive EdgeStrip(const Rect::Inclusive& old, const Rect::Inclusive& next) {
  if (next.top > old.top) return {old.left, old.top, old.right, next.top};
  if (next.top < old.top) return {old.left, next.top, old.right, old.top};
  if (next.bottom < old.bottom) return {old.left, next.bottom, old.right, old.bottom};
  if (next.bottom > old.bottom) return {old.left, old.bottom, old.right, next.bottom};
  if (next.left < old.left) return {next.left, old.top, old.left, old.bottom};
  if (next.left > old.left) return {old.left, old.top, next.left, old.bottom};
  if (next.right > old.right) return {old.right, old.top, next.right, old.bottom};
  if (next.right < old.right) return {next.right, old.top, old.right, old.bottom};
  return old;
}

void Covers::Cover(int slot, const Rect& r) {
  gdi::Dc& dc = layer_.Slot(slot);
  if (KindOf(tables_.CurrentTool).shade) {
    // The saved screen AND the checkerboard, which is fixed to the screen's
    // origin: the screen where the pattern is white, the screen AND the
    // tool's colour elsewhere. Nothing of the destination is read.
    gdi::BitBlt(dc, r.left, r.top, r.width(), r.height(), &layer_.Slot(1), r.left, r.top, gdi::MERGECOPY);
  } else {
    gdi::PatBlt(dc, r.left, r.top, r.width(), r.height(), gdi::PATCOPY);
  }
}

void Covers::CoverStart() {
  if (!layer_.ScreenCopyA || !layer_.ScreenCopyB) return;
  layer_.SaveScreen(DrawingLayer::Copy::A);
  const CoverKind kind = KindOf(tables_.CurrentTool);
  if (!kind.window) {
    if (!kind.shade) {
      layer_.AcquireSlot(0);
      if (layer_.Slots[0].Dc) gdi::PatBlt(layer_.Slot(0), 0, 0, layer_.ScreenWidth, layer_.ScreenHeight, gdi::PATCOPY);
      layer_.ReleaseSlot(0);
    }
    BlindUpdate(BlindMode::Start);
    return;
  }
  // A hand-edited size is kept to what the size keys can reach.
  model::ToolRecord& r = tables_.Current();
  r.Width = static_cast<std::int16_t>(std::clamp<int>(r.Width, 1, std::max<int>(1, r.MaxWidth)));
  r.Height = static_cast<std::int16_t>(std::clamp<int>(r.Height, 1, std::max<int>(1, r.MaxHeight)));
  if (kind.shade) {
    layer_.AcquireSlot(2, layer_.ScreenCopyB);
    if (layer_.Slots[2].Dc)
      gdi::PatBlt(layer_.Slot(2), 0, 0, layer_.ScreenWidth, layer_.ScreenHeight, gdi::BLACKNESS);
    layer_.ReleaseSlot(2);
  }
  // The first window opens at the top-left corner, the pointer with it: it
  // is placed from HoleRect, never from the input that chose the tool (a
  // toolbar button's click lies elsewhere, and on X11 a warp of the pointer
  // is seen only later).
  HoleRect = {0, 0, 0, 0};
  HoleUpdate(true, true);
}

void Covers::CoverStop() {
  if (layer_.ScreenCopyA && layer_.ScreenCopyB) layer_.RestoreScreen(DrawingLayer::Copy::A);
  user::SetCursorPos((layer_.ScreenWidth - 1) / 2, (layer_.ScreenHeight - 1) / 2);
}

void Covers::BlindUpdate(BlindMode mode) {
  if (!layer_.ScreenCopyA || !layer_.ScreenCopyB) return;
  const int maxX = layer_.ScreenWidth - 1, maxY = layer_.ScreenHeight - 1;
  const CoverKind kind = KindOf(tables_.CurrentTool);
  Rect::Inclusive next = BlindRect, strip = BlindRect;
  bool paint = true;
  switch (mode) {
    case BlindMode::Start:
      next = strip = {0, 0, maxX, maxY};
      switch (kind.edge) {
        case Edge::Raise: user::SetCursorPos(0, maxY); break;
        case Edge::Left: user::SetCursorPos(maxX, 0); break;
        default: user::SetCursorPos(0, 0); break;
      }
      break;
    case BlindMode::Recolour: break;
    case BlindMode::Move: {
      layer_.RecordPointer(false);
      const platform::Point p = layer_.PointerPos;
      int from = 0, to = 0;  // the edge before and after, along the blind's axis
      switch (kind.edge) {
        case Edge::Raise: next = {0, 0, maxX, p.y}, from = BlindRect.bottom, to = p.y; break;
        case Edge::Lower: next = {0, p.y, maxX, maxY}, from = -BlindRect.top, to = -p.y; break;
        case Edge::Left: next = {0, 0, p.x, maxY}, from = BlindRect.right, to = p.x; break;
        case Edge::Right: next = {p.x, 0, maxX, maxY}, from = -BlindRect.left, to = -p.x; break;
      }
      if (from == to) return;
      paint = from < to;  // the covered part grows
      next.right = std::min(next.right, maxX);
      next.bottom = std::min(next.bottom, maxY);
      next.top = std::max(next.top, 0);
      next.left = std::max(next.left, 0);
      strip = EdgeStrip(BlindRect, next);
      if (!paint) {
        // The screen shows exactly `next` covered: the uncovered strip stops
        // short of the new edge, which stays covered.
        switch (kind.edge) {
          case Edge::Raise: strip.top = next.bottom + 1; break;
          case Edge::Lower: strip.bottom = next.top - 1; break;
          case Edge::Left: strip.left = next.right + 1; break;
          case Edge::Right: strip.right = next.left - 1; break;
        }
      }
      break;
    }
  }
  layer_.AcquireSlot(1, layer_.ScreenCopyA);
  layer_.AcquireSlot(0);
  const Rect r = Rect::FromInclusive(strip);
  if (layer_.Slots[0].Dc && layer_.Slots[1].Dc && !r.empty()) {
    if (paint)
      Cover(0, r);
    else
      gdi::BitBlt(layer_.Slot(0), r.left, r.top, r.width(), r.height(), &layer_.Slot(1), r.left, r.top, gdi::SRCCOPY);
  }
  layer_.ReleaseSlot(1);
  layer_.ReleaseSlot(0);
  BlindRect = next;
}

void Covers::HoleUpdate(bool full, bool keepPlace) {
  if (!layer_.ScreenCopyA || !layer_.ScreenCopyB) return;
  const model::ToolRecord& record = tables_.Current();
  // The new window, at the pointer or where the old one began.
  platform::Point at;
  if (keepPlace) {
    at = {HoleRect.left, HoleRect.top};
    user::SetCursorPos(at.x, at.y);
  } else {
    layer_.RecordPointer(false);
    at = layer_.PointerPos;
  }
  Rect::Inclusive next{at.x, at.y, at.x + record.Width, at.y + record.Height};
  ClampToScreen(next, layer_.ScreenWidth, layer_.ScreenHeight);
  if (platform::Point{next.left, next.top} != at) user::SetCursorPos(next.left, next.top);
  // A move that leaves the window where it is changes nothing (a warp of the
  // pointer comes back as a move).
  if (!full && next == HoleRect) return;

  layer_.AcquireSlot(1, layer_.ScreenCopyA);
  layer_.AcquireSlot(2, layer_.ScreenCopyB);
  layer_.AcquireSlot(0);
  if (layer_.Slots[0].Dc && layer_.Slots[1].Dc && layer_.Slots[2].Dc) {
    const Rect screen{0, 0, layer_.ScreenWidth, layer_.ScreenHeight};
    const Rect old = Rect::FromInclusive(HoleRect), window = Rect::FromInclusive(next);
    // The picture, ScreenCopyB, shows the saved screen in the old window and
    // the cover everywhere else. A move covers the parts `cover` again,
    // copies the saved screen into the parts `copy` (inside the window's
    // ellipse for a circle) and writes the parts `shown` to the screen.
    std::vector<Rect> cover, copy, shown;
    // A circle's window is the ellipse inscribed in its box; unclipped when
    // the region cannot be made.
    gdi::Region ellipse;
    if (record.Option != 0) ellipse = gdi::CreateEllipticRgn(window.left, window.top, window.right, window.bottom);
    if (!full && record.Option == 0) {
      // Only what the window leaves is covered again and only what it
      // reaches is copied in; only those parts of the union change.
      for (const Rect& band : Outside(old, window))
        if (!band.empty()) cover.push_back(band);
      for (const Rect& band : Outside(window, old))
        if (!band.empty()) copy.push_back(band);
      shown = cover;
      shown.insert(shown.end(), copy.begin(), copy.end());
    } else {
      // A full update, or a circle's move: the screen or the old box is
      // covered again, the window copied in whole and the screen or the
      // union sent. Boxes about a circle's rim alone would cost more writes
      // (and, under a compositor, more reads of the server) than the union.
      cover = {full ? screen : old};
      copy = {window};
      shown = {full ? screen : old.united(window)};
    }
    gdi::Dc& picture = layer_.Slot(2);
    for (const Rect& r : cover) Cover(2, r);
    if (ellipse) gdi::SelectClipRgn(picture, ellipse);
    for (const Rect& r : copy)
      gdi::BitBlt(picture, r.left, r.top, r.width(), r.height(), &layer_.Slot(1), r.left, r.top, gdi::SRCCOPY);
    gdi::SelectClipRgn(picture, gdi::Region{});
    // The parts reach the screen together.
    const gdi::DrawingBatch batch(&layer_.Slot(0));
    for (const Rect& r : shown)
      gdi::BitBlt(layer_.Slot(0), r.left, r.top, r.width(), r.height(), &picture, r.left, r.top, gdi::SRCCOPY);
  }
  HoleRect = next;
  layer_.ReleaseSlot(0);
  layer_.ReleaseSlot(2);
  layer_.ReleaseSlot(1);
}

}  // namespace orvanta::tools
