// Drawing objects of the raster engine: pens, brushes, bitmaps and regions.
//
// Every object is reached through a handle. A handle owns its object jointly
// with the contexts it is selected into: resetting the handle (or calling
// DeleteObject) releases the caller's share, and the object goes when no
// context holds it any more. An empty handle is how creation reports failure.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "platform/gdi/constants.h"
#include "platform/gdi/surface.h"
#include "platform/types.h"

namespace platform::gdi {

class Dc;

template <class T>
class Handle {
 public:
  Handle() = default;
  explicit Handle(std::shared_ptr<T> p) : p_(std::move(p)) {}
  explicit operator bool() const { return p_ != nullptr; }
  T* get() const { return p_.get(); }
  T* operator->() const { return p_.get(); }
  T& operator*() const { return *p_; }
  void reset() { p_.reset(); }
  friend bool operator==(const Handle& a, const Handle& b) { return a.p_ == b.p_; }

 private:
  std::shared_ptr<T> p_;
};

struct PenData {
  int style = PS_SOLID;
  int width = 1;  // at least 1: a width of 0 draws one pixel wide
  ColorRef color = 0;
};

struct BrushData {
  int style = BS_SOLID;
  ColorRef color = 0;  // solid and hatched brushes
  int hatch = 0;       // hatched brushes
  // Pattern brushes: a copy of the bitmap taken when the brush was made.
  std::shared_ptr<const Surface> pattern;
};

struct BitmapObject {
  std::unique_ptr<Surface> surface;
  const Dc* selectedInto = nullptr;  // a bitmap is in at most one context
};

// A region is a set of rows, each holding one span [x0, x1); rectangles and
// ellipses, the two shapes the program clips to, are exactly that.
struct RegionData {
  Rect box;  // bounding box; empty for an empty region
  std::vector<std::pair<int, int>> rows;  // one span per row of box, top to bottom
  bool rectangular = true;
  // The span of row y, or an empty span [0, 0).
  std::pair<int, int> span(int y) const;
};

using Pen = Handle<const PenData>;
using Brush = Handle<const BrushData>;
using Bitmap = Handle<BitmapObject>;
using Region = Handle<const RegionData>;

// Pens: PS_SOLID, PS_INSIDEFRAME (a wide pen that stays inside a shape's
// bounding box) and PS_NULL. Width 0 means 1. An unknown style gives an
// empty handle.
Pen CreatePen(int style, int width, ColorRef color);

Brush CreateSolidBrush(ColorRef color);
Brush CreateHatchBrush(int hatch, ColorRef color);
// A pattern brush tiles the bitmap from the brush origin. A monochrome bitmap
// paints its 0 bits in the context's text colour and its 1 bits in its
// background colour.
Brush CreatePatternBrush(const Bitmap& bitmap);

// A colour bitmap of the screen's kind. Empty when the size is impossible.
Bitmap CreateCompatibleBitmap(int width, int height);
// planes x bitsPerPixel = 1 makes a monochrome bitmap, 24 or 32 a colour one.
// bits, when given, hold the rows top to bottom: monochrome rows packed most
// significant bit first and padded to 16 bits; colour rows as B, G, R (and
// one unused byte for 32 bits).
Bitmap CreateBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits = nullptr);
Size GetBitmapSize(const Bitmap& bitmap);

Region CreateRectRgn(int left, int top, int right, int bottom);
inline Region CreateRectRgnIndirect(const Rect& r) { return CreateRectRgn(r.left, r.top, r.right, r.bottom); }
Region CreateEllipticRgn(int left, int top, int right, int bottom);

// A bitmap selected into a context cannot be deleted: false, and the handle
// stays as it was. Every other delete empties the handle.
bool DeleteObject(Bitmap& bitmap);
template <class T>
bool DeleteObject(Handle<T>& h) {
  const bool had = static_cast<bool>(h);
  h.reset();
  return had;
}

Pen GetStockPen(int id);
Brush GetStockBrush(int id);

}  // namespace platform::gdi
