// Codes of the raster engine, with the numbers the program's tables use.
#pragma once

#include <cstdint>

namespace platform::gdi {

// Mix modes for lines and shape outlines and fills (SetROP2).
enum : int {
  R2_BLACK = 1,
  R2_NOTMERGEPEN = 2,
  R2_MASKNOTPEN = 3,
  R2_NOTCOPYPEN = 4,
  R2_MASKPENNOT = 5,
  R2_NOT = 6,
  R2_XORPEN = 7,
  R2_NOTMASKPEN = 8,
  R2_MASKPEN = 9,
  R2_NOTXORPEN = 10,
  R2_NOP = 11,
  R2_MERGENOTPEN = 12,
  R2_COPYPEN = 13,
  R2_MERGEPENNOT = 14,
  R2_MERGEPEN = 15,
  R2_WHITE = 16,
};

// Ternary raster operations. Bits 16..23 hold the operation's truth table
// over pattern (0xF0), source (0xCC) and destination (0xAA).
using RasterOp = std::uint32_t;
constexpr RasterOp SRCCOPY = 0x00CC0020;
constexpr RasterOp SRCPAINT = 0x00EE0086;
constexpr RasterOp SRCAND = 0x008800C6;
constexpr RasterOp SRCINVERT = 0x00660046;
constexpr RasterOp SRCERASE = 0x00440328;
constexpr RasterOp NOTSRCCOPY = 0x00330008;
constexpr RasterOp NOTSRCERASE = 0x001100A6;
constexpr RasterOp MERGECOPY = 0x00C000CA;
constexpr RasterOp MERGEPAINT = 0x00BB0226;
constexpr RasterOp PATCOPY = 0x00F00021;
constexpr RasterOp PATPAINT = 0x00FB0A09;
constexpr RasterOp PATINVERT = 0x005A0049;
constexpr RasterOp DSTINVERT = 0x00550009;
constexpr RasterOp BLACKNESS = 0x00000042;
constexpr RasterOp WHITENESS = 0x00FF0062;
constexpr RasterOp DSPDxax = 0x00E20746;  // pattern where the source is 1, destination elsewhere
constexpr RasterOp DPSnoa = 0x00A20E09;   // destination AND (pattern OR NOT source)

constexpr std::uint8_t RopIndex(RasterOp rop) { return static_cast<std::uint8_t>(rop >> 16); }
// Whether the operation reads the source, the pattern or the destination.
constexpr bool RopUsesSource(RasterOp rop) {
  const unsigned i = RopIndex(rop);
  return ((i >> 2) & 0x33u) != (i & 0x33u);
}
constexpr bool RopUsesPattern(RasterOp rop) {
  const unsigned i = RopIndex(rop);
  return ((i >> 4) & 0x0Fu) != (i & 0x0Fu);
}
constexpr bool RopUsesDest(RasterOp rop) {
  const unsigned i = RopIndex(rop);
  return ((i >> 1) & 0x55u) != (i & 0x55u);
}

// Pen styles.
enum : int { PS_SOLID = 0, PS_NULL = 5, PS_INSIDEFRAME = 6 };

// Brush styles and hatches.
enum : int { BS_SOLID = 0, BS_NULL = 1, BS_HATCHED = 2, BS_PATTERN = 3 };
enum : int { HS_HORIZONTAL = 0, HS_VERTICAL = 1, HS_FDIAGONAL = 2, HS_BDIAGONAL = 3, HS_CROSS = 4, HS_DIAGCROSS = 5 };

// Stock objects.
enum : int {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  DKGRAY_BRUSH = 3,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8,
  SYSTEM_FONT = 13,
};

// Background modes, mapping modes and polygon fill modes.
enum : int { TRANSPARENT = 1, OPAQUE = 2 };
enum : int { MM_TEXT = 1 };
enum : int { ALTERNATE = 1, WINDING = 2 };

// DrawText layout flags.
enum : unsigned {
  DT_LEFT = 0x0000,
  DT_CENTER = 0x0001,
  DT_RIGHT = 0x0002,
  DT_TOP = 0x0000,
  DT_VCENTER = 0x0004,
  DT_BOTTOM = 0x0008,
  DT_SINGLELINE = 0x0020,
  DT_NOCLIP = 0x0100,
  DT_CALCRECT = 0x0400,
};

// Font weights, pitches and families, qualities.
// Plain ints, so that a pitch and a family combine with | as font requests do.
constexpr int FW_DONTCARE = 0, FW_NORMAL = 400, FW_BOLD = 700;
constexpr int DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2;
constexpr int FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30, FF_SCRIPT = 0x40,
              FF_DECORATIVE = 0x50;
constexpr int DEFAULT_QUALITY = 0, DRAFT_QUALITY = 1, PROOF_QUALITY = 2, NONANTIALIASED_QUALITY = 3;

// Region kinds returned by region and clip calls.
enum : int { RGN_ERROR = 0, NULLREGION = 1, SIMPLEREGION = 2, COMPLEXREGION = 3 };

}  // namespace platform::gdi
