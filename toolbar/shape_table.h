// The shape families' entries in the dispatcher's table of operations: the
// frame and the tests' program bind them the same way.
#pragma once

#include "toolbar/dispatcher.h"
#include "tools/shapes.h"

namespace orvanta::toolbar {

// Ellipse [Drag] (5) and Box [Drag] (6), and the rubber band's step.
void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes);

}  // namespace orvanta::toolbar
