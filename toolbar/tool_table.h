// The tool families' entries in the dispatcher's table of operations: the
// frame and the tests' program bind each family the same way.
#pragma once

#include "toolbar/dispatcher.h"
#include "slides/capture.h"
#include "slides/player.h"
#include "tools/clock.h"
#include "tools/covers.h"
#include "tools/shapes.h"
#include "tools/zoom.h"

namespace orvanta::toolbar {

// Ellipse [Drag] (5) and Box [Drag] (6), and the rubber band's step.
void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes);
// The blinds 9..12 and 28..31, the windows 32..37, 69 and 70.
void RegisterCovers(ToolOperations& tools, tools::Covers& covers);
// Capture Screen (56), Capture Window (57) and Capture Area (59).
void RegisterCapture(ToolOperations& tools, slides::Capture& capture);
// Zoom [Bound] (7) and Zoom [2x], [3x], [4x] (46..48).
void RegisterZoom(ToolOperations& tools, tools::Zoom& zoom);
// Time (8) and Countdown (42).
void RegisterClock(ToolOperations& tools, tools::Clock& clock);
// Manual Slideshow (54), Auto Slideshow (72) and SlidePreview (68), with the
// slide show's services; the player chooses a slide's tool through the dispatcher.
void RegisterPlayer(Dispatcher& dispatcher, slides::Player& player);

}  // namespace orvanta::toolbar
