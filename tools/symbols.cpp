#include "tools/symbols.h"

#include <array>
#include <cstdint>

namespace orvanta::tools {

using platform::Point;

int ArrowDirection(int toolId, int option) {
  if (option >= 1 && option <= 8) return option;
  switch (toolId) {
    case 14: return 5;
    case 15: return 7;
    case 16: return 3;
    default: return 1;
  }
}

namespace {

// A point of a symbol as multiples of the margin m and the unit u: (m + a u, m + b u).
struct Step {
  int a, b;
};
struct ArrowRow {
  std::array<Step, 7> points;
  int wu, hu;  // the mask is (2m + wu u) x (2m + hu u)
};

// The arrows by direction 1..8: five units long with a head two units deep
// (six and three for the down arrow), four units across the head.
constexpr std::array<ArrowRow, 8> kArrows = {{
    {{{{2, 0}, {4, 2}, {3, 2}, {3, 5}, {1, 5}, {1, 2}, {0, 2}}}, 4, 5},  // up
    {{{{4, 0}, {4, 3}, {3, 2}, {1, 4}, {0, 3}, {2, 1}, {1, 0}}}, 4, 4},  // up-right
    {{{{5, 2}, {3, 4}, {3, 3}, {0, 3}, {0, 1}, {3, 1}, {3, 0}}}, 5, 4},  // right
    {{{{4, 4}, {1, 4}, {2, 3}, {0, 1}, {1, 0}, {3, 2}, {4, 1}}}, 4, 4},  // down-right
    {{{{2, 6}, {0, 3}, {1, 3}, {1, 0}, {3, 0}, {3, 3}, {4, 3}}}, 4, 6},  // down
    {{{{0, 4}, {0, 1}, {1, 2}, {3, 0}, {4, 1}, {2, 3}, {3, 4}}}, 4, 4},  // down-left
    {{{{0, 2}, {2, 0}, {2, 1}, {5, 1}, {5, 3}, {2, 3}, {2, 4}}}, 5, 4},  // left
    {{{{0, 0}, {3, 0}, {2, 1}, {4, 3}, {3, 4}, {1, 2}, {0, 3}}}, 4, 4},  // up-left
}};

}  // namespace

std::optional<StampShape> SymbolShape(int toolId, const model::ToolRecord& record) {
  // The margin leaves room for the outline inside the mask; it is kept to 8 bits.
  const int m = static_cast<std::uint8_t>(record.PenWidth / 2 + 1);
  const int u = record.Height;
  auto at = [m, u](int a, int b) { return Point{m + a * u, m + b * u}; };
  switch (toolId) {
    case 13: case 14: case 15: case 16: {  // the arrows
      const ArrowRow& row = kArrows[static_cast<std::size_t>(ArrowDirection(toolId, record.Option) - 1)];
      std::array<Point, 7> pts;
      for (std::size_t i = 0; i < pts.size(); ++i) pts[i] = at(row.points[i].a, row.points[i].b);
      return StampShape{2 * m + row.wu * u, 2 * m + row.hu * u,
                        [pts](platform::gdi::Dc& dc) { platform::gdi::Polygon(dc, pts.data(), 7); }};
    }
    case 18: {  // Tick: two strokes, down and then up
      const std::array<Point, 3> pts = {at(0, 5), at(2, 7), at(5, 0)};
      return StampShape{2 * m + 5 * u, 2 * m + 7 * u,
                        [pts](platform::gdi::Dc& dc) { platform::gdi::Polyline(dc, pts.data(), 3); }};
    }
    case 19: {  // Cross: two separate lines
      const Point a0 = at(0, 0), a1 = at(4, 4), b0 = at(0, 4), b1 = at(4, 0);
      return StampShape{2 * m + 4 * u, 2 * m + 4 * u, [a0, a1, b0, b1](platform::gdi::Dc& dc) {
                          platform::gdi::MoveTo(dc, a0.x, a0.y);
                          platform::gdi::LineTo(dc, a1.x, a1.y);
                          platform::gdi::MoveTo(dc, b0.x, b0.y);
                          platform::gdi::LineTo(dc, b1.x, b1.y);
                        }};
    }
    case 20: {  // Bullet: an ellipse of Width x Height
      const int w = record.Width, h = record.Height;
      return StampShape{w + 1, h + 1, [w, h](platform::gdi::Dc& dc) { platform::gdi::Ellipse(dc, 0, 0, w, h); }};
    }
    default: return std::nullopt;
  }
}

}  // namespace orvanta::tools
