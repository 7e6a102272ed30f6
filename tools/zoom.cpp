/*
 * Enlarges part of the screen to fill it, always stretching from the saved ScreenCopyA. The source
 * is either a dragged rectangle or an area around the pointer. The copy must be saved before the
 * stretch, as it is also what stopping or cancelling puts back.
 */
#include "tools/zoom.h"

#include <algorithm>

#include "platform/user/cursor.h"

namespace orvanta::tools {

platform::Rect ZoomSource(int width, int height, int factor, platform::Point p) {
  // At 1920 x 1080, factor 3 and pointer (1900, 500), the source is 640 x 360; x0 is pulled from
  // 1580 to 1279, y0 stays 320.
  const int w = width / factor, h = height / factor;
  int x0 = p.x - w / 2, y0 = p.y - h / 2;
  x0 = std::max(0, std::min(x0, (width - 1) - w));
  y0 = std::max(0, std::min(y0, (height - 1) - h));
  return {x0, y0, x0 + w, y0 + h};
}

int Zoom::Factor() const {
  const int f = tables_.Current().Option;
  // The result is never zero, so ZoomSource can divide by it.
  if (f >= 1 && f <= 4) return f;
  switch (tables_.CurrentTool) {
    case 47: return 3;  // Zoom [3x]
    case 48: return 4;  // Zoom [4x]
    default: return 2;  // Zoom [2x]
  }
}

void Zoom::BoundStart() {
  layer_.SaveScreen(DrawingLayer::Copy::A);
  band_.RubberStart();
}

void Zoom::BoundStop() {
  band_.EraseOutline();
  const platform::Rect::Inclusive o = band_.LastOutline;
  // A side under 6 pixels cancels: 10 to 14 does, 10 to 15 zooms.
  if (o.right < o.left + 5 || o.bottom < o.top + 5) return CancelZoom();
  platform::user::SetCursor(platform::user::StandardHourglass());
  layer_.SaveScreen(DrawingLayer::Copy::A);  // the screen without the outline
  const platform::Rect source = platform::Rect::FromInclusive(o);
  Stretch(source);
  layer_.PrepareToolObjects();
  SetShown(true);
}

void Zoom::ZoomStart() {
  layer_.SaveScreen(DrawingLayer::Copy::A);
  ZoomAt();
  SetShown(true);
}

// Can be repeated as the pointer moves: it takes no new copy, so the enlarged picture is never
// enlarged again.
void Zoom::ZoomAt() {
  if (!layer_.ScreenCopyA) return;
  const int w = layer_.ScreenWidth, h = layer_.ScreenHeight;
  // The pointer as it is, its visibility untouched.
  layer_.RecordPointer(false);
  Stretch(ZoomSource(w, h, Factor(), layer_.PointerPos));
}

void Zoom::Stretch(const platform::Rect& source) {
  layer_.AcquireSlot(1, layer_.ScreenCopyA);
  layer_.AcquireSlot(0);
  if (layer_.Slots[0].Dc && layer_.Slots[1].Dc)
    gdi::StretchBlt(layer_.Slot(0), 0, 0, layer_.ScreenWidth, layer_.ScreenHeight, &layer_.Slot(1), source.left,
                    source.top, source.width(), source.height(), gdi::SRCCOPY);
  layer_.ReleaseSlot(1);
  layer_.ReleaseSlot(0);
}

void Zoom::ZoomStop() {
  layer_.RestoreScreen(DrawingLayer::Copy::A);
  SetShown(false);
}

void Zoom::CancelZoom() {
  layer_.RestoreScreen(DrawingLayer::Copy::A);
  SetShown(false);
  tables_.ToolRunning = false;
  layer_.PrepareToolObjects();
}

}  // namespace orvanta::tools
