// Rasterisation of the shapes into coverage masks. Internal to the engine.
//
// Geometry works in pixel coordinates where pixel (x, y) is the unit square
// from (x, y) to (x + 1, y + 1); its centre is (x + 0.5, y + 0.5).
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "platform/types.h"

namespace platform::gdi {

// What covers a pixel of a shape: nothing, the brush (interior) or the pen.
enum : std::uint8_t { kCoverNone = 0, kCoverBrush = 1, kCoverPen = 2 };

class Coverage {
 public:
  explicit Coverage(const Rect& area);
  const Rect& area() const { return area_; }
  // Marks [x0, x1) of row y, clipped to the area; a pen mark wins over a brush mark.
  void span(int y, int x0, int x1, std::uint8_t value);
  void plot(int x, int y, std::uint8_t value) { span(y, x, x + 1, value); }
  const std::uint8_t* row(int y) const {
    return cells_.data() + static_cast<std::size_t>(y - area_.top) * static_cast<std::size_t>(area_.width());
  }
 private:
  Rect area_;
  std::vector<std::uint8_t> cells_;
};

// An axis-aligned ellipse with centre (cx, cy) and radii (a, b).
struct EllipseShape {
  double cx = 0, cy = 0, a = 0, b = 0;
  // The ellipse touching the four sides of the pixel box [left, right) x [top, bottom).
  static EllipseShape InBox(int left, int top, int right, int bottom);
  EllipseShape grown(double d) const { return {cx, cy, a + d, b + d}; }
  // Pixels of row y whose centres lie inside or on the ellipse, as [x0, x1).
  std::pair<int, int> span(int y) const;
};

// A one-pixel line from p0 towards p1; the pixel of p1 itself is left out.
void ThinLine(Coverage& c, Point p0, Point p1, std::uint8_t value);
// A line of the given width with round ends, centred on the line through the
// pixels p0 and p1 (an even width lies half a pixel up and left of it).
void WideLine(Coverage& c, Point p0, Point p1, int width, std::uint8_t value);
// Fills the polygon: pixel (x, y) is inside when the point (x, y) is, with
// the left and top edges counted in and the right and bottom edges out.
void FillPolygon(Coverage& c, const Point* points, int count, bool winding, std::uint8_t value);
// The ring between two ellipses with one centre, kept connected pixel to pixel.
void EllipseRing(Coverage& c, const EllipseShape& outer, const EllipseShape& inner, std::uint8_t value);
void FillEllipse(Coverage& c, const EllipseShape& e, std::uint8_t value);

}  // namespace platform::gdi
