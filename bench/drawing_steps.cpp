#include "drawing_steps.h"

#include <memory>

#include "model/catalogue.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/sim/desktop.h"
#include "tools/clock.h"
#include "tools/covers.h"
#include "tools/screen.h"
#include "tools/shapes.h"
#include "tools/zoom.h"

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

// The tools themselves on a simulated desktop of the screen's size, with the
// drawing layer's screen copies made and the screen saved, as when a tool runs.
struct ToolBench {
  explicit ToolBench(int tool) : desk(kW, kH) {
    tables.InitCatalogue();
    tables.ResetToolRecords(kW, kH, false);
    tables.CurrentTool = static_cast<std::uint8_t>(tool);
    layer = std::make_unique<orvanta::tools::DrawingLayer>(tables, orvanta::tools::ScreenServices{});
    layer->CreatePlaceholder();
    layer->CreateScreenCopies();
    bool countdownOk = false, timeOk = false;
    layer->CreateFonts(countdownOk, timeOk);
    layer->ShadePattern = Checkerboard();
    layer->PrepareToolObjects();
    layer->SaveScreen(orvanta::tools::DrawingLayer::Copy::A);
    band = std::make_unique<orvanta::tools::RubberBand>(*layer);
    zoom = std::make_unique<orvanta::tools::Zoom>(tables, *layer, *band);
    clock = std::make_unique<orvanta::tools::Clock>(tables, *layer);
    covers = std::make_unique<orvanta::tools::Covers>(tables, *layer);
    stamps = std::make_unique<orvanta::tools::StampEngine>(tables, *layer);
  }
  sim::Desktop desk;
  orvanta::model::ToolTables tables;
  std::unique_ptr<orvanta::tools::DrawingLayer> layer;
  std::unique_ptr<orvanta::tools::RubberBand> band;
  std::unique_ptr<orvanta::tools::Zoom> zoom;
  std::unique_ptr<orvanta::tools::Clock> clock;
  std::unique_ptr<orvanta::tools::Covers> covers;
  std::unique_ptr<orvanta::tools::StampEngine> stamps;
};

// The floating stamp of a tool moving on by (dx, dy) a call, round a loop.
std::function<void()> StampStep(int tool, int dx, int dy) {
  auto b = std::make_shared<ToolBench>(tool);
  b->desk.setCursorPos({100, 100});
  b->stamps->StampStart();
  return [b, dx, dy, i = 0]() mutable {
    ++i;
    b->layer->PointerPos = {100 + (i * dx) % 1600, 100 + (i * dy) % 800};
    b->stamps->StampMove(false);
  };
}

// A blind's edge moving 10 rows up and down: each step uncovers or covers one strip.
std::function<void()> BlindStep(int tool) {
  auto b = std::make_shared<ToolBench>(tool);
  b->covers->CoverStart();
  return [b, i = 0]() mutable {
    b->desk.setCursorPos({0, 500 + ((i++ & 1) ? 10 : 0)});
    b->covers->BlindUpdate(orvanta::tools::Covers::BlindMode::Move);
  };
}

// A window moving 8 pixels down and back.
std::function<void()> HoleStep(int tool) {
  auto b = std::make_shared<ToolBench>(tool);
  b->covers->CoverStart();
  return [b, i = 0]() mutable {
    b->desk.setCursorPos({400, 300 + ((i++ & 1) ? 8 : 0)});
    b->covers->HoleUpdate(false, false);
  };
}

std::function<void()> ZoomAtStep(int tool) {
  auto b = std::make_shared<ToolBench>(tool);
  sim::Desktop& desk = b->desk;
  desk.setCursorPos({kW / 2, kH / 2});
  return [b] { b->zoom->ZoomAt(); };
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
      // Zoom [2x], [3x], [4x] at the centre: ScreenCopyA stretched over the screen.
      {"ZoomAt2x", [] { return ZoomAtStep(46); }},
      {"ZoomAt3x", [] { return ZoomAtStep(47); }},
      {"ZoomAt4x", [] { return ZoomAtStep(48); }},
      // Zoom [Bound]'s stretch of a 601 x 338 rectangle over the screen.
      {"BoundStretch601x338",
       [] {
         auto src = std::make_shared<Target>(kW, kH), dst = std::make_shared<Target>(kW, kH);
         return std::function<void()>(
             [src, dst] { StretchBlt(dst->dc, 0, 0, kW, kH, &src->dc, 300, 200, 601, 338, SRCCOPY); });
       }},
      // A 1024 x 768 slide fitted to the screen.
      {"FitSlide1024x768",
       [] {
         auto src = std::make_shared<Target>(1024, 768), dst = std::make_shared<Target>(kW, kH);
         return std::function<void()>(
             [src, dst] { StretchBlt(dst->dc, 0, 0, kW, kH, &src->dc, 0, 0, 1024, 768, SRCCOPY); });
       }},
      // A Zoom [Bound] drag step: the outline of about 1200 x 675 moves by a pixel.
      {"RubberStep1200x675",
       [] {
         auto b = std::make_shared<ToolBench>(7);
         b->desk.setCursorPos({100, 100});
         b->band->RubberStart();
         return std::function<void()>([b, i = 0]() mutable {
           b->desk.setCursorPos({1300 + (i & 1), 775 + (i & 1)});
           ++i;
           b->band->RubberStep(true, false);
         });
       }},
      // A move of the floating Box [Solid] (40 x 20) and of the full-width Bar [Hor].
      {"StampMoveBox", [] { return StampStep(50, 7, 3); }},
      {"StampMoveBarHor", [] { return StampStep(38, 5, 4); }},
      // Blinds and windows moving.
      {"BlindMove10Blank", [] { return BlindStep(10); }},
      {"BlindMove10Shade", [] { return BlindStep(29); }},
      {"HoleMove8Square", [] { return HoleStep(34); }},
      {"HoleMove8Hor", [] { return HoleStep(32); }},
      {"HoleMove8Circle", [] { return HoleStep(69); }},
      // One frame of the Countdown: composed on ScreenCopyA, then one copy to the screen.
      {"DrawClockCountdown",
       [] {
         auto b = std::make_shared<ToolBench>(42);
         b->clock->CountdownSeconds = 305;
         return std::function<void()>([b] { b->clock->DrawClock(); });
       }},
  };
  return steps;
}

}  // namespace orvanta_bench
