#include "toolbar/shape_table.h"

namespace orvanta::toolbar {

void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes) {
  for (std::size_t t : {5, 6}) {
    tools.Start[t] = [&band] { band.RubberStart(); };
    tools.Stop[t] = [&shapes] { shapes.DragShapeStop(); };
  }
  tools.RubberStep = [&band](bool keepAspect, bool ellipse) { band.RubberStep(keepAspect, ellipse); };
}

}  // namespace orvanta::toolbar
