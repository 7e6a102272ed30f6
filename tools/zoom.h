// The zoom tools: Zoom [Bound] stretches a dragged rectangle over the whole
// screen; Zoom [2x], [3x] and [4x] magnify around the pointer at each left
// click. The magnified picture always comes from the unmagnified screen
// saved in ScreenCopyA, and the screen comes back exactly at the end.
#pragma once

#include "model/catalogue.h"
#include "platform/types.h"
#include "tools/screen.h"
#include "tools/shapes.h"

namespace orvanta::tools {

// The part of a width x height screen that factor f magnifies around p:
// width div f by height div f, kept off the screen's last column and row.
platform::Rect ZoomSource(int width, int height, int factor, platform::Point p);

class Zoom {
 public:
  Zoom(model::ToolTables& tables, DrawingLayer& layer, RubberBand& band)
      : tables_(tables), layer_(layer), band_(band) {}

  // Zoom [Bound]: the drag begins from the saved screen; at the release a
  // rectangle over 5 pixels each way is stretched over the whole screen.
  void BoundStart();
  void BoundStop();
  // Zoom [2x], [3x], [4x].
  void ZoomStart();
  void ZoomAt();
  void ZoomStop();
  // Gives the unmagnified screen back; the tool waits again.
  void CancelZoom();
  // A magnified picture is on the screen.
  bool ZoomShown() const { return layer_.ZoomPictureShown; }
  // The factor of the current zoom tool: its Option, or its default when the
  // Option is outside 1..4.
  int Factor() const;

 private:
  void SetShown(bool shown) { layer_.ZoomPictureShown = shown; }
  // ScreenCopyA's `source` stretched over the whole screen, pixels repeated.
  void Stretch(const platform::Rect& source);

  model::ToolTables& tables_;
  DrawingLayer& layer_;
  RubberBand& band_;
};

}  // namespace orvanta::tools
