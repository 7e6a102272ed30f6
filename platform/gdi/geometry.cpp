/*
 * Turns lines, polygons and ellipses into marks in a Coverage mask. Apart from ThinLine, which
 * walks along its longer axis, the shapes are worked out one row at a time as half-open spans and
 * handed to Coverage::span, which clips them and settles overlaps. Ellipses and wide lines take
 * the pixels whose centres they contain, through CentresIn, while polygons test the pixel's top
 * left corner. The tolerance kEdge runs through these floating-point tests, so rounding does not
 * move a pixel that lies on an edge.
 */
#include "platform/gdi/geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace platform::gdi {

namespace {

// With coordinates across the int range, 2 * i * minorD in ThinLine can reach about 2^65, too much
// for long long. __extension__ keeps pedantic builds from warning about the type.
__extension__ typedef __int128 Wide;

// A tolerance that keeps pixels whose centres lie exactly on an edge inside.
constexpr double kEdge = 1e-9;

// Converting a double outside the int range is undefined, so large values and infinities stop at a
// billion, which leaves room for the + 1 in CentresIn.
int FloorToInt(double v) {
  if (v < -1e9) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(std::floor(v));
}
int CeilToInt(double v) {
  if (v < -1e9) return -1000000000;
  if (v > 1e9) return 1000000000;
  return static_cast<int>(std::ceil(v));
}

// Pixels whose centres lie in [lo, hi], as [x0, x1).
std::pair<int, int> CentresIn(double lo, double hi) {
  // For [1.2, 3.7] this gives ceil(0.7) = 1 and floor(3.2) + 1 = 4: pixels 1, 2 and 3, with
  // centres 1.5, 2.5 and 3.5.
  return {CeilToInt(lo - 0.5 - kEdge), FloorToInt(hi - 0.5 + kEdge) + 1};
}

// Empty by default, since lo > hi. unite yields the hull of both parts, filling any gap between
// them, which is right only for pieces of one convex shape.
struct Interval {
  double lo = 1, hi = 0;
  bool empty() const { return lo > hi; }
  void unite(double l, double h) {
    if (l > h) return;
    if (empty()) {
      lo = l;
      hi = h;
    } else {
      lo = std::min(lo, l);
      hi = std::max(hi, h);
    }
  }
};

// The x values with lo <= k * x + c <= hi, intersected into iv.
void Constrain(Interval& iv, double k, double c, double lo, double hi) {
  if (iv.empty()) return;
  // Without an x term the condition holds for the whole row or for none of it, and dividing by k
  // would fail.
  if (k == 0) {
    if (c < lo - kEdge || c > hi + kEdge) iv = Interval{};
    return;
  }
  double a = (lo - c) / k, b = (hi - c) / k;
  // A negative k turns the two bounds round.
  if (a > b) std::swap(a, b);
  iv.lo = std::max(iv.lo, a - kEdge);
  iv.hi = std::min(iv.hi, b + kEdge);
}

}  // namespace

// An empty or inverted area becomes Rect{}, so no negative width reaches the size calculation.
Coverage::Coverage(const Rect& area) : area_(area.empty() ? Rect{} : area) {
  cells_.assign(static_cast<std::size_t>(area_.width()) * static_cast<std::size_t>(area_.height()), kCoverNone);
}

void Coverage::span(int y, int x0, int x1, std::uint8_t value) {
  if (y < area_.top || y >= area_.bottom) return;
  x0 = std::max(x0, area_.left);
  x1 = std::min(x1, area_.right);
  if (x0 >= x1) return;
  std::uint8_t* r = cells_.data() + static_cast<std::size_t>(y - area_.top) * static_cast<std::size_t>(area_.width());
  for (int x = x0; x < x1; ++x) {
    std::uint8_t& cell = r[x - area_.left];
    // The cover values rise from none through brush to pen, so the maximum gives the same mask
    // whatever the drawing order.
    cell = std::max(cell, value);
  }
}

EllipseShape EllipseShape::InBox(int left, int top, int right, int bottom) {
  return {(static_cast<double>(left) + right) / 2, (static_cast<double>(top) + bottom) / 2,
          (static_cast<double>(right) - left) / 2, (static_cast<double>(bottom) - top) / 2};
}

std::pair<int, int> EllipseShape::span(int y) const {
  // Radii can drop to zero or below when grown() gets a negative distance; such an ellipse has no
  // pixels, and the division by b is avoided.
  if (a <= 0 || b <= 0) return {0, 0};
  const double dy = (y + 0.5 - cy) / b;
  const double t = 1 - dy * dy;
  if (t < -kEdge) return {0, 0};
  // For radius 2 around (2, 2), row 0 has dy = -0.75, t = 0.4375 and hw of about 1.32, so the
  // chord runs from 0.68 to 3.32 and covers pixels 1 and 2.
  const double hw = a * std::sqrt(std::max(0.0, t));
  const auto s = CentresIn(cx - hw, cx + hw);
  return s.first < s.second ? s : std::pair<int, int>{0, 0};
}

void ThinLine(Coverage& c, Point p0, Point p1, std::uint8_t value) {
  const long long dx = static_cast<long long>(p1.x) - p0.x;
  const long long dy = static_cast<long long>(p1.y) - p0.y;
  const long long adx = std::llabs(dx), ady = std::llabs(dy);
  const long long n = std::max(adx, ady);  // pixels drawn: steps 0 .. n - 1
  if (n == 0) return;
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const Rect& a = c.area();
  if (a.empty()) return;
  const bool xMajor = adx >= ady;
  const long long major0 = xMajor ? p0.x : p0.y;
  const int smajor = xMajor ? sx : sy;
  const long long lo = xMajor ? a.left : a.top;
  const long long hi = xMajor ? a.right - 1 : a.bottom - 1;
  // The steps whose major coordinate lies within the area.
  long long i0, i1;
  // Turning the area's bounds into step numbers lets a long line cost no more than its steps
  // within the area.
  if (smajor > 0) {
    i0 = lo - major0;
    i1 = hi - major0;
  } else {
    i0 = major0 - hi;
    i1 = major0 - lo;
  }
  i0 = std::max(i0, 0LL);
  i1 = std::min(i1, n - 1);
  const long long minorD = xMajor ? ady : adx;
  for (long long i = i0; i <= i1; ++i) {
    // The minor coordinate rounds i * minorD / n to the nearest integer, halves down.
    const Wide num = static_cast<Wide>(2) * i * minorD + n - 1;
    // m is a distance from p0, with the sign applied afterwards, so halves fall towards p0 in
    // either direction. With minorD = 1 and n = 2, step 1 gives 3 / 4 = 0.
    const long long m = static_cast<long long>(num / (static_cast<Wide>(2) * n));
    long long x, y;
    if (xMajor) {
      x = p0.x + sx * i;
      y = p0.y + sy * m;
    } else {
      y = p0.y + sy * i;
      x = p0.x + sx * m;
    }
    // The step range limits only the major coordinate; the minor one may still lie outside.
    if (y >= a.top && y < a.bottom && x >= a.left && x < a.right)
      c.plot(static_cast<int>(x), static_cast<int>(y), value);
  }
}

void WideLine(Coverage& c, Point p0, Point p1, int width, std::uint8_t value) {
  const Rect& area = c.area();
  if (area.empty()) return;
  // An odd width centres on pixel centres, an even one on pixel corners. On row 10, width 3 spans
  // 9 to 12 and covers rows 9 to 11; width 2 spans 9 to 11 and covers rows 9 and 10.
  const double off = (width % 2) ? 0.5 : 0.0;
  const double ax = p0.x + off, ay = p0.y + off, bx = p1.x + off, by = p1.y + off;
  const double r = width / 2.0;
  const double dx = bx - ax, dy = by - ay;
  const double len2 = dx * dx + dy * dy;
  const double len = std::sqrt(len2);
  const int y0 = std::max(area.top, FloorToInt(std::min(ay, by) - r - 1));
  const int y1 = std::min(area.bottom - 1, CeilToInt(std::max(ay, by) + r + 1));
  for (int y = y0; y <= y1; ++y) {
    const double yc = y + 0.5;
    Interval row;
    for (const auto& [px, py] : {std::pair{ax, ay}, std::pair{bx, by}}) {
      const double ddy = yc - py;
      if (std::fabs(ddy) <= r + kEdge) {
        const double h = std::sqrt(std::max(0.0, r * r - ddy * ddy));
        row.unite(px - h, px + h);
      }
    }
    // A row is the hull of the two end discs' chords and the band between them. With equal end
    // points there is no direction for a band, and the disc alone remains.
    if (len2 > 0) {
      Interval slab{-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
      // The first condition keeps the projection onto the line between its ends, the second keeps
      // the distance from it within r, both scaled by the length to avoid dividing. As dx and dy
      // are not both zero, the infinite bounds get narrowed.
      Constrain(slab, dx, (yc - ay) * dy - ax * dx, 0, len2);
      Constrain(slab, dy, -(yc - ay) * dx - ax * dy, -r * len, r * len);
      if (!slab.empty()) row.unite(slab.lo, slab.hi);
    }
    if (row.empty()) continue;
    const auto [x0, x1] = CentresIn(row.lo, row.hi);
    c.span(y, x0, x1, value);
  }
}

void FillPolygon(Coverage& c, const Point* points, int count, bool winding, std::uint8_t value) {
  const Rect& area = c.area();
  if (area.empty() || count < 3) return;
  struct Crossing {
    double x;
    int dir;
  };
  std::vector<Crossing> xs;
  for (int y = area.top; y < area.bottom; ++y) {
    xs.clear();
    for (int i = 0; i < count; ++i) {
      const Point p = points[i];
      const Point q = points[(i + 1) % count];
      if (p.y == q.y) continue;
      const bool down = q.y > p.y;
      const int ymin = down ? p.y : q.y, ymax = down ? q.y : p.y;
      // Counting the upper end in and the lower end out makes a vertex where the outline carries
      // on downwards give one crossing, not two. Horizontal edges add none.
      if (y < ymin || y >= ymax) continue;
      const double x = p.x + (static_cast<double>(y) - p.y) * (static_cast<double>(q.x) - p.x) /
                                 (static_cast<double>(q.y) - p.y);
      xs.push_back({x, down ? 1 : -1});
    }
    if (xs.size() < 2) continue;
    std::sort(xs.begin(), xs.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int wind = 0;
    for (std::size_t k = 0; k + 1 < xs.size(); ++k) {
      // With winding set, the edge directions add up and any nonzero sum is inside; otherwise
      // crossings are counted and odd counts are inside.
      wind += winding ? xs[k].dir : 1;
      const bool inside = winding ? wind != 0 : (wind % 2) != 0;
      if (!inside) continue;
      // Rounding both ends up gives the left-in, right-out rule: crossings at 2 and 5 fill 2, 3
      // and 4, and polygons sharing an edge neither overlap nor leave a gap.
      c.span(y, CeilToInt(xs[k].x - kEdge), CeilToInt(xs[k + 1].x - kEdge), value);
    }
  }
}

void FillEllipse(Coverage& c, const EllipseShape& e, std::uint8_t value) {
  const Rect& area = c.area();
  for (int y = area.top; y < area.bottom; ++y) {
    const auto [x0, x1] = e.span(y);
    if (x0 < x1) c.span(y, x0, x1, value);
  }
}

void EllipseRing(Coverage& c, const EllipseShape& outer, const EllipseShape& inner, std::uint8_t value) {
  const Rect& area = c.area();
  if (area.empty()) return;
  // Rows one beyond the area on either side take part in the connectivity rule.
  const int top = area.top - 1, bottom = area.bottom + 1;
  std::vector<std::pair<int, int>> spans;
  spans.reserve(static_cast<std::size_t>(bottom - top));
  for (int y = top; y < bottom; ++y) spans.push_back(outer.span(y));
  auto at = [&](int y) { return spans[static_cast<std::size_t>(y - top)]; };
  for (int y = area.top; y < area.bottom; ++y) {
    const auto [o0, o1] = at(y);
    if (o0 >= o1) continue;
    const auto [i0, i1] = inner.span(y);
    // Above and below the hole the ring is the full width of the outer ellipse.
    if (i0 >= i1) {
      c.span(y, o0, o1, value);
      continue;
    }
    // Each side reaches at least to where the outer edge of a neighbouring
    // row begins, so that the ring has no gaps where the curve is steep.
    int leftEnd = i0, rightStart = i1;
    for (int n : {y - 1, y + 1}) {
      const auto [n0, n1] = at(n);
      if (n0 >= n1) continue;
      leftEnd = std::max(leftEnd, n0);
      rightStart = std::min(rightStart, n1);
    }
    // The widened sides stop at the middle of the row, yet never fall short of the inner edge. For
    // outer [2, 12), inner [4, 10) and a neighbouring row [6, 8), the marks are [2, 6) and [8,
    // 12).
    const int mid = (o0 + o1) / 2;
    leftEnd = std::min(leftEnd, std::max(mid, i0));
    rightStart = std::max(rightStart, std::min(mid, i1));
    c.span(y, o0, leftEnd, value);
    c.span(y, rightStart, o1, value);
  }
}

}  // namespace platform::gdi
