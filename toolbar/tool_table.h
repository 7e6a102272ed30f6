// The tool families' entries in the dispatcher's table of operations: the
// frame and the tests' program bind each family the same way.
#pragma once

#include "toolbar/dispatcher.h"
#include "slides/capture.h"
#include "slides/player.h"
#include "tools/clock.h"
#include "tools/covers.h"
#include "tools/misc.h"
#include "tools/keyboard.h"
#include "tools/shapes.h"
#include "tools/zoom.h"

namespace orvanta::toolbar {

// Ellipse [Drag] (5) and Box [Drag] (6), and the rubber band's step.
void RegisterDragShapes(ToolOperations& tools, tools::RubberBand& band, tools::DragShapes& shapes);
// The stamps with a shape: the symbols 13..16 and 18..20, the boxes and
// ellipses 21, 22 and 50..53, the bars 38..41; and the stamps' steps.
void RegisterStamps(ToolOperations& tools, tools::StampEngine& stamps);
// The blinds 9..12 and 28..31, the windows 32..37, 69 and 70.
void RegisterCovers(ToolOperations& tools, tools::Covers& covers);
// Capture Screen (56), Capture Window (57) and Capture Area (59).
void RegisterCapture(ToolOperations& tools, slides::Capture& capture);
// Zoom [Bound] (7) and Zoom [2x], [3x], [4x] (46..48).
void RegisterZoom(ToolOperations& tools, tools::Zoom& zoom);
// Time (8) and Countdown (42).
void RegisterClock(ToolOperations& tools, tools::Clock& clock);
// Play Sound 1..4 (60..63) and Custom Cursor (78), also clicked on the open toolbar.
void RegisterMisc(ToolOperations& tools, tools::MiscTools& misc);
// Keyboard (67) and Keypad (71), the keystroke tools 79..87 and 90..92, and
// the click states LeftClick (88) and RightClick (89).
void RegisterKeyboards(ToolOperations& tools, tools::Keyboards& keyboards);
// Manual Slideshow (54), Auto Slideshow (72) and SlidePreview (68), with the
// slide show's services; the player chooses a slide's tool through the dispatcher.
void RegisterPlayer(Dispatcher& dispatcher, slides::Player& player);

}  // namespace orvanta::toolbar
