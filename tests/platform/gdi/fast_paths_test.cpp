// The engine's fast paths against the definition of what they draw: every
// pixel a transfer writes is the ternary operation's result on the brush's
// pixel there (tiled from the brush origin), the source pixel and the old
// destination pixel, owned; every other pixel stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "canvas.h"
#include "platform/gdi/rop.h"

namespace platform::gdi {
namespace {

using testing::Canvas;

// A colour for every position that differs from its neighbours in every byte.
ColorRef Mixed(int x, int y, unsigned salt) {
  unsigned v = static_cast<unsigned>(x * 73 + y * 151) * 2654435761u ^ salt;
  v ^= v >> 13;
  return (v * 40503u) & 0xFFFFFFu;
}

void Paint(Canvas& c, unsigned salt) {
  for (int y = 0; y < c.surface().height(); ++y)
    for (int x = 0; x < c.surface().width(); ++x) SetPixel(c.dc, x, y, Mixed(x, y, salt));
}

// A brush and the colour of each of its pixels.
struct BrushCase {
  const char* name;
  int w, h;   // 0 x 0: a solid brush
  bool mono;  // a monochrome pattern: 0 bits take the text colour, 1 bits the background colour
};

constexpr ColorRef kText = 0x3050D0, kBack = 0xFFFFFF, kSolid = 0x66CC33;

ColorRef BrushColour(const BrushCase& b, int tx, int ty) {
  if (b.w == 0) return kSolid;
  if (b.mono) return (tx + ty) % 2 ? kBack : kText;
  return Mixed(tx, ty, 0x5A5A5Au);
}

Brush MakeBrush(const BrushCase& b) {
  if (b.w == 0) return CreateSolidBrush(kSolid);
  if (b.mono) {
    // Rows of 8 bits padded to 16: 1 where tx + ty is odd.
    std::vector<unsigned char> bits(static_cast<std::size_t>(2 * b.h), 0);
    for (int y = 0; y < b.h; ++y) bits[static_cast<std::size_t>(2 * y)] = y % 2 ? 0xAA : 0x55;
    return CreatePatternBrush(CreateBitmap(b.w, b.h, 1, 1, bits.data()));
  }
  Canvas tile(b.w, b.h);
  for (int y = 0; y < b.h; ++y)
    for (int x = 0; x < b.w; ++x) SetPixel(tile.dc, x, y, BrushColour(b, x, y));
  return CreatePatternBrush(tile.bitmap);
}

int Mod(int v, int m) { return ((v % m) + m) % m; }

struct Block {
  int x, y, w, h, sx, sy;
};

enum class Clip { None, Rectangle, Ellipse };

Region MakeClip(Clip clip) {
  switch (clip) {
    case Clip::None: return {};
    case Clip::Rectangle: return CreateRectRgn(3, 1, 20, 8);
    case Clip::Ellipse: return CreateEllipticRgn(1, 0, 29, 10);
  }
  return {};
}

bool InClip(Clip clip, int x, int y) {
  const Region r = MakeClip(clip);
  if (!r) return true;
  const auto [x0, x1] = r->span(y);
  return y >= r->box.top && y < r->box.bottom && x >= x0 && x < x1;
}

// Brushes whose rows repeat within 8 pixels (the shade's checkerboard among
// them) and brushes whose rows do not.
const BrushCase kBrushes[] = {
    {"Solid", 0, 0, false},         {"Checkerboard8x8", 8, 8, true}, {"Colour2x2", 2, 2, false},
    {"Colour8x1", 8, 1, false},     {"Colour3x2", 3, 2, false},      {"Colour16x3", 16, 3, false},
    {"Monochrome4x4", 4, 4, true},
};
const Point kOrigins[] = {{0, 0}, {3, 5}, {-2, 7}, {13, -1}};
// Widths of one pixel, under, at and over one period of 8, and several periods with a tail.
// Whole rows of a source as wide as the destination are one run of memory.
const Block kBlocks[] = {{0, 0, 1, 1, 0, 0},  {1, 2, 7, 3, 4, 1},     {3, 1, 8, 4, 0, 5},  {5, 0, 9, 2, 11, 3},
                         {2, 3, 23, 5, 7, 2}, {-3, -1, 40, 12, 0, 0}, {0, 2, 32, 5, 0, 4}, {0, 0, 32, 10, 0, 1}};
const Clip kClips[] = {Clip::None, Clip::Rectangle, Clip::Ellipse};
const RasterOp kOps[] = {MERGECOPY, PATCOPY, PATINVERT, SRCCOPY, DSPDxax};

TEST(FastPaths, BlockTransfersGiveTheOperationsPixelsForEveryBrushOriginClipAndWidth) {
  constexpr int kW = 32, kH = 10, kSW = 32, kSH = 12;
  Canvas source(kSW, kSH);
  Paint(source, 0x123456u);
  source.disown();  // as a saved copy of the screen is
  Canvas before(kW, kH);
  Paint(before, 0xABCDEFu);
  for (const RasterOp rop : kOps)
    for (const BrushCase& b : kBrushes) {
      const Brush brush = MakeBrush(b);
      for (const Point org : kOrigins)
        for (const Block& k : kBlocks)
          for (const Clip clip : kClips) {
            SCOPED_TRACE(::testing::Message() << "rop " << std::hex << rop << std::dec << ", " << b.name << ", origin "
                                              << org.x << "," << org.y << ", block at " << k.x << "," << k.y << " "
                                              << k.w << " x " << k.h << ", clip " << static_cast<int>(clip));
            Canvas dst(kW, kH);
            BitBlt(dst.dc, 0, 0, kW, kH, &before.dc, 0, 0, SRCCOPY);
            SetTextColor(dst.dc, kText);
            SetBkColor(dst.dc, kBack);
            SetBrushOrg(dst.dc, org.x, org.y);
            SelectObject(dst.dc, brush);
            SelectClipRgn(dst.dc, MakeClip(clip));
            ASSERT_TRUE(BitBlt(dst.dc, k.x, k.y, k.w, k.h, &source.dc, k.sx, k.sy, rop));
            int wrong = 0;
            for (int y = 0; y < kH; ++y)
              for (int x = 0; x < kW; ++x) {
                const int sx = x - k.x + k.sx, sy = y - k.y + k.sy;
                // Only pixels whose source lies on the source are written, when there is a source.
                const bool sourced = !RopUsesSource(rop) || (sx >= 0 && sx < kSW && sy >= 0 && sy < kSH);
                const bool written =
                    x >= k.x && x < k.x + k.w && y >= k.y && y < k.y + k.h && InClip(clip, x, y) && sourced;
                Pixel want = before.surface().at(x, y);
                if (written) {
                  const Pixel p = ToPixel(b.w ? BrushColour(b, Mod(x - org.x, b.w), Mod(y - org.y, b.h)) : kSolid);
                  const Pixel s = source.surface().at(sx, sy);
                  want = rop == SRCCOPY ? s : (EvalRop3(RopIndex(rop), p, s, want) & kColorBits) | kOwned;
                }
                if (dst.surface().at(x, y) != want && wrong++ < 3)
                  ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << dst.surface().at(x, y)
                                << " instead of " << want;
              }
            ASSERT_EQ(wrong, 0);
          }
    }
}

// A shade or a copy of part of a surface onto itself reads every source
// pixel before it is overwritten, whichever way it moves, whole rows too.
TEST(FastPaths, ATransferOntoItsOwnSurfaceReadsTheSourceBeforeWritingIt) {
  const BrushCase checkerboard{"Checkerboard8x8", 8, 8, true};
  struct Move {
    Rect from;
    Point by;
  };
  const Move moves[] = {{{10, 3, 27, 6}, {3, 0}},  {{10, 3, 27, 6}, {-2, 0}}, {{10, 3, 27, 6}, {1, 1}},
                        {{10, 3, 27, 6}, {0, -1}}, {{10, 3, 27, 6}, {9, 2}},  {{0, 2, 30, 6}, {0, 1}},
                        {{0, 2, 30, 6}, {0, -2}}};
  for (const RasterOp rop : {MERGECOPY, SRCCOPY})
    for (const Move& m : moves) {
      SCOPED_TRACE(::testing::Message() << "rop " << std::hex << rop << std::dec << ", moved by " << m.by.x << ","
                                        << m.by.y << " from x " << m.from.left);
      Canvas c(30, 8), before(30, 8);
      Paint(c, 0x777777u);
      Paint(before, 0x777777u);
      SetTextColor(c.dc, kText);
      SetBkColor(c.dc, kBack);
      SelectObject(c.dc, MakeBrush(checkerboard));
      const Rect to = m.from.offset(m.by.x, m.by.y);
      BitBlt(c.dc, to.left, to.top, to.width(), to.height(), &c.dc, m.from.left, m.from.top, rop);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 30; ++x) {
          const bool written = x >= to.left && x < to.right && y >= to.top && y < to.bottom;
          Pixel want = before.surface().at(x, y);
          if (written) {
            const Pixel s = before.surface().at(x - m.by.x, y - m.by.y);
            want = rop == SRCCOPY
                       ? s
                       : (s & ToPixel(BrushColour(checkerboard, Mod(x, 8), Mod(y, 8))) & kColorBits) | kOwned;
          }
          ASSERT_EQ(c.surface().at(x, y), want) << x << "," << y;
        }
    }
}

// The shade's span in every width the processor has, over lengths around
// each width and a pattern of eight different pixels.
TEST(FastPaths, TheShadesSpanGivesTheSamePixelsInEveryWidth) {
  Pixel pat8[8], src[80];
  for (int k = 0; k < 8; ++k) pat8[k] = ToPixel(Mixed(k, 0, 0x0F0F0Fu)) | (k % 2 ? kOwned : 0);
  for (int k = 0; k < 80; ++k) src[k] = ToPixel(Mixed(k, 1, 0xF0F0F0u)) | (k % 3 ? kOwned : 0);
  for (const int lanes : {4, 8, 16}) {
    if (lanes > WidestMergeCopy()) continue;
    for (int n = 0; n <= 70; ++n) {
      Pixel dst[80];
      std::fill(std::begin(dst), std::end(dst), 0x00ABCDEFu);
      MergeCopySpan8(dst, src + 3, pat8, n, lanes);
      for (int k = 0; k < 80; ++k) {
        const Pixel want = k < n ? ((src[3 + k] & pat8[k % 8] & kColorBits) | kOwned) : 0x00ABCDEFu;
        ASSERT_EQ(dst[k], want) << lanes << " lanes, " << n << " pixels, pixel " << k;
      }
    }
  }
}

struct StretchCase {
  const char* name;
  int x, y, w, h;     // destination; a negative size mirrors
  int sx, sy, sw, sh;  // source
};

// Stretches by whole and broken factors, shrinking, mirrored, partly off the
// source, of odd widths, through every clip: each destination pixel is its
// source pixel (column (x - left) * sw / w from the source's left, or from
// its right when mirrored), owned; SRCINVERT goes through the general rows.
TEST(FastPaths, StretchesPickTheDefinitionsSourcePixel) {
  constexpr int kW = 32, kH = 10, kSW = 13, kSH = 7;
  const StretchCase cases[] = {
      {"FitTo15Over8", 0, 0, 30, 10, 0, 0, 16, 7},  {"ByTwo", 1, 1, 26, 8, 0, 0, 13, 4},
      {"ByThreeOdd", 2, 0, 27, 9, 3, 2, 9, 3},      {"Shrinking", 0, 0, 7, 5, 0, 0, 13, 7},
      {"Mirrored", 31, 0, -29, 10, 0, 0, 13, 7},    {"UpsideDown", 0, 9, 21, -9, 2, 1, 9, 6},
      {"OffTheSource", -4, 0, 36, 10, -3, -1, 17, 9}, {"OneColumn", 5, 2, 1, 6, 4, 0, 3, 7},
  };
  Canvas source(kSW, kSH);
  Paint(source, 0x2468ACu);
  source.disown();
  Canvas before(kW, kH);
  Paint(before, 0x13579Bu);
  for (const RasterOp rop : {SRCCOPY, SRCINVERT})
    for (const StretchCase& k : cases)
      for (const Clip clip : kClips) {
        SCOPED_TRACE(::testing::Message() << k.name << ", rop " << std::hex << rop << std::dec << ", clip "
                                          << static_cast<int>(clip));
        Canvas dst(kW, kH);
        BitBlt(dst.dc, 0, 0, kW, kH, &before.dc, 0, 0, SRCCOPY);
        SelectClipRgn(dst.dc, MakeClip(clip));
        ASSERT_TRUE(StretchBlt(dst.dc, k.x, k.y, k.w, k.h, &source.dc, k.sx, k.sy, k.sw, k.sh, rop));
        // The destination box and which way each axis runs.
        const int left = k.w < 0 ? k.x + k.w : k.x, top = k.h < 0 ? k.y + k.h : k.y;
        const int w = k.w < 0 ? -k.w : k.w, h = k.h < 0 ? -k.h : k.h;
        int wrong = 0;
        for (int y = 0; y < kH; ++y)
          for (int x = 0; x < kW; ++x) {
            Pixel want = before.surface().at(x, y);
            if (x >= left && x < left + w && y >= top && y < top + h && InClip(clip, x, y)) {
              const int kx = (x - left) * k.sw / w, ky = (y - top) * k.sh / h;
              const int sx = k.w < 0 ? k.sx + k.sw - 1 - kx : k.sx + kx;
              const int sy = k.h < 0 ? k.sy + k.sh - 1 - ky : k.sy + ky;
              if (sx >= 0 && sx < kSW && sy >= 0 && sy < kSH) {
                const Pixel s = source.surface().at(sx, sy);
                want = ((rop == SRCCOPY ? s : s ^ want) & kColorBits) | kOwned;
              }
            }
            if (dst.surface().at(x, y) != want && wrong++ < 3)
              ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << dst.surface().at(x, y) << " instead of "
                            << want;
          }
        ASSERT_EQ(wrong, 0);
      }
}

}  // namespace
}  // namespace platform::gdi
