#include "tools/shapes.h"

#include <cstdlib>

#include "platform/user/input.h"

namespace orvanta::tools {

using platform::Point;
using platform::Rect;
namespace user = platform::user;

void ClampToScreen(Rect::Inclusive& r, int screenWidth, int screenHeight) {
  const int maxX = screenWidth - 1, maxY = screenHeight - 1;
  if (r.top < 0) {
    r.bottom -= r.top;
    r.top = 0;
  }
  if (r.left < 0) {
    r.right -= r.left;
    r.left = 0;
  }
  if (r.bottom > maxY) {
    r.top -= r.bottom - maxY;
    r.bottom = maxY;
  }
  if (r.right > maxX) {
    r.left -= r.right - maxX;
    r.right = maxX;
  }
}

// ---- the rubber band ----------------------------------------------------------

namespace {

// Outlines of 2 pixels or less in either direction are not drawn.
bool Drawable(const Rect::Inclusive& r) { return r.right - r.left + 1 > 2 && r.bottom - r.top + 1 > 2; }

// The outline is drawn with its corners as they are: the engine leaves out
// the right and bottom edge, as the shape calls always do.
void Outline(gdi::Dc& dc, const Rect::Inclusive& r, bool ellipse) {
  if (ellipse)
    gdi::Ellipse(dc, r.left, r.top, r.right, r.bottom);
  else
    gdi::Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

}  // namespace

void RubberBand::RubberStart() {
  layer_.RecordPointer(true);
  DragAnchor = layer_.PointerPos;
  LastOutline = {};
}

void RubberBand::Invert(const Rect::Inclusive& r, bool ellipse) {
  if (!Drawable(r) || !layer_.Slots[0].Dc) return;
  gdi::Dc& dc = layer_.Slot(0);
  // The slot puts its own pen, brush and mix mode back when it is released.
  gdi::SelectObject(dc, gdi::GetStockPen(gdi::BLACK_PEN));
  gdi::SelectObject(dc, gdi::GetStockBrush(gdi::NULL_BRUSH));
  gdi::SetROP2(dc, gdi::R2_NOT);
  Outline(dc, r, ellipse);
}

void RubberBand::RubberStep(bool keepAspect, bool ellipse) {
  layer_.RecordPointer(true);
  const Point p = layer_.PointerPos, a = DragAnchor;
  Rect::Inclusive r{std::min(p.x, a.x), std::min(p.y, a.y), std::max(p.x, a.x), std::max(p.y, a.y)};
  if (keepAspect) {
    const std::int32_t sw = layer_.ScreenWidth, sh = layer_.ScreenHeight;
    std::int32_t w = r.right - r.left + 1, h = r.bottom - r.top + 1;
    if (sw > 0 && sh > 0) {
      if (w * sh / sw > h)
        w = h * sw / sh;
      else
        h = w * sh / sw;
    }
    // Rebuilt from the anchor; the other corner is the free one.
    Point corner;
    if (r.right == a.x) {
      r.left = r.right - w + 1;
      corner.x = r.left;
    } else {
      r.right = r.left + w - 1;
      corner.x = r.right;
    }
    if (r.bottom == a.y) {
      r.top = r.bottom - h + 1;
      corner.y = r.top;
    } else {
      r.bottom = r.top + h - 1;
      corner.y = r.bottom;
    }
    if (std::abs(corner.x - p.x) > 4 || std::abs(corner.y - p.y) > 4) user::SetCursorPos(corner.x, corner.y);
  }
  layer_.AcquireSlot(0);
  Invert(LastOutline, OutlineIsEllipse);  // the last outline inverted back is gone
  OutlineIsEllipse = ellipse;
  Invert(r, ellipse);
  layer_.ReleaseSlot(0);
  LastOutline = r;
}

void RubberBand::EraseOutline() {
  layer_.AcquireSlot(0);
  Invert(LastOutline, OutlineIsEllipse);
  layer_.ReleaseSlot(0);
}

void DragShapes::DragShapeStop() {
  band_.EraseOutline();
  // The slot opens with the tool's pen, the null brush and R2_COPYPEN.
  layer_.AcquireSlot(0);
  if (layer_.Slots[0].Dc) Outline(layer_.Slot(0), band_.LastOutline, tables_.CurrentTool == 5);
  layer_.ReleaseSlot(0);
}

}  // namespace orvanta::tools
