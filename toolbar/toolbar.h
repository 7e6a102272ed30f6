// The toolbar: a row of 24 x 24 buttons painted straight onto the screen
// over whatever is there, with the covered area saved and put back, and the
// pointer moved from button to button for the presenter.
#pragma once

#include <cstdint>

#include "model/catalogue.h"
#include "tools/screen.h"

namespace orvanta::toolbar {

namespace gdi = platform::gdi;

class Toolbar {
 public:
  static constexpr int ButtonSize = 24;
  static constexpr int MaxButtons = 72;

  Toolbar(model::ToolTables& tables, tools::DrawingLayer& layer) : tables_(tables), layer_(layer) {}

  int ToolbarLeft = 0;
  int ToolbarTop = 0;
  int ToolbarWidth = 0;
  std::uint8_t LastToolbarButton = 1;
  std::int16_t Location = 0;
  gdi::Bitmap ToolbarSaveBitmap;
  gdi::Bitmap ToolbarImageBitmap;

  // The two bitmaps, wide enough for every catalogue tool; false when one fails.
  bool CreateBitmaps();
  void FreeBitmaps();

  void ToolbarShow();
  void ToolbarHide();
  void ToolbarPaint(bool pressed);
  bool ToolbarHit();
  int ToolbarButtonAt();
  int ToolbarToolAt();
  void ToolbarMoveTo(int k);
  void ToolbarNext();

  // Where the strip goes for the current location mode, pointer and size.
  void Place();

 private:
  model::ToolTables& tables_;
  tools::DrawingLayer& layer_;
};

}  // namespace orvanta::toolbar
