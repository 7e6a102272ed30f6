// Shapes and bars: the rubber band (drag shapes, and the tools that mark an
// area with it), the drag shapes Ellipse [Drag] and Box [Drag], and the stamp
// engine that floats a shape at the pointer and drops copies of it (boxes,
// ellipses, bars, and the symbols).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "model/catalogue.h"
#include "platform/gdi/dc.h"
#include "platform/types.h"
#include "tools/screen.h"

namespace orvanta::tools {

// Keeps an inclusive rectangle on a screen of the given size by moving it,
// never by shrinking it: off the top or left it moves down or right, then off
// the bottom or right it moves up or left. A rectangle larger than the screen
// ends with its right or bottom edge on the screen's edge and a negative left
// or top.
void ClampToScreen(platform::Rect::Inclusive& r, int screenWidth, int screenHeight);

// The rubber band: an outline from the corner where a drag began to the
// pointer, inverted on the screen (drawn twice it leaves nothing behind).
class RubberBand {
 public:
  explicit RubberBand(DrawingLayer& layer) : layer_(layer) {}

  // The anchor is the pointer; no outline is on the screen yet.
  void RubberStart();
  // Erases the outline drawn last and draws the one from the anchor to the
  // pointer. keepAspect: the outline takes the screen's aspect ratio, and the
  // pointer is pulled to its free corner when that lies more than 4 pixels off.
  void RubberStep(bool keepAspect, bool ellipse);
  // Removes the outline drawn last.
  void EraseOutline();

  platform::Point DragAnchor{};
  // The outline computed last, (0, 0, 0, 0) after RubberStart; left <= right, top <= bottom.
  platform::Rect::Inclusive LastOutline{};
  bool OutlineIsEllipse = false;

 private:
  // The black pen, the null brush and R2_NOT on slot 0; nothing when the
  // outline is 2 pixels or less wide or high.
  void Invert(const platform::Rect::Inclusive& r, bool ellipse);
  DrawingLayer& layer_;
};

// Ellipse [Drag] (5) and Box [Drag] (6): RubberStart on the left press,
// RubberStep(false, id == 5) on the moves, DragShapeStop on the release.
class DragShapes {
 public:
  DragShapes(model::ToolTables& tables, DrawingLayer& layer, RubberBand& band)
      : tables_(tables), layer_(layer), band_(band) {}
  // Takes the outline away and draws the final shape in the tool's pen.
  void DragShapeStop();

 private:
  model::ToolTables& tables_;
  DrawingLayer& layer_;
  RubberBand& band_;
};

// The shape of a stamp: the mask's size and how to draw the shape into it
// with the mask's pen and brush already selected.
struct StampShape {
  int width = 0, height = 0;
  std::function<void(platform::gdi::Dc&)> draw;
};

// The shape of a stamp tool from its record: boxes, bars and ellipses here,
// the symbols in tools/symbols; none for a tool without a shape.
std::optional<StampShape> StampShapeOf(int toolId, const model::ToolRecord& record);
// True for the four bars, whose pointer goes to the screen's centre at the end.
bool IsBar(int toolId);

// The stamp engine: the current stamp tool's shape floats with its top-left
// corner at the pointer; a click drops a copy after a 200 ms flash in the
// contrast colour; the keys rebuild it where it is.
class StampEngine {
 public:
  StampEngine(model::ToolTables& tables, DrawingLayer& layer) : tables_(tables), layer_(layer) {}
  ~StampEngine();
  StampEngine(const StampEngine&) = delete;
  StampEngine& operator=(const StampEngine&) = delete;

  void StampStart();
  void StampMove(bool keep);
  void StampDrop();
  void StampRebuild();
  void StampStop();
  // The current tool's shape into StampMask; the mask is empty when the tool
  // has no shape or no bitmap can hold it.
  void BuildMask();

  platform::gdi::Bitmap StampMask;   // monochrome: 1 inside the shape and on its outline
  platform::gdi::Bitmap StampUnder;  // the screen under the floating stamp
  platform::Rect::Inclusive StampRect{};
  platform::Size StampSize{};
  platform::gdi::RasterOp StampRop = platform::gdi::DSPDxax;

  // How long a dropped copy shows in the contrast colour.
  static constexpr std::uint32_t kFlashMs = 200;

 private:
  void AcquireSlots();
  void ReleaseSlots();
  // StampRebuild from its second step, with the four slots open.
  void RebuildInSlots();
  void FreeBitmaps();
  // Selects `bitmap` into memory slot `slot` in place of what it holds now.
  void Reselect(int slot, const platform::gdi::Bitmap& bitmap);

  model::ToolTables& tables_;
  DrawingLayer& layer_;
  // The stamp floats at StampRect as a move drew it: a move that leaves it
  // there (the pointer's own move after a warp back, as the bars do on every
  // move) has nothing to draw.
  bool floating_ = false;
};

}  // namespace orvanta::tools
