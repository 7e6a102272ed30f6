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
  PatternSource(const PatternSource&) = delete;
  PatternSource& operator=(const PatternSource&) = delete;
  bool none() const { return none_; }  // a null brush paints nothing
  bool solid() const { return !none_ && !tile_; }
  bool hasGaps() const { return hasGaps_; }  // transparent hatch background
  Pixel solidValue() const { return solid_; }
  // How many pixels along a row the pattern takes to repeat (1 for a solid brush).
  int period() const { return tile_ ? w_ : 1; }
  // n pixels of row y from x0, in the form the surface stores; opaque[i] is
  // 0 where the brush leaves the destination alone (only when hasGaps()).
  void row(int y, int x0, int n, Pixel* out, std::uint8_t* opaque) const;

 private:
  static constexpr int kSmallTile = 64;  // 8 x 8, the hatches' and the shade's size

  bool none_ = false;
  bool hasGaps_ = false;
  bool hatched_ = false;
  int w_ = 1, h_ = 1;
  Point org_{};
  Pixel solid_ = 0;
  Pixel* tile_ = nullptr;  // null for a solid brush; small_ or large_
  Pixel small_[kSmallTile];
  std::vector<Pixel> large_;
  std::uint8_t gaps_[kSmallTile];  // hatches only: 1 = opaque
};

// Sets n pixels to v.
void FillPixels(Pixel* out, int n, Pixel v);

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
