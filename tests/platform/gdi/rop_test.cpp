// The mix modes and ternary raster operations against their definitions.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <vector>

#include "canvas.h"
#include "platform/gdi/rop.h"

namespace platform::gdi {
namespace {

using testing::Canvas;
using testing::PrintTo;

// Checks how pixel values are combined, from the single formula up to whole drawing calls. The
// two-operand mix modes are drawn as lines and compared with a table of lambdas. For the ternary
// operations a bit-by-bit truth table is the reference: it proves the generic evaluator, which in
// turn proves the fast spans, and it also judges BitBlt directly. The random inputs come from
// fixed seeds, so a failure repeats on the next run.
struct Mix {
  const char* name;
  int code;
  std::function<std::uint32_t(std::uint32_t p, std::uint32_t d)> def;
};

// The formulas work on all 32 bits, so an inversion also sets the top byte and the caller masks
// the result to 24 bits: NOTCOPYPEN of 0x3C5A99 is 0xFFC3A566, compared as 0xC3A566.
const std::vector<Mix> kMixes = {
    {"BLACK", R2_BLACK, [](auto, auto) { return 0u; }},
    {"NOTMERGEPEN", R2_NOTMERGEPEN, [](auto p, auto d) { return ~(p | d); }},
    {"MASKNOTPEN", R2_MASKNOTPEN, [](auto p, auto d) { return ~p & d; }},
    {"NOTCOPYPEN", R2_NOTCOPYPEN, [](auto p, auto) { return ~p; }},
    {"MASKPENNOT", R2_MASKPENNOT, [](auto p, auto d) { return p & ~d; }},
    {"NOT", R2_NOT, [](auto, auto d) { return ~d; }},
    {"XORPEN", R2_XORPEN, [](auto p, auto d) { return p ^ d; }},
    {"NOTMASKPEN", R2_NOTMASKPEN, [](auto p, auto d) { return ~(p & d); }},
    {"MASKPEN", R2_MASKPEN, [](auto p, auto d) { return p & d; }},
    {"NOTXORPEN", R2_NOTXORPEN, [](auto p, auto d) { return ~(p ^ d); }},
    {"NOP", R2_NOP, [](auto, auto d) { return d; }},
    {"MERGENOTPEN", R2_MERGENOTPEN, [](auto p, auto d) { return ~p | d; }},
    {"COPYPEN", R2_COPYPEN, [](auto p, auto) { return p; }},
    {"MERGEPENNOT", R2_MERGEPENNOT, [](auto p, auto d) { return p | ~d; }},
    {"MERGEPEN", R2_MERGEPEN, [](auto p, auto d) { return p | d; }},
    {"WHITE", R2_WHITE, [](auto, auto) { return 0xFFFFFFu; }},
};

class MixModeTest : public ::testing::TestWithParam<Mix> {};

// A line drawn in each mix mode over a row of different colours gives the
// definition's value at every pixel, for several pen colours.
TEST_P(MixModeTest, LineMatchesDefinition) {
  const Mix& mix = GetParam();
  const ColorRef dests[] = {0x000000, 0xFFFFFF, 0x123456, 0x00FF00, 0xA5A5A5, 0x0F0F0F};
  for (ColorRef pen : {0x000000u, 0xFFFFFFu, 0x3C5A99u}) {
    Canvas c(6, 1);
    for (int x = 0; x < 6; ++x) SetPixel(c.dc, x, 0, dests[x]);
    SelectObject(c.dc, CreatePen(PS_SOLID, 1, pen));
    SetROP2(c.dc, mix.code);
    MoveTo(c.dc, 0, 0);
    // A line leaves out its end point, so it has to run to x = 6 to cover pixels 0 to 5.
    LineTo(c.dc, 6, 0);
    for (int x = 0; x < 6; ++x)
      EXPECT_EQ(c.at(x, 0), mix.def(pen, dests[x]) & 0xFFFFFFu) << "pen " << std::hex << pen << " x " << x;
  }
}

INSTANTIATE_TEST_SUITE_P(AllSixteen, MixModeTest, ::testing::ValuesIn(kMixes),
                         [](const auto& info) { return std::string(info.param.name); });

// The definition of a ternary operation: bit k of the result is the table
// bit at position (p_k << 2 | s_k << 1 | d_k).
std::uint32_t TruthTable(std::uint8_t index, std::uint32_t p, std::uint32_t s, std::uint32_t d) {
  std::uint32_t r = 0;
  for (int bit = 0; bit < 32; ++bit) {
    // The three operand bits form a number from 0 to 7 that picks one bit of the index. For index
    // 0xCC, binary 11001100, the bits p = 0, s = 1, d = 0 give k = 2, and bit 2 is 1, the same as
    // s.
    const unsigned k = (((p >> bit) & 1u) << 2) | (((s >> bit) & 1u) << 1) | ((d >> bit) & 1u);
    r |= ((index >> k) & 1u) << bit;
  }
  return r;
}

TEST(TernaryOperation, GenericEvaluatorMatchesTruthTableForAll256) {
  std::mt19937 rng(7);
  for (int index = 0; index < 256; ++index)
    for (int trial = 0; trial < 64; ++trial) {
      const std::uint32_t p = rng(), s = rng(), d = rng();
      ASSERT_EQ(EvalRop3(static_cast<std::uint8_t>(index), p, s, d),
                TruthTable(static_cast<std::uint8_t>(index), p, s, d))
          << "index " << index;
    }
}

TEST(TernaryOperation, KnownCodesHaveTheirMeaning) {
  // Within each byte these values run through all eight combinations of the three operand bits in
  // table order, so each result byte equals the operation's index: SRCCOPY, index 0xCC, gives
  // 0xCCCCCC.
  const std::uint32_t p = 0xF0F0F0, s = 0xCCCCCC, d = 0xAAAAAA;
  EXPECT_EQ(EvalRop3(RopIndex(SRCCOPY), p, s, d) & 0xFFFFFF, s);
  EXPECT_EQ(EvalRop3(RopIndex(PATCOPY), p, s, d) & 0xFFFFFF, p);
  // The source acts as a mask here, taking the pattern where it is 1 and the destination where it
  // is 0: in each byte 0xC0 | 0x22 = 0xE2.
  EXPECT_EQ(EvalRop3(RopIndex(DSPDxax), p, s, d) & 0xFFFFFF, (s & p) | (~s & d & 0xFFFFFF));
  EXPECT_EQ(EvalRop3(RopIndex(DPSnoa), p, s, d) & 0xFFFFFF, d & (p | (~s & 0xFFFFFF)));
  EXPECT_TRUE(RopUsesSource(SRCINVERT));
  EXPECT_FALSE(RopUsesSource(PATINVERT));
  EXPECT_TRUE(RopUsesPattern(DSPDxax));
  EXPECT_FALSE(RopUsesPattern(SRCCOPY));
  EXPECT_TRUE(RopUsesDest(DSTINVERT));
  EXPECT_FALSE(RopUsesDest(BLACKNESS));
}

// Every fast path gives the generic evaluator's pixels, on colour and on
// monochrome spans.
TEST(TernaryOperation, FastPathsMatchGenericEvaluator) {
  const RasterOp fast[] = {SRCCOPY, SRCINVERT, SRCAND, SRCPAINT, PATCOPY, BLACKNESS,
                           WHITENESS, DSTINVERT, PATINVERT, DSPDxax, DPSnoa};
  std::mt19937 rng(11);
  // An odd length leaves a remainder after blocks of 4, 8 or 16 pixels, so the tail of a span is
  // compared as well.
  constexpr int n = 97;
  for (bool mono : {false, true}) {
    std::vector<Pixel> src(n), pat(n), dst(n);
    for (int i = 0; i < n; ++i) {
      // A monochrome pixel is either 0 or kMonoOne, while a colour pixel gets 32 random bits, so
      // the bits above the colour are compared too.
      src[i] = mono ? (rng() & 1 ? kMonoOne : 0) : rng();
      pat[i] = mono ? (rng() & 1 ? kMonoOne : 0) : rng();
      dst[i] = mono ? (rng() & 1 ? kMonoOne : 0) : rng();
    }
    for (RasterOp rop : fast) {
      // Both evaluators write over their destination, so each one needs its own copy of the same
      // start values.
      std::vector<Pixel> a = dst, b = dst;
      Rop3Span(rop, a.data(), src.data(), pat.data(), n, mono);
      Rop3SpanGeneric(RopIndex(rop), b.data(), src.data(), pat.data(), n, mono);
      EXPECT_EQ(a, b) << std::hex << rop << (mono ? " mono" : " colour");
    }
  }
}

// Through the drawing calls: every one of the 256 operations, with a pattern
// brush, a source and a destination that differ in every pixel.
TEST(TernaryOperation, BitBltAppliesEveryOperationPerPixel) {
  constexpr int w = 8, h = 4;
  Canvas src(w, h), pattern(8, 8);
  std::mt19937 rng(3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(src.dc, x, y, rng() & 0xFFFFFF);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SetPixel(pattern.dc, x, y, rng() & 0xFFFFFF);
  const Brush brush = CreatePatternBrush(pattern.bitmap);
  std::vector<ColorRef> dest(w * h);
  for (auto& d : dest) d = rng() & 0xFFFFFF;
  for (int index = 0; index < 256; ++index) {
    Canvas dst(w, h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) SetPixel(dst.dc, x, y, dest[y * w + x]);
    SelectObject(dst.dc, brush);
    // The index belongs in bits 16 to 23, so 0xCC becomes 0x00CC0000. The low word stays zero,
    // which means BitBlt has to go by the index alone.
    const RasterOp rop = static_cast<RasterOp>(index) << 16;
    ASSERT_TRUE(BitBlt(dst.dc, 0, 0, w, h, &src.dc, 0, 0, rop));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const std::uint32_t expect = TruthTable(static_cast<std::uint8_t>(index), pattern.at(x, y), src.at(x, y),
                                                dest[y * w + x]) & 0xFFFFFF;
        ASSERT_EQ(dst.at(x, y), expect) << "index " << index << " at " << x << "," << y;
      }
  }
}

}  // namespace
}  // namespace platform::gdi
