#include "tools/freehand.h"

#include <cstdlib>

#include "platform/user/input.h"

namespace orvanta::tools {

namespace user = platform::user;

void Freehand::FreehandStart() {
  layer_.RecordPointer(true);
  StrokePoint = layer_.PointerPos;
  StraightAxis = 0;
}

void Freehand::FreehandStep() {
  // The position the dispatcher recorded for this move.
  platform::Point p = layer_.PointerPos;
  const int tool = tables_.CurrentTool;
  if (tool == 1 || tool == 3) {
    // A straight stroke needs more than 7 pixels along an axis before it
    // draws, and turns only where the movement along the other axis is
    // larger and passes 7 pixels too.
    const int dx = std::abs(p.x - StrokePoint.x), dy = std::abs(p.y - StrokePoint.y);
    switch (StraightAxis) {
      case 0:
        if (dx > dy) {
          if (dx <= 7) return;
          StraightAxis = 1;
        } else {
          if (dy <= 7) return;
          StraightAxis = 2;
        }
        break;
      case 1:
        if (dy > dx) {
          if (dy <= 7) return;
          StraightAxis = 2;
        }
        break;
      default:
        if (dx > dy) {
          if (dx <= 7) return;
          StraightAxis = 1;
        }
        break;
    }
    if (StraightAxis == 1)
      p.y = StrokePoint.y;
    else
      p.x = StrokePoint.x;
    user::SetCursorPos(p.x, p.y);
  }
  layer_.AcquireSlot(0);
  if (layer_.Slots[0].Dc) {
    gdi::MoveTo(layer_.Slot(0), StrokePoint.x, StrokePoint.y);
    gdi::LineTo(layer_.Slot(0), p.x, p.y);
  }
  layer_.ReleaseSlot(0);
  StrokePoint = p;
}

}  // namespace orvanta::tools
