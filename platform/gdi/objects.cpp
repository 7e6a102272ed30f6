/*
 * Builds the pens, brushes, bitmaps and regions that drawing contexts use. Arguments are checked
 * and brought to a normal form at creation, because pens, brushes and regions are reached through
 * handles to const data and stay as they were made. Bitmaps are the exception: their object stays
 * mutable and records the context it is selected into, which DeleteObject consults. Elliptic
 * regions are worked out once into row spans with EllipseShape, so later queries through
 * RegionData::span are plain lookups.
 */
#include "platform/gdi/objects.h"

#include <algorithm>
#include <cstring>

#include "platform/gdi/geometry.h"

namespace platform::gdi {

namespace {
// Wider pens are of no use on any screen; the limit keeps the geometry exact.
constexpr int kMaxPenWidth = 1 << 16;
}  // namespace

// The test against box comes first because it keeps the index in range: a region that is not
// rectangular must hold exactly one entry in rows for each row of box.
std::pair<int, int> RegionData::span(int y) const {
  if (y < box.top || y >= box.bottom) return {0, 0};
  if (rectangular) return {box.left, box.right};
  return rows[static_cast<std::size_t>(y - box.top)];
}

Pen CreatePen(int style, int width, ColorRef color) {
  if (style != PS_SOLID && style != PS_NULL && style != PS_INSIDEFRAME) return {};
  auto p = std::make_shared<PenData>();
  p->style = style;
  // The sign is dropped and the result kept within limits: -5 becomes 5, and 0 becomes 1.
  p->width = std::clamp(width < 0 ? -width : width, 1, kMaxPenWidth);
  p->color = color & 0xFFFFFFu;
  return Pen(std::move(p));
}

Brush CreateSolidBrush(ColorRef color) {
  auto b = std::make_shared<BrushData>();
  b->style = BS_SOLID;
  b->color = color & 0xFFFFFFu;
  return Brush(std::move(b));
}

Brush CreateHatchBrush(int hatch, ColorRef color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return {};
  auto b = std::make_shared<BrushData>();
  b->style = BS_HATCHED;
  b->hatch = hatch;
  b->color = color & 0xFFFFFFu;
  return Brush(std::move(b));
}

Brush CreatePatternBrush(const Bitmap& bitmap) {
  if (!bitmap || !bitmap->surface) return {};
  const Surface& src = *bitmap->surface;
  // The brush gets pixels of its own, so drawing into the bitmap later, or deleting it, leaves the
  // pattern unchanged.
  auto copy = Surface::Create(src.format(), src.width(), src.height());
  if (!copy) return {};
  for (int y = 0; y < src.height(); ++y)
    std::memcpy(copy->row(y), src.row(y), sizeof(Pixel) * static_cast<std::size_t>(src.width()));
  auto b = std::make_shared<BrushData>();
  b->style = BS_PATTERN;
  b->pattern = std::move(copy);
  return Brush(std::move(b));
}

Bitmap CreateCompatibleBitmap(int width, int height) { return CreateBitmap(width, height, 1, 32, nullptr); }

Bitmap CreateBitmap(int width, int height, int planes, int bitsPerPixel, const void* bits) {
  const int depth = planes * bitsPerPixel;
  // Only the product of planes and bits is checked.
  if (depth != 1 && depth != 24 && depth != 32) return {};
  auto surface = Surface::Create(depth == 1 ? Format::Mono : Format::Color, width, height);
  if (!surface) return {};
  if (bits) {
    const auto* in = static_cast<const unsigned char*>(bits);
    if (depth == 1) {
      // Rounds up to whole 16-bit words: width 16 takes 2 bytes a row, width 17 takes 4.
      const std::size_t stride = static_cast<std::size_t>((width + 15) / 16) * 2;
      for (int y = 0; y < height; ++y) {
        const unsigned char* r = in + stride * static_cast<std::size_t>(y);
        Pixel* out = surface->row(y);
        // Pixel 10 is in byte 1, and the shift by 7 - 2 = 5 brings its bit down to the lowest
        // place.
        for (int x = 0; x < width; ++x) out[x] = ((r[x >> 3] >> (7 - (x & 7))) & 1) ? kMonoOne : 0;
      }
    } else {
      const std::size_t bpp = static_cast<std::size_t>(depth / 8);
      // Colour rows follow each other without padding, so width 5 at 24 bits reads 15 bytes a row.
      const std::size_t stride = static_cast<std::size_t>(width) * bpp;
      for (int y = 0; y < height; ++y) {
        const unsigned char* r = in + stride * static_cast<std::size_t>(y);
        Pixel* out = surface->row(y);
        for (int x = 0; x < width; ++x) {
          const unsigned char* p = r + bpp * static_cast<std::size_t>(x);
          out[x] = kOwned | (Pixel{p[2]} << 16) | (Pixel{p[1]} << 8) | p[0];
        }
      }
    }
  }
  auto obj = std::make_shared<BitmapObject>();
  obj->surface = std::move(surface);
  return Bitmap(std::move(obj));
}

Size GetBitmapSize(const Bitmap& bitmap) {
  if (!bitmap || !bitmap->surface) return {};
  return {bitmap->surface->width(), bitmap->surface->height()};
}

Region CreateRectRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionData>();
  r->box = Rect{left, top, right, bottom}.normalized();
  // Every empty rectangle ends up with the same default box.
  if (r->box.empty()) r->box = {};
  return Region(std::move(r));
}

Region CreateEllipticRgn(int left, int top, int right, int bottom) {
  auto r = std::make_shared<RegionData>();
  const Rect box = Rect{left, top, right, bottom}.normalized();
  // Set before the early return too, so span() goes by rows for this shape; an empty region has an
  // empty box and never gets as far as the lookup.
  r->rectangular = false;
  if (box.empty()) return Region(std::move(r));
  // The region holds the pixels whose centres lie inside the ellipse that
  // touches the box's four sides.
  const EllipseShape e = EllipseShape::InBox(box.left, box.top, box.right, box.bottom);
  Rect bounds;
  for (int y = box.top; y < box.bottom; ++y) {
    const auto [x0, x1] = e.span(y);
    // Rows without pixels are stored as well, which keeps the index equal to y - box.top until the
    // trimming.
    r->rows.emplace_back(x0, x1);
    if (x1 > x0) bounds = bounds.united({x0, y, x1, y + 1});
  }
  // Trim the rows to the bounds that hold pixels.
  if (bounds.empty()) {
    r->rows.clear();
    r->box = {};
  } else {
    // The tail goes first, since erasing the head would shift the offsets counted from box.top.
    // With box rows 0 to 10 and bounds 2 to 8, entries from 8 on go, then the first two, leaving
    // six that start at bounds.top.
    r->rows.erase(r->rows.begin() + (bounds.bottom - box.top), r->rows.end());
    r->rows.erase(r->rows.begin(), r->rows.begin() + (bounds.top - box.top));
    r->box = bounds;
  }
  return Region(std::move(r));
}

// For a Bitmap, overload resolution prefers this plain function to the template, so the selection
// check is not bypassed. Other handles to the same bitmap keep it alive after the reset.
bool DeleteObject(Bitmap& bitmap) {
  if (!bitmap) return false;
  if (bitmap->selectedInto) return false;
  bitmap.reset();
  return true;
}

Pen GetStockPen(int id) {
  // Made on the first call and kept by the statics, so callers receive shares of one object:
  // repeated requests compare equal, and deleting a returned handle gives up just that share.
  static const Pen white = CreatePen(PS_SOLID, 1, 0xFFFFFF);
  static const Pen black = CreatePen(PS_SOLID, 1, 0x000000);
  static const Pen null = CreatePen(PS_NULL, 1, 0x000000);
  switch (id) {
    case WHITE_PEN: return white;
    case BLACK_PEN: return black;
    case NULL_PEN: return null;
    default: return {};
  }
}

Brush GetStockBrush(int id) {
  static const Brush white = CreateSolidBrush(0xFFFFFF);
  static const Brush ltgray = CreateSolidBrush(0xC0C0C0);
  static const Brush gray = CreateSolidBrush(0x808080);
  static const Brush dkgray = CreateSolidBrush(0x404040);
  static const Brush black = CreateSolidBrush(0x000000);
  // None of the creation functions makes a BS_NULL brush, so it is put together here, in a lambda
  // that lets the static stay const.
  static const Brush null = [] {
    auto b = std::make_shared<BrushData>();
    b->style = BS_NULL;
    return Brush(std::move(b));
  }();
  switch (id) {
    case WHITE_BRUSH: return white;
    case LTGRAY_BRUSH: return ltgray;
    case GRAY_BRUSH: return gray;
    case DKGRAY_BRUSH: return dkgray;
    case BLACK_BRUSH: return black;
    case NULL_BRUSH: return null;
    default: return {};
  }
}

}  // namespace platform::gdi
