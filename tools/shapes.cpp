#include "tools/shapes.h"

#include <cstdlib>

#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "tools/symbols.h"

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
  {
    // Both outlines reach the screen together: one update a move.
    const gdi::DrawingBatch batch(layer_.Slots[0].Dc.get());
    Invert(LastOutline, OutlineIsEllipse);  // the last outline inverted back is gone
    OutlineIsEllipse = ellipse;
    Invert(r, ellipse);
  }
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

// ---- stamp shapes ---------------------------------------------------------------

bool IsBar(int toolId) { return toolId >= 38 && toolId <= 41; }

std::optional<StampShape> StampShapeOf(int toolId, const model::ToolRecord& record) {
  const int w = record.Width, h = record.Height;
  switch (toolId) {
    case 21: case 50: case 51:           // Box [Hollow], [Solid], [Hilite]
    case 38: case 39: case 40: case 41:  // the bars
      return StampShape{w + 2, h + 2, [w, h](gdi::Dc& dc) {
                          const Point pts[4] = {{1, 1}, {w, 1}, {w, h}, {1, h}};
                          gdi::Polygon(dc, pts, 4);
                        }};
    case 22: case 52: case 53:  // Ellipse [Hollow], [Solid], [HiLite]
      return StampShape{w + 1, h + 1, [w, h](gdi::Dc& dc) { gdi::Ellipse(dc, 0, 0, w, h); }};
    default: return SymbolShape(toolId, record);
  }
}

// ---- the stamp engine ------------------------------------------------------------

StampEngine::~StampEngine() { FreeBitmaps(); }

void StampEngine::AcquireSlots() {
  layer_.AcquireSlot(1, layer_.ScreenCopyA);
  layer_.AcquireSlot(2, StampMask);
  layer_.AcquireSlot(3, StampUnder);
  layer_.AcquireSlot(0);
}

void StampEngine::ReleaseSlots() {
  for (int s : {1, 2, 3, 0}) layer_.ReleaseSlot(s);
}

void StampEngine::FreeBitmaps() {
  DrawingLayer::DeleteBitmap(StampMask);
  DrawingLayer::DeleteBitmap(StampUnder);
}

void StampEngine::Reselect(int slot, const gdi::Bitmap& bitmap) {
  DrawingSlot& s = layer_.Slots[static_cast<std::size_t>(slot)];
  if (!s.Dc) return;
  // What the context held before it was opened goes back in, so that the
  // bitmap it holds now may be deleted.
  if (s.SavedBitmap) gdi::SelectObject(*s.Dc, s.SavedBitmap);
  if (bitmap) gdi::SelectObject(*s.Dc, bitmap);
}

void StampEngine::BuildMask() {
  const model::ToolRecord& r = tables_.Current();
  const std::optional<StampShape> shape = StampShapeOf(tables_.CurrentTool, r);
  Reselect(2, {});
  DrawingLayer::DeleteBitmap(StampMask);
  StampSize = {};
  if (!shape) return;  // a stamp tool without a shape has no mask
  StampSize = {shape->width, shape->height};
  // A screen-compatible bitmap of the size first: when even that cannot be
  // made, there is no mask.
  DrawingLayer::RecreateColorBitmap(StampMask, shape->width, shape->height);
  if (!StampMask) return;
  DrawingLayer::RecreateMonoBitmap(StampMask, shape->width, shape->height);
  if (!StampMask || !layer_.Slots[2].Dc) return;
  gdi::Dc& dc = layer_.Slot(2);
  gdi::SelectObject(dc, StampMask);
  gdi::PatBlt(dc, 0, 0, shape->width, shape->height, gdi::BLACKNESS);

  // White, inside the shape's frame, PenWidth wide; the brush by Brush.
  const gdi::Pen pen = gdi::CreatePen(gdi::PS_INSIDEFRAME, r.PenWidth, 0xFFFFFF);
  gdi::Brush brush;
  const int bkMode = dc.bkMode();
  switch (r.Brush) {
    case 2: StampRop = gdi::DPSnoa; brush = gdi::GetStockBrush(gdi::WHITE_BRUSH); break;
    case 3: StampRop = gdi::SRCINVERT; brush = gdi::GetStockBrush(gdi::WHITE_BRUSH); break;
    case 4: StampRop = gdi::DSPDxax; brush = gdi::GetStockBrush(gdi::NULL_BRUSH); break;
    case 5:
      StampRop = gdi::DSPDxax;
      brush = gdi::CreateHatchBrush(gdi::HS_DIAGCROSS, 0xFFFFFF);
      gdi::SetBkMode(dc, gdi::TRANSPARENT);
      break;
    default: StampRop = gdi::DSPDxax; brush = gdi::GetStockBrush(gdi::WHITE_BRUSH); break;
  }
  const gdi::Pen oldPen = gdi::SelectObject(dc, pen);
  const gdi::Brush oldBrush = gdi::SelectObject(dc, brush);
  shape->draw(dc);
  gdi::SelectObject(dc, oldPen);
  gdi::SelectObject(dc, oldBrush);
  gdi::SetBkMode(dc, bkMode);
}

void StampEngine::StampStart() {
  if (!layer_.ScreenCopyA) return;
  layer_.SaveScreen(DrawingLayer::Copy::A);
  layer_.RecordPointer(true);
  const Point p = layer_.PointerPos;
  StampRect = {p.x, p.y, p.x, p.y};
  StampRebuild();
}

void StampEngine::StampRebuild() {
  if (!layer_.ScreenCopyA) return;
  AcquireSlots();
  RebuildInSlots();
  ReleaseSlots();
}

void StampEngine::RebuildInSlots() {
  floating_ = false;
  const bool open = layer_.Slots[0].Dc && layer_.Slots[3].Dc;
  const Rect old = Rect::FromInclusive(StampRect);
  if (StampUnder && open)  // the floating stamp goes
    gdi::BitBlt(layer_.Slot(0), old.left, old.top, old.width(), old.height(), &layer_.Slot(3), 0, 0, gdi::SRCCOPY);
  BuildMask();
  Reselect(3, {});
  DrawingLayer::DeleteBitmap(StampUnder);
  if (StampMask) DrawingLayer::RecreateColorBitmap(StampUnder, StampSize.cx, StampSize.cy);
  if (!StampMask || !StampUnder || !open || !layer_.Slots[2].Dc) {
    // No stamp is shown; the next move or key tries again.
    ReleaseSlots();
    FreeBitmaps();
    return;
  }
  gdi::SelectObject(layer_.Slot(3), StampUnder);
  Rect::Inclusive r{StampRect.left, StampRect.top, StampRect.left + StampSize.cx - 1, StampRect.top + StampSize.cy - 1};
  ClampToScreen(r, layer_.ScreenWidth, layer_.ScreenHeight);
  const Rect now = Rect::FromInclusive(r);
  gdi::Dc& screen = layer_.Slot(0);
  gdi::BitBlt(layer_.Slot(3), 0, 0, now.width(), now.height(), &screen, now.left, now.top, gdi::SRCCOPY);
  gdi::BitBlt(screen, now.left, now.top, now.width(), now.height(), &layer_.Slot(2), 0, 0, StampRop);
  StampRect = r;
}

void StampEngine::StampMove(bool keep) {
  if (!layer_.ScreenCopyA) return;
  AcquireSlots();
  if (!StampMask || !StampUnder) {
    RebuildInSlots();
    ReleaseSlots();
    return;
  }
  const bool open = layer_.Slots[0].Dc && layer_.Slots[1].Dc && layer_.Slots[2].Dc && layer_.Slots[3].Dc;
  const int w = StampSize.cx, h = StampSize.cy;
  const Point p = layer_.PointerPos;
  Rect::Inclusive r{p.x, p.y, p.x + w - 1, p.y + h - 1};
  ClampToScreen(r, layer_.ScreenWidth, layer_.ScreenHeight);
  if (r.left != p.x || r.top != p.y) {
    user::SetCursorPos(r.left, r.top);
    layer_.PointerPos = {r.left, r.top};
  }
  if (!keep && floating_ && r == StampRect) {
    ReleaseSlots();
    return;
  }
  floating_ = false;
  if (open) {
    const Rect now = Rect::FromInclusive(r), old = Rect::FromInclusive(StampRect);
    const Rect u = now.united(old);
    gdi::Dc &screen = layer_.Slot(0), &canvas = layer_.Slot(1);
    // The union is composed off the screen and sent in one transfer: the
    // floating stamp never flickers.
    gdi::BitBlt(canvas, u.left, u.top, u.width(), u.height(), &screen, u.left, u.top, gdi::SRCCOPY);
    if (!keep) gdi::BitBlt(canvas, old.left, old.top, w, h, &layer_.Slot(3), 0, 0, gdi::SRCCOPY);
    gdi::BitBlt(layer_.Slot(3), 0, 0, w, h, &canvas, now.left, now.top, gdi::SRCCOPY);
    gdi::BitBlt(canvas, now.left, now.top, w, h, &layer_.Slot(2), 0, 0, StampRop);
    gdi::BitBlt(screen, u.left, u.top, u.width(), u.height(), &canvas, u.left, u.top, gdi::SRCCOPY);
    StampRect = r;
    floating_ = !keep;
  }
  ReleaseSlots();
}

void StampEngine::StampDrop() {
  if (!layer_.ScreenCopyA) return;
  const bool inverting = tables_.Current().Brush == 3;
  if (!inverting) layer_.ToolBrush = gdi::CreateSolidBrush(ContrastColor(layer_.ToolColor()));
  StampMove(true);  // the copy shows in the contrast colour
  platform::mm::WaitWithoutMessages(kFlashMs);
  if (!inverting) layer_.ToolBrush = gdi::CreateSolidBrush(layer_.ToolColor());
  StampMove(false);
}

void StampEngine::StampStop() {
  if (StampUnder) {
    layer_.AcquireSlot(3, StampUnder);
    layer_.AcquireSlot(0);
    const Rect old = Rect::FromInclusive(StampRect);
    if (layer_.Slots[0].Dc && layer_.Slots[3].Dc)
      gdi::BitBlt(layer_.Slot(0), old.left, old.top, old.width(), old.height(), &layer_.Slot(3), 0, 0, gdi::SRCCOPY);
    layer_.ReleaseSlot(3);
    layer_.ReleaseSlot(0);
  }
  FreeBitmaps();
  if (IsBar(tables_.CurrentTool))
    user::SetCursorPos((layer_.ScreenWidth - 1) / 2, (layer_.ScreenHeight - 1) / 2);
  else
    user::SetCursorPos(StampRect.left, StampRect.top);
}

}  // namespace orvanta::tools
