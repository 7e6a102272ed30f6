// Writing pixels for the drawing calls: colours in a surface's form, brush
// patterns row by row, and coverage masks through the mix mode. Internal to
// the engine.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/geometry.h"

namespace platform::gdi {

// A colour as the surface keeps it (monochrome surfaces take the nearer of black and white).
inline Pixel ColorFor(const Surface& s, ColorRef c) { return s.mono() ? MonoOf(ToPixel(c)) : ToPixel(c); }

// A brush realised for one context: its pixels in the context's surface form,
// tiled from the brush origin.
class PatternSource {
 public:
  PatternSource(const Dc& dc, const BrushData* brush);
  bool none() const { return none_; }  // a null brush paints nothing
  bool solid() const { return !none_ && tile_.empty(); }
  bool hasGaps() const { return hasGaps_; }  // transparent hatch background
  Pixel solidValue() const { return solid_; }
  // n pixels of row y from x0, in the form the surface stores; opaque[i] is
  // 0 where the brush leaves the destination alone (only when hasGaps()).
  void row(int y, int x0, int n, Pixel* out, std::uint8_t* opaque) const;

 private:
  bool none_ = false;
  bool hasGaps_ = false;
  int w_ = 1, h_ = 1;
  Point org_{};
  Pixel solid_ = 0;
  std::vector<Pixel> tile_;  // empty for a solid brush
  std::vector<std::uint8_t> gaps_;  // 1 = opaque
};

// Per-call scratch rows, reused so that drawing does not allocate per row.
Pixel* ScratchRow(int slot, int n);
std::uint8_t* ScratchMask(int n);

// Draws a coverage mask with the context's pen (pen cells) and brush (brush
// cells) through its mix mode, inside its clip.
void PaintCoverage(Dc& dc, const Coverage& coverage);

// Whether a mix mode reads the destination.
constexpr bool Rop2UsesDest(int code) {
  const unsigned t = static_cast<unsigned>(code - 1) & 0xFu;
  return ((t >> 1) & 0x5u) != (t & 0x5u);
}

}  // namespace platform::gdi
