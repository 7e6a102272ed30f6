#include "drawing_steps.h"

#include <memory>

#include "model/catalogue.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "tools/screen.h"
#include "tools/shapes.h"

namespace orvanta_bench {

namespace {

using namespace platform;
using namespace platform::gdi;

struct Target {
  Target(int w, int h) : bitmap(CreateCompatibleBitmap(w, h)) { SelectObject(dc, bitmap); }
  Bitmap bitmap;
  Dc dc;
};

Bitmap Checkerboard() {
  const unsigned char bits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  return CreateBitmap(8, 8, 1, 1, bits);
}

// A segment of 20 pixels of a 6-pixel pen in the mix mode, moving along.
std::function<void()> Segment(int rop2) {
  auto dst = std::make_shared<Target>(kW, kH);
  SelectObject(dst->dc, CreatePen(PS_SOLID, 6, 0x00FFFF));
  SetROP2(dst->dc, rop2);
  return [dst, i = 0]() mutable {
    const int x = 100 + (i++ % 1000);
    MoveTo(dst->dc, x, 500);
    LineTo(dst->dc, x + 16, 512);
  };
}

// The stamp engine and the rubber band themselves, on a simulated screen
// of the full size: the steps the tools take on a pointer move.
struct ToolScreen {
  explicit ToolScreen(int tool) : layer(Tables(tables, tool), orvanta::tools::ScreenServices{}), stamps(tables, layer),
                                  band(layer) {
    layer.CreatePlaceholder();
    layer.CreateScreenCopies();
    layer.PrepareToolObjects();
  }
  static orvanta::model::ToolTables& Tables(orvanta::model::ToolTables& t, int tool) {
    t.InitCatalogue();
    t.ResetToolRecords(kW, kH, false);
    t.CurrentTool = static_cast<std::uint8_t>(tool);
    t.ToolRunning = true;
    return t;
  }
  platform::sim::Desktop desk{kW, kH};
  orvanta::model::ToolTables tables;
  orvanta::tools::DrawingLayer layer;
  orvanta::tools::StampEngine stamps;
  orvanta::tools::RubberBand band;
};

// The floating stamp of a tool moving on by (dx, dy) a call, round a loop.
std::function<void()> StampMoving(int tool, int dx, int dy) {
  auto t = std::make_shared<ToolScreen>(tool);
  user::SetCursorPos(100, 100);
  t->stamps.StampStart();
  return [t, dx, dy, i = 0]() mutable {
    ++i;
    t->layer.PointerPos = {100 + (i * dx) % 1600, 100 + (i * dy) % 800};
    t->stamps.StampMove(false);
  };
}

}  // namespace

const std::vector<DrawingStep>& DrawingSteps() {
  static const std::vector<DrawingStep> steps = {
      // Saving or restoring the whole screen.
      {"SrcCopyFull",
       [] {
         auto src = std::make_shared<Target>(kW, kH), dst = std::make_shared<Target>(kW, kH);
         return std::function<void()>([src, dst] { BitBlt(dst->dc, 0, 0, kW, kH, &src->dc, 0, 0, SRCCOPY); });
       }},
      // A shade over the whole screen.
      {"PatCopyCheckerboardFull",
       [] {
         auto dst = std::make_shared<Target>(kW, kH);
         SelectObject(dst->dc, CreatePatternBrush(Checkerboard()));
         return std::function<void()>([dst] { PatBlt(dst->dc, 0, 0, kW, kH, PATCOPY); });
       }},
      // Zoom by two.
      {"StretchByTwoFull",
       [] {
         auto src = std::make_shared<Target>(kW / 2, kH / 2), dst = std::make_shared<Target>(kW, kH);
         return std::function<void()>(
             [src, dst] { StretchBlt(dst->dc, 0, 0, kW, kH, &src->dc, 0, 0, kW / 2, kH / 2, SRCCOPY); });
       }},
      // A 300 x 300 stamp through its mask.
      {"MaskDSPDxax300",
       [] {
         auto dst = std::make_shared<Target>(kW, kH);
         auto mask = std::make_shared<Dc>();
         SelectObject(*mask, CreateBitmap(300, 300, 1, 1));
         SelectObject(*mask, GetStockPen(WHITE_PEN));
         SelectObject(*mask, GetStockBrush(WHITE_BRUSH));
         Ellipse(*mask, 0, 0, 300, 300);
         SelectObject(dst->dc, CreateSolidBrush(0x0000FF));
         return std::function<void()>([dst, mask] { BitBlt(dst->dc, 400, 300, 300, 300, mask.get(), 0, 0, DSPDxax); });
       }},
      // One move of the highlighter and of the pen.
      {"MaskPenSegment20x6", [] { return Segment(R2_MASKPEN); }},
      {"PenSegment20x6", [] { return Segment(R2_COPYPEN); }},
      // A rubber band: a 400 x 300 ellipse outline inverted.
      {"RubberBandEllipse",
       [] {
         auto dst = std::make_shared<Target>(kW, kH);
         SelectObject(dst->dc, GetStockBrush(NULL_BRUSH));
         SetROP2(dst->dc, R2_NOT);
         return std::function<void()>([dst] { Ellipse(dst->dc, 500, 300, 900, 600); });
       }},
      // A move of the floating Box [Solid] (40 x 20) and of the full-width Bar [Hor].
      {"StampMoveBox", [] { return StampMoving(50, 7, 3); }},
      {"StampMoveBarHor", [] { return StampMoving(38, 5, 4); }},
      // A rubber-band step of Box [Drag]: the last outline of about 800 x 600 erased, the next drawn.
      {"RubberBandStep",
       [] {
         auto t = std::make_shared<ToolScreen>(6);
         user::SetCursorPos(300, 200);
         t->band.RubberStart();
         return std::function<void()>([t, i = 0]() mutable {
           ++i;
           user::SetCursorPos(1100 + i % 40, 800 + i % 30);
           t->band.RubberStep(false, false);
         });
       }},
      // The clock's digits.
      {"ClockText",
       [] {
         auto dst = std::make_shared<Target>(kW, kH);
         SelectObject(dst->dc, CreateFont(160, 0, 0, 0, FW_BOLD, false, false, false, 0, 0, 0, 0,
                                          VARIABLE_PITCH | FF_SWISS, "Helv"));
         return std::function<void()>([dst] {
           Rect r{0, 0, kW, kH};
           DrawText(dst->dc, "12:34", r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
         });
       }},
  };
  return steps;
}

}  // namespace orvanta_bench
