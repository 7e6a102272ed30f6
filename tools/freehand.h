// The freehand tools: Pen and Highlight draw freely while the left button is
// held, their [Straight] variants lock each stroke to horizontal or vertical.
#pragma once

#include <cstdint>

#include "model/catalogue.h"
#include "tools/screen.h"

namespace orvanta::tools {

class Freehand {
 public:
  Freehand(model::ToolTables& tables, DrawingLayer& layer) : tables_(tables), layer_(layer) {}

  void FreehandStart();
  void FreehandStep();
  void FreehandStop() {}  // the strokes stay on the screen

  platform::Point StrokePoint{};
  std::uint8_t StraightAxis = 0;  // 0 not decided, 1 horizontal, 2 vertical

 private:
  model::ToolTables& tables_;
  DrawingLayer& layer_;
};

}  // namespace orvanta::tools
