// Device contexts and the drawing calls of the raster engine.
//
// A context draws on one surface: the surface it was made for (the screen),
// or the bitmap selected into it (a memory context). It holds the current
// pen, brush, font and bitmap, the mix mode, the background colour and mode,
// the text colour, the mapping mode, the brush origin, the polygon fill mode,
// the clip region and the current position. Every selection returns what it
// replaced. Rectangles exclude their right and bottom edges.
#pragma once

#include <memory>
#include <string_view>

#include "platform/gdi/constants.h"
#include "platform/gdi/font.h"
#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/types.h"

namespace platform::gdi {

class Dc {
 public:
  // A context for a surface that someone else owns, such as the screen.
  explicit Dc(Surface& surface);
  // A memory context, drawing on a 1 x 1 monochrome bitmap until another is selected.
  Dc();
  ~Dc();
  Dc(const Dc&) = delete;
  Dc& operator=(const Dc&) = delete;

  bool isMemory() const { return fixed_ == nullptr; }
  Surface& surface() const { return fixed_ ? *fixed_ : *bitmap_->surface; }

  const Pen& pen() const { return pen_; }
  const Brush& brush() const { return brush_; }
  const Font& font() const { return font_; }
  const Bitmap& bitmap() const { return bitmap_; }
  const Region& clip() const { return clip_; }
  int rop2() const { return rop2_; }
  ColorRef bkColor() const { return bkColor_; }
  ColorRef textColor() const { return textColor_; }
  int bkMode() const { return bkMode_; }
  int mapMode() const { return mapMode_; }
  int polyFillMode() const { return polyFillMode_; }
  Point brushOrg() const { return brushOrg_; }
  Point position() const { return position_; }

  // The area drawing may touch: the surface, cut to the clip region's box.
  Rect clipBox() const;
  // The span of row y that drawing may touch, as [x0, x1); empty when none.
  std::pair<int, int> clipRow(int y) const;
  // True when the clip leaves a rectangle (or there is none): drawing that
  // covers clipBox() row by row then sets every pixel of it.
  bool clipIsRectangle() const { return !clip_ || clip_->rectangular; }

 private:
  friend Pen SelectObject(Dc&, const Pen&);
  friend Brush SelectObject(Dc&, const Brush&);
  friend Font SelectObject(Dc&, const Font&);
  friend Bitmap SelectObject(Dc&, const Bitmap&);
  friend int SelectClipRgn(Dc&, const Region&);
  friend int SetROP2(Dc&, int);
  friend ColorRef SetBkColor(Dc&, ColorRef);
  friend ColorRef SetTextColor(Dc&, ColorRef);
  friend int SetBkMode(Dc&, int);
  friend int SetMapMode(Dc&, int);
  friend int SetPolyFillMode(Dc&, int);
  friend Point SetBrushOrg(Dc&, int, int);
  friend Point MoveTo(Dc&, int, int);
  friend bool LineTo(Dc&, int, int);

  Surface* fixed_ = nullptr;
  Bitmap bitmap_;
  Pen pen_;
  Brush brush_;
  Font font_;
  Region clip_;
  int rop2_ = R2_COPYPEN;
  ColorRef bkColor_ = 0xFFFFFF;
  ColorRef textColor_ = 0x000000;
  int bkMode_ = OPAQUE;
  int mapMode_ = MM_TEXT;
  int polyFillMode_ = ALTERNATE;
  Point brushOrg_{};
  Point position_{};
};

using DcHandle = std::unique_ptr<Dc>;

// A memory context compatible with the screen; empty when even its own
// 1 x 1 bitmap cannot be made.
DcHandle CreateCompatibleDC();

// Selections return the object they replaced; a failed selection returns an
// empty handle and changes nothing. A bitmap can be selected only into a
// memory context and only into one context at a time.
Pen SelectObject(Dc& dc, const Pen& pen);
Brush SelectObject(Dc& dc, const Brush& brush);
Font SelectObject(Dc& dc, const Font& font);
Bitmap SelectObject(Dc& dc, const Bitmap& bitmap);
// Clips to a copy of the region, or removes the clip for an empty handle.
// Returns the kind of the resulting clip (NULLREGION, SIMPLEREGION, COMPLEXREGION).
int SelectClipRgn(Dc& dc, const Region& region);
Rect GetClipBox(const Dc& dc);

int SetROP2(Dc& dc, int mode);  // returns the previous mode; 0 for an invalid one
inline int GetROP2(const Dc& dc) { return dc.rop2(); }
ColorRef SetBkColor(Dc& dc, ColorRef color);
ColorRef SetTextColor(Dc& dc, ColorRef color);
int SetBkMode(Dc& dc, int mode);
int SetMapMode(Dc& dc, int mode);
int SetPolyFillMode(Dc& dc, int mode);
Point SetBrushOrg(Dc& dc, int x, int y);

// Lines use the pen and the mix mode. A one-pixel line leaves out its last
// pixel; a wide line has round ends. LineTo moves the current position.
Point MoveTo(Dc& dc, int x, int y);
bool LineTo(Dc& dc, int x, int y);
bool Polyline(Dc& dc, const Point* points, int count);

// Shapes: outlined with the pen, filled with the brush, both through the mix
// mode. The interior excludes the right and bottom edge; a PS_INSIDEFRAME pen
// stays inside the box; the shape of an inverted box is that of the normal one.
bool Polygon(Dc& dc, const Point* points, int count);
bool Rectangle(Dc& dc, int left, int top, int right, int bottom);
bool Ellipse(Dc& dc, int left, int top, int right, int bottom);

// Brackets the drawing calls of one step on a context's surface (a rubber
// band's last outline inverted back and its next one inverted): an observer
// that batches (the screen) sends their writes together at the end, not call
// by call. A null context brackets nothing.
class DrawingBatch {
 public:
  explicit DrawingBatch(Dc* dc) : surface_(dc ? &dc->surface() : nullptr) {
    if (surface_) surface_->noteBatch(true);
  }
  ~DrawingBatch() {
    if (surface_) surface_->noteBatch(false);
  }
  DrawingBatch(const DrawingBatch&) = delete;
  DrawingBatch& operator=(const DrawingBatch&) = delete;

 private:
  Surface* surface_;
};

// Rectangle fills that ignore the pen and the mix mode.
int FillRect(Dc& dc, const Rect& rect, const Brush& brush);
int FrameRect(Dc& dc, const Rect& rect, const Brush& brush);
void InvertRect(Dc& dc, const Rect& rect);

// Block transfers. The operation combines the context's brush (pattern),
// the source and the destination. A monochrome source put on colour takes
// the destination's background colour for 1 bits and its text colour for
// 0 bits; a colour source put on monochrome gives 1 where it equals the
// source context's background colour. A plain colour SRCCOPY carries the
// owned flag of every pixel; every other transfer makes the pixels it writes
// owned. A negative PatBlt width or height extends the other way.
bool PatBlt(Dc& dc, int x, int y, int width, int height, RasterOp rop);
bool BitBlt(Dc& dst, int x, int y, int width, int height, Dc* src, int sx, int sy, RasterOp rop);
// Pixels are repeated or dropped, never smoothed. Negative sizes mirror.
bool StretchBlt(Dc& dst, int x, int y, int width, int height, Dc* src, int sx, int sy, int swidth, int sheight,
                RasterOp rop);

// The colour at (x, y), or 0xFFFFFFFF outside the surface or the clip.
ColorRef GetPixel(const Dc& dc, int x, int y);
// Sets one pixel; returns the colour set, or 0xFFFFFFFF when nothing was.
ColorRef SetPixel(Dc& dc, int x, int y, ColorRef color);

}  // namespace platform::gdi
