// The blank and shade tools: roller blinds that cover the screen from one
// edge to the pointer, and windows through a cover that follow the pointer.
// A blank covers in the tool's colour; a shade keeps every other pixel of
// the screen and darkens the rest with the tool's colour. The screen comes
// back exactly when the tool ends.
#pragma once

#include "model/catalogue.h"
#include "platform/types.h"
#include "tools/screen.h"

namespace orvanta::tools {

using platform::Rect;

// The band between two inclusive rectangles that differ in one edge.
Rect::Inclusive EdgeStrip(const Rect::Inclusive& old, const Rect::Inclusive& next);

class Covers {
 public:
  Covers(model::ToolTables& tables, DrawingLayer& layer) : tables_(tables), layer_(layer) {}

  void CoverStart();
  void CoverStop();
  enum class BlindMode { Start, Recolour, Move };
  void BlindUpdate(BlindMode mode);
  // Recomposes the window tools' picture: all of it with `full`, else only
  // the window's old place; the new window at the pointer or, with
  // `keepPlace`, where the old one began.
  void HoleUpdate(bool full, bool keepPlace);

  Rect::Inclusive BlindRect{};  // blinds: the covered part
  Rect::Inclusive HoleRect{};   // windows: the uncovered window

 private:
  // Covers `r` of the surface in `slot`: the tool's brush, or the saved
  // screen through the shade brush.
  void Cover(int slot, const Rect& r);

  model::ToolTables& tables_;
  DrawingLayer& layer_;
};

}  // namespace orvanta::tools
