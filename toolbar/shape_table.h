// The shape families' entries in the dispatcher's table of operations: the
// frame and the tests' program bind them the same way.
#pragma once

#include "toolbar/dispatcher.h"
#include "tools/shapes.h"

namespace orvanta::toolbar {

// Ellipse [Drag] (5) and Box [Drag] (6), and the rubber band's step.
void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes);
// The stamps with a shape: the symbols 13..16 and 18..20, the boxes and
// ellipses 21, 22 and 50..53, the bars 38..41; and the stamps' steps.
void RegisterStamps(ToolOperations& tools, tools::StampEngine& stamps);

}  // namespace orvanta::toolbar
