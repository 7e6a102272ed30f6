/*
 * Shows a strip of tool buttons on the screen and turns pointer positions into buttons.
 * ToolbarShow places the strip, saves the pixels it will cover, paints it and moves the pointer to
 * the button used last; ToolbarHide notes the button under the pointer and puts the pixels back.
 * Painting and hiding rely on the position and width set by ToolbarShow, so it must run first.
 * Buttons count from 1 along the visible tools, while catalogue positions count hidden ones too.
 */
#include "toolbar/toolbar.h"

#include <algorithm>

#include "platform/user/input.h"

namespace orvanta::toolbar {

namespace user = platform::user;

bool Toolbar::CreateBitmaps() {
  tools::DrawingLayer::RecreateColorBitmap(ToolbarSaveBitmap, MaxButtons * ButtonSize, ButtonSize);
  if (!ToolbarSaveBitmap) return false;
  tools::DrawingLayer::RecreateColorBitmap(ToolbarImageBitmap, MaxButtons * ButtonSize, ButtonSize);
  return static_cast<bool>(ToolbarImageBitmap);
}

void Toolbar::FreeBitmaps() {
  tools::DrawingLayer::DeleteBitmap(ToolbarSaveBitmap);
  tools::DrawingLayer::DeleteBitmap(ToolbarImageBitmap);
}

void Toolbar::Place() {
  const int n = tables_.ToolbarCount();
  const int W = layer_.ScreenWidth, H = layer_.ScreenHeight;
  const platform::Point p = user::GetCursorPos();
  int left, top;
  switch (Location) {
    case 1: left = 0; top = 0; break;
    case 2: left = W - 1; top = 0; break;
    case 3: left = 0; top = H - 1; break;
    case 4: left = W - 1; top = H - 1; break;
    case 5: left = W / 2 - (n * ButtonSize) / 2; top = H / 2; break;
    default:
      // With the pointer at x 500 and button 3 used last, left is 500 - 12 - 48 = 440; button 3
      // then starts at 488 and the pointer is at its middle.
      if (tables_.SlideshowActive) {
        left = top = 0;
      } else {
        // The button used last comes to lie right under the pointer.
        left = p.x - 12 - (LastToolbarButton - 1) * ButtonSize;
        top = p.y - 12;
      }
      break;
  }
  // Corner modes 2 to 4 count on this clamp: at W 1920 with 20 buttons, left goes from 1919 back
  // to 1919 - 480 = 1439.
  if (left < 0)
    left = 0;
  else if (left > (W - 1) - n * ButtonSize)
    left = (W - 1) - n * ButtonSize;
  if (top < 0)
    top = 0;
  else if (top > (H - 1) - 29)
    top = (H - 1) - 29;
  ToolbarLeft = left;
  ToolbarTop = top;
}

void Toolbar::ToolbarShow() {
  Place();
  if (ToolbarSaveBitmap) {
    ToolbarWidth = tables_.ToolbarCount() * ButtonSize;
    layer_.AcquireSlot(1, ToolbarSaveBitmap);
    layer_.AcquireSlot(0);
    gdi::BitBlt(layer_.Slot(1), 0, 0, ToolbarWidth, ButtonSize, &layer_.Slot(0), ToolbarLeft, ToolbarTop, gdi::SRCCOPY);
    layer_.ReleaseSlot(1);
    layer_.ReleaseSlot(0);
  }
  ToolbarPaint(false);
  ToolbarMoveTo(LastToolbarButton);
}

void Toolbar::ToolbarHide() {
  // Off the strip ToolbarButtonAt gives 1, so the next show starts again from the first button.
  LastToolbarButton = static_cast<std::uint8_t>(ToolbarButtonAt());
  if (!ToolbarSaveBitmap) {
    user::InvalidateScreen();  // nothing was saved: every window repaints instead
    return;
  }
  layer_.AcquireSlot(1, ToolbarSaveBitmap);
  layer_.AcquireSlot(0);
  gdi::BitBlt(layer_.Slot(0), ToolbarLeft, ToolbarTop, ToolbarWidth, ButtonSize, &layer_.Slot(1), 0, 0, gdi::SRCCOPY);
  layer_.ReleaseSlot(1);
  layer_.ReleaseSlot(0);
}

void Toolbar::ToolbarPaint(bool pressed) {
  if (!ToolbarSaveBitmap || !ToolbarImageBitmap) return;
  // Composed off screen and put on the screen with one copy, so it never flickers.
  layer_.AcquireSlot(1, ToolbarImageBitmap);
  layer_.AcquireSlot(2, ToolbarSaveBitmap);
  layer_.AcquireSlot(0);
  gdi::Dc& image = layer_.Slot(1);
  gdi::Dc& source = layer_.Slot(2);
  gdi::BitBlt(image, 0, 0, ToolbarWidth, ButtonSize, &source, 0, 0, gdi::SRCCOPY);
  // -1 matches no position, since the loop starts at 1. A button is inverted only while the left
  // mouse button is really down over the strip.
  const int pressedPosition =
      pressed && (user::GetAsyncKeyState(user::VK_LBUTTON) & 0x8000) && ToolbarHit() ? ToolbarToolAt() : -1;
  int x = 0;
  for (int p = 1; p <= model::LastPosition; ++p) {
    const model::CatalogueEntry& entry = tables_.ToolCatalogue[static_cast<std::size_t>(p)];
    if (entry.Hidden) continue;
    if (entry.Bitmap && gdi::SelectObject(source, entry.Bitmap))
      gdi::BitBlt(image, x, 0, ButtonSize, ButtonSize, &source, 0, 0,
                  p == pressedPosition ? gdi::NOTSRCCOPY : gdi::SRCCOPY);
    // A tool without a bitmap still takes its 24 pixels, with the saved background showing there;
    // a hidden one takes none.
    x += ButtonSize;
  }
  // Slot 2 served as the source for the tool bitmaps, so its own bitmap is selected again before
  // the slot is released.
  gdi::SelectObject(source, ToolbarSaveBitmap);
  gdi::BitBlt(layer_.Slot(0), ToolbarLeft, ToolbarTop, ToolbarWidth, ButtonSize, &image, 0, 0, gdi::SRCCOPY);
  layer_.ReleaseSlot(1);
  layer_.ReleaseSlot(2);
  layer_.ReleaseSlot(0);
}

bool Toolbar::ToolbarHit() {
  layer_.RecordPointer(false);
  const platform::Point p = layer_.PointerPos;
  const int n = tables_.ToolbarCount();
  return ToolbarLeft < p.x && p.x < ToolbarLeft + n * ButtonSize && ToolbarTop < p.y && p.y < ToolbarTop + ButtonSize;
}

int Toolbar::ToolbarButtonAt() {
  // ToolbarHit also records the pointer that the next line reads. As 1 can mean a miss, callers
  // that must tell the difference ask ToolbarHit first.
  if (!ToolbarHit()) return 1;
  return (layer_.PointerPos.x - ToolbarLeft) / ButtonSize + 1;
}

int Toolbar::ToolbarToolAt() { return tables_.ToolbarPosition(ToolbarButtonAt()); }

void Toolbar::ToolbarMoveTo(int k) {
  k = std::min(k, tables_.ToolbarCount());
  // Aims at the middle of button k, counted from 1: k = 3 gives 60 pixels from the left edge.
  user::SetCursorPos(ToolbarLeft + k * ButtonSize - 12, ToolbarTop + 12);
}

void Toolbar::ToolbarNext() {
  int k = ToolbarHit() ? ToolbarButtonAt() + 1 : 1;
  if (k > tables_.ToolbarCount()) k = 1;
  ToolbarMoveTo(k);
}

}  // namespace orvanta::toolbar
