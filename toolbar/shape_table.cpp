/*
 * Fills the table slots for dragged shapes and stamps with lambdas that keep references to the
 * engines, so band, shapes and stamps must outlive the table's use.
 */
#include "toolbar/shape_table.h"

namespace orvanta::toolbar {

void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes) {
  // The rubber band begins a drag but DragShapes ends it, so the two slots capture different
  // objects.
  for (std::size_t t : {5, 6}) {
    tools.Start[t] = [&band] { band.RubberStart(); };
    tools.Stop[t] = [&shapes] { shapes.DragShapeStop(); };
  }
  tools.RubberStep = [&band](bool keepAspect, bool ellipse) { band.RubberStep(keepAspect, ellipse); };
}

void RegisterStamps(ToolOperations& tools, tools::StampEngine& stamps) {
  for (std::size_t t : {13, 14, 15, 16, 18, 19, 20, 21, 22, 38, 39, 40, 41, 50, 51, 52, 53}) {
    tools.Start[t] = [&stamps] { stamps.StampStart(); };
    tools.Stop[t] = [&stamps] { stamps.StampStop(); };
  }
  tools.StampMove = [&stamps](bool keep) { stamps.StampMove(keep); };
  tools.StampDrop = [&stamps] { stamps.StampDrop(); };
  tools.StampRebuild = [&stamps] { stamps.StampRebuild(); };
}

}  // namespace orvanta::toolbar
