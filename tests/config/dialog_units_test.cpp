// Dialog units to pixels: rounding to the nearest pixel, halves away from
// zero, each of position and size on its own.
#include "config/dialog_units.h"

#include <gtest/gtest.h>

namespace orvanta::config {
namespace {

struct ScaleRow {
  const char* name;
  int value, numerator, denominator;
  int pixels;
};

void PrintTo(const ScaleRow& r, std::ostream* os) { *os << r.name; }

class Scale : public ::testing::TestWithParam<ScaleRow> {};

TEST_P(Scale, RoundsToTheNearestPixel) {
  const ScaleRow& r = GetParam();
  EXPECT_EQ(ScaleRounded(r.value, r.numerator, r.denominator), r.pixels);
}

INSTANTIATE_TEST_SUITE_P(Units, Scale,
                         ::testing::Values(ScaleRow{"Exact", 4, 6, 4, 6}, ScaleRow{"HalfRoundsUp", 1, 6, 4, 2},
                                           ScaleRow{"BelowHalfRoundsDown", 1, 5, 4, 1},
                                           ScaleRow{"AboveHalfRoundsUp", 3, 5, 4, 4},
                                           ScaleRow{"NegativeHalfAwayFromZero", -1, 12, 8, -2},
                                           ScaleRow{"NegativeAboveHalf", -1, 13, 16, -1},
                                           ScaleRow{"NegativeBelowHalf", -1, 3, 8, 0}, ScaleRow{"Zero", 0, 13, 8, 0},
                                           ScaleRow{"WideDialog", 280, 7, 4, 490}),
                         [](const auto& info) { return std::string(info.param.name); });

// 6 x 13 base units: the separator line at (109, -1) of 1 x 173 units.
TEST(UnitsToPixels, ScalesPositionAndSizeOneByOne) {
  const DialogBase base{6, 13};
  EXPECT_EQ(UnitsToPixels({109, -1, 1, 173}, base), (platform::Rect{164, -2, 166, 279}));
  // Two controls of one size in units have one size in pixels wherever they sit.
  const platform::Rect a = UnitsToPixels({231, 95, 42, 14}, base);
  const platform::Rect b = UnitsToPixels({231, 114, 42, 14}, base);
  EXPECT_EQ(a.width(), b.width());
  EXPECT_EQ(a.height(), b.height());
}

}  // namespace
}  // namespace orvanta::config
