// Contexts, selections, stock objects and object creation.
#include <gtest/gtest.h>

#include "canvas.h"

namespace platform::gdi {
namespace {

using testing::Canvas;
using testing::PrintTo;

// Checks the state a drawing context keeps: the objects and modes set in it, the values it refuses
// and the one bitmap it holds. The first tests drive a context through its setters and compare the
// old value that each returns. Later ones cover bitmap creation, from impossible sizes to the
// layout of monochrome bits, and the shared stock objects. A selected bitmap stays tied to its
// context, so the order in which the two are destroyed matters.
TEST(Context, EverySelectionReturnsThePreviousObject) {
  Dc dc;
  const Pen pen = CreatePen(PS_SOLID, 3, 0x123456);
  const Brush brush = CreateHatchBrush(HS_DIAGCROSS, 0x00FF00);
  const Pen firstPen = SelectObject(dc, pen);
  EXPECT_TRUE(firstPen == GetStockPen(BLACK_PEN));
  EXPECT_TRUE(SelectObject(dc, firstPen) == pen);
  const Brush firstBrush = SelectObject(dc, brush);
  EXPECT_TRUE(firstBrush == GetStockBrush(WHITE_BRUSH));
  EXPECT_TRUE(SelectObject(dc, firstBrush) == brush);

  const Bitmap a = CreateCompatibleBitmap(4, 4), b = CreateCompatibleBitmap(2, 2);
  // A fresh memory context already holds a 1 x 1 monochrome bitmap, so even the first selection
  // returns a real handle, which can be selected again later.
  const Bitmap initial = SelectObject(dc, a);
  ASSERT_TRUE(initial);
  EXPECT_EQ(GetBitmapSize(initial), (Size{1, 1}));
  EXPECT_TRUE(initial->surface->mono());
  EXPECT_TRUE(SelectObject(dc, b) == a);
  EXPECT_TRUE(SelectObject(dc, initial) == b);

  // A setter returns the value it replaces, so the second call of a pair shows that the first one
  // was stored.
  EXPECT_EQ(SetROP2(dc, R2_MASKPEN), R2_COPYPEN);
  EXPECT_EQ(SetROP2(dc, R2_NOT), R2_MASKPEN);
  EXPECT_EQ(SetBkColor(dc, 0x010203), 0xFFFFFFu);
  EXPECT_EQ(SetBkColor(dc, 0), 0x010203u);
  EXPECT_EQ(SetTextColor(dc, 0x0A0B0C), 0u);
  EXPECT_EQ(SetTextColor(dc, 0), 0x0A0B0Cu);
  EXPECT_EQ(SetBkMode(dc, TRANSPARENT), OPAQUE);
  EXPECT_EQ(SetMapMode(dc, MM_TEXT), MM_TEXT);
  EXPECT_EQ(SetBrushOrg(dc, 3, 5), (Point{0, 0}));
  EXPECT_EQ(SetBrushOrg(dc, 0, 0), (Point{3, 5}));
  EXPECT_EQ(MoveTo(dc, 7, 8), (Point{0, 0}));
  EXPECT_EQ(MoveTo(dc, 0, 0), (Point{7, 8}));
}

TEST(Context, InvalidStatesAreRefusedAndChangeNothing) {
  Dc dc;
  // The mix modes run from 1 to 16, so 0 and 17 lie just outside the two ends, and a return of 0
  // cannot be mistaken for an earlier mode.
  EXPECT_EQ(SetROP2(dc, 0), 0);
  EXPECT_EQ(SetROP2(dc, 17), 0);
  EXPECT_EQ(dc.rop2(), R2_COPYPEN);
  EXPECT_EQ(SetBkMode(dc, 9), 0);
  EXPECT_EQ(dc.bkMode(), OPAQUE);
  EXPECT_FALSE(SelectObject(dc, Pen{}));
  EXPECT_TRUE(dc.pen() == GetStockPen(BLACK_PEN));
  EXPECT_FALSE(CreatePen(42, 1, 0));
  EXPECT_FALSE(CreateHatchBrush(99, 0));
}

TEST(Context, ABitmapLivesInOneContextAndCannotBeDeletedThere) {
  Bitmap bmp = CreateCompatibleBitmap(3, 3);
  {
    Dc one, two;
    ASSERT_TRUE(SelectObject(one, bmp));
    EXPECT_FALSE(SelectObject(two, bmp)) << "a bitmap already in a context";
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_TRUE(bmp) << "a failed delete leaves the handle";
  }
  EXPECT_TRUE(DeleteObject(bmp)) << "free again once its context is gone";
  EXPECT_FALSE(bmp);
}

TEST(Context, AScreenContextTakesNoBitmap) {
  // Declared before the context, which draws on this very surface and not on a copy, so the
  // surface is destroyed last.
  auto screen = Surface::Create(Format::Color, 4, 4);
  Dc dc(*screen);
  EXPECT_FALSE(dc.isMemory());
  EXPECT_FALSE(SelectObject(dc, CreateCompatibleBitmap(2, 2)));
  EXPECT_EQ(&dc.surface(), screen.get());
}

struct BadSize {
  const char* name;
  int width, height;
};

class ImpossibleBitmap : public ::testing::TestWithParam<BadSize> {};

TEST_P(ImpossibleBitmap, GivesAnEmptyHandle) {
  const auto& p = GetParam();
  EXPECT_FALSE(CreateCompatibleBitmap(p.width, p.height));
  EXPECT_FALSE(CreateBitmap(p.width, p.height, 1, 1));
  EXPECT_FALSE(Surface::Create(Format::Color, p.width, p.height));
}

// Huge asks for 10,000,000,000 pixels and Overflowing for 2^60. Counted in 32 bits, 2^60 wraps to
// 0 and would pass for a small size.
INSTANTIATE_TEST_SUITE_P(Sizes, ImpossibleBitmap,
                         ::testing::Values(BadSize{"Zero", 0, 10}, BadSize{"ZeroHeight", 10, 0},
                                           BadSize{"Negative", -5, 5}, BadSize{"Huge", 100000, 100000},
                                           BadSize{"Overflowing", 1 << 30, 1 << 30}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Bitmap, MonochromeBitsArePackedRowsPaddedToSixteenBits) {
  // 10 x 2: row 0 = 1010000000, row 1 = 0000000001.
  const unsigned char bits[] = {0xA0, 0x00, 0x00, 0x40};
  // A row of 10 pixels takes 2 bytes, highest bit leftmost: 0xA0 sets x = 0 and 2, and 0x40 in the
  // second byte of row 1 sets x = 8 + 1 = 9.
  const Bitmap b = CreateBitmap(10, 2, 1, 1, bits);
  ASSERT_TRUE(b);
  const Surface& s = *b->surface;
  for (int x = 0; x < 10; ++x) {
    EXPECT_EQ(s.at(x, 0) != 0, x == 0 || x == 2) << x;
    EXPECT_EQ(s.at(x, 1) != 0, x == 9) << x;
  }
}

TEST(Bitmap, NewColourBitmapIsOwnedBlack) {
  const Bitmap b = CreateCompatibleBitmap(2, 2);
  ASSERT_TRUE(b);
  // The whole pixel is compared, not only its colour: the colour bits are zero and the ownership
  // flag is set.
  EXPECT_EQ(b->surface->at(1, 1), kOwned);
}

TEST(StockObjects, HaveTheirColoursAndStyles) {
  EXPECT_EQ(GetStockBrush(WHITE_BRUSH)->color, 0xFFFFFFu);
  EXPECT_EQ(GetStockBrush(BLACK_BRUSH)->color, 0u);
  EXPECT_EQ(GetStockBrush(LTGRAY_BRUSH)->color, 0xC0C0C0u);
  EXPECT_EQ(GetStockBrush(NULL_BRUSH)->style, BS_NULL);
  EXPECT_EQ(GetStockPen(WHITE_PEN)->color, 0xFFFFFFu);
  EXPECT_EQ(GetStockPen(NULL_PEN)->style, PS_NULL);
  EXPECT_TRUE(GetStockPen(BLACK_PEN) == GetStockPen(BLACK_PEN)) << "one object, always the same";
  EXPECT_FALSE(GetStockBrush(77));
}

}  // namespace
}  // namespace platform::gdi
