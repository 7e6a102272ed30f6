// Block transfers: monochrome and colour meeting, patterns, stretching,
// overlapping copies and the owned flag.
#include <gtest/gtest.h>

#include "canvas.h"

namespace platform::gdi {
namespace {

using testing::Canvas;
using testing::PrintTo;
using testing::kBlack;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::Rows;

// A 4 x 3 monochrome mask: 1 inside the shape.
Bitmap Mask() {
  const unsigned char bits[] = {0x60, 0x00, 0xF0, 0x00, 0x60, 0x00};  // .##. / #### / .##.
  return CreateBitmap(4, 3, 1, 1, bits);
}
bool MaskBit(int x, int y) { return y == 1 || x == 1 || x == 2; }

struct StampLook {
  const char* name;
  RasterOp rop;
  ColorRef (*inside)(ColorRef dest, ColorRef brush);
};

class MaskOnColour : public ::testing::TestWithParam<StampLook> {};

// The mask expands with white for 1 bits and black for 0 bits, then combines
// with the destination and the destination's brush.
TEST_P(MaskOnColour, GivesTheLookOfItsOperation) {
  const auto& look = GetParam();
  constexpr ColorRef dest = 0x3366CC, brush = 0x00A0FF;
  Canvas c(6, 5, dest);
  Dc mask;
  SelectObject(mask, Mask());
  SelectObject(c.dc, CreateSolidBrush(brush));
  BitBlt(c.dc, 1, 1, 4, 3, &mask, 0, 0, look.rop);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) {
      const bool in = x >= 1 && x < 5 && y >= 1 && y < 4 && MaskBit(x - 1, y - 1);
      EXPECT_EQ(c.at(x, y), in ? look.inside(dest, brush) : dest) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(
    StampOperations, MaskOnColour,
    ::testing::Values(StampLook{"FilledWithBrush", DSPDxax, [](ColorRef, ColorRef b) { return b; }},
                      StampLook{"HighlightedByBrush", DPSnoa, [](ColorRef d, ColorRef b) { return d & b; }},
                      StampLook{"Inverted", SRCINVERT, [](ColorRef d, ColorRef) { return d ^ 0xFFFFFFu; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The shade pattern: 0 where x + y is even.
Bitmap Checkerboard() {
  const unsigned char bits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  return CreateBitmap(8, 8, 1, 1, bits);
}

TEST(PatternBrush, MonochromeTakesTextColourForZeroAndBackgroundForOne) {
  const Brush shade = CreatePatternBrush(Checkerboard());
  constexpr ColorRef text = 0x0000FF, back = 0x00FF00;
  for (const Point at : {Point{0, 0}, Point{3, 5}, Point{1, 2}}) {
    Canvas c(12, 12);
    SetTextColor(c.dc, text);
    SetBkColor(c.dc, back);
    SelectObject(c.dc, shade);
    PatBlt(c.dc, at.x, at.y, 7, 5, PATCOPY);
    for (int y = at.y; y < at.y + 5; ++y)
      for (int x = at.x; x < at.x + 7; ++x)
        EXPECT_EQ(c.at(x, y), (x + y) % 2 ? back : text) << "drawn at " << at.x << "," << at.y << ": " << x << ","
                                                          << y;
  }
}

TEST(PatternBrush, IsACopyOfTheBitmapAtCreation) {
  Canvas pattern(2, 2, kBlack);
  const Brush b = CreatePatternBrush(pattern.bitmap);
  FillRect(pattern.dc, {0, 0, 2, 2}, GetStockBrush(WHITE_BRUSH));
  Canvas c(4, 4);
  FillRect(c.dc, {0, 0, 4, 4}, b);
  EXPECT_EQ(c.at(3, 3), kBlack);
}

TEST(ShadeBrush, ThroughDSPDxaxGivesSourceAndPattern) {
  // Shading copies the saved picture through the pattern: S where the
  // pattern is white, S AND colour where it is the colour.
  constexpr ColorRef colour = 0x0000FF;
  Canvas saved(8, 2, 0x77AA55), screen(8, 2, 0x77AA55);
  SetTextColor(screen.dc, kWhite);
  SetBkColor(screen.dc, colour);
  SelectObject(screen.dc, CreatePatternBrush(Checkerboard()));
  BitBlt(screen.dc, 0, 0, 8, 2, &saved.dc, 0, 0, DSPDxax);
  BitBlt(screen.dc, 0, 0, 8, 2, &saved.dc, 0, 0, DSPDxax);  // shading twice changes nothing more
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(screen.at(x, 0), x % 2 ? (0x77AA55u & colour) : 0x77AA55u) << x;
    EXPECT_EQ(screen.at(x, 1), x % 2 ? 0x77AA55u : (0x77AA55u & colour)) << x;
  }
}

TEST(Conversion, ColourToMonochromeIsOneWhereTheSourceHasItsBackground) {
  Canvas colour(4, 1, 0x102030);
  SetPixel(colour.dc, 1, 0, 0x405060);
  SetPixel(colour.dc, 3, 0, 0xFFFFFF);
  SetBkColor(colour.dc, 0x102030);
  Canvas mono(4, 1, kBlack, true);
  BitBlt(mono.dc, 0, 0, 4, 1, &colour.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(mono.picture(), Rows({".#.#"}));
}

TEST(Conversion, MonochromeToColourUsesTheDestinationsColours) {
  Dc mask;
  SelectObject(mask, Mask());
  Canvas c(4, 3);
  SetBkColor(c.dc, 0x00FF00);
  SetTextColor(c.dc, 0x0000FF);
  BitBlt(c.dc, 0, 0, 4, 3, &mask, 0, 0, SRCCOPY);
  EXPECT_EQ(c.picture({{0x00FF00, '1'}, {0x0000FF, '0'}}), Rows({"0110", "1111", "0110"}));
}

// A source whose every pixel names its own position.
void Number(Canvas& c) {
  for (int y = 0; y < c.surface().height(); ++y)
    for (int x = 0; x < c.surface().width(); ++x) SetPixel(c.dc, x, y, static_cast<ColorRef>(y * 256 + x + 1));
}

struct Stretch {
  const char* name;
  int sw, sh, dw, dh;
};

class StretchTest : public ::testing::TestWithParam<Stretch> {};

TEST_P(StretchTest, RepeatsOrDropsPixelsWithoutSmoothing) {
  const auto& p = GetParam();
  Canvas src(p.sw, p.sh);
  Number(src);
  Canvas dst(p.dw, p.dh);
  ASSERT_TRUE(StretchBlt(dst.dc, 0, 0, p.dw, p.dh, &src.dc, 0, 0, p.sw, p.sh, SRCCOPY));
  for (int y = 0; y < p.dh; ++y)
    for (int x = 0; x < p.dw; ++x) {
      const int sx = x * p.sw / p.dw, sy = y * p.sh / p.dh;
      ASSERT_EQ(dst.at(x, y), static_cast<ColorRef>(sy * 256 + sx + 1)) << x << "," << y;
      ASSERT_TRUE(dst.owned(x, y)) << "a stretch makes what it writes owned";
    }
}

INSTANTIATE_TEST_SUITE_P(Factors, StretchTest,
                         ::testing::Values(Stretch{"ByTwo", 5, 4, 10, 8}, Stretch{"ByThree", 5, 4, 15, 12},
                                           Stretch{"ByFour", 3, 3, 12, 12}, Stretch{"ByNonInteger", 3, 5, 7, 8},
                                           Stretch{"Shrinking", 9, 6, 4, 3}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StretchBlt, NegativeWidthMirrorsAndSourceOffTheSurfaceIsSkipped) {
  Canvas src(3, 1);
  Number(src);
  Canvas dst(6, 1);
  StretchBlt(dst.dc, 0, 0, 3, 1, &src.dc, 3, 0, -3, 1, SRCCOPY);
  EXPECT_EQ(dst.at(0, 0), 3u);
  EXPECT_EQ(dst.at(2, 0), 1u);
  Canvas off(6, 1);
  StretchBlt(off.dc, 0, 0, 6, 1, &src.dc, -3, 0, 6, 1, SRCCOPY);  // left half of the source is off it
  EXPECT_EQ(off.at(0, 0), kWhite);
  EXPECT_EQ(off.at(3, 0), 1u);
  EXPECT_EQ(off.at(5, 0), 3u);
}

TEST(BitBlt, OverlappingCopiesOnOneSurfaceMoveThePicture) {
  for (const Point d : {Point{1, 1}, Point{-1, -1}, Point{2, 0}, Point{0, -1}}) {
    Canvas c(6, 6);
  Number(c);
    Canvas before(6, 6);
  Number(before);
    BitBlt(c.dc, 1 + d.x, 1 + d.y, 3, 3, &c.dc, 1, 1, SRCINVERT);  // through the generic row path
    Canvas e(6, 6);
  Number(e);
    BitBlt(e.dc, 1 + d.x, 1 + d.y, 3, 3, &e.dc, 1, 1, SRCCOPY);  // through the plain copy
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x) {
        const ColorRef moved = before.at(1 + x, 1 + y);
        EXPECT_EQ(e.at(1 + d.x + x, 1 + d.y + y), moved) << d.x << "," << d.y;
        EXPECT_EQ(c.at(1 + d.x + x, 1 + d.y + y), moved ^ before.at(1 + d.x + x, 1 + d.y + y)) << d.x << "," << d.y;
      }
  }
}

TEST(BitBlt, IsClippedToBothSurfaces) {
  Canvas src(3, 3, kBlack), dst(4, 4);
  BitBlt(dst.dc, -1, 2, 6, 6, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(dst.picture(), Rows({"....", "....", "##..", "##.."}));
  EXPECT_FALSE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(BitBlt(dst.dc, 0, 0, 2, 2, nullptr, 0, 0, BLACKNESS)) << "no source needed";
}

// The owned flag: pixels read from the screen are not owned; a plain copy
// carries the flag, every other write sets it.
TEST(OwnedFlag, FollowsDrawingAndCopies) {
  Canvas screen(8, 4);
  screen.disown();
  MoveTo(screen.dc, 0, 0);
  LineTo(screen.dc, 3, 0);
  EXPECT_TRUE(screen.owned(0, 0));
  EXPECT_TRUE(screen.owned(2, 0));
  EXPECT_FALSE(screen.owned(3, 0)) << "the last pixel of a line is not drawn";
  EXPECT_FALSE(screen.owned(5, 2));

  // Save the screen, draw over it, put it back: as unowned as before.
  Canvas saved(8, 4);
  BitBlt(saved.dc, 0, 0, 8, 4, &screen.dc, 0, 0, SRCCOPY);
  PatBlt(screen.dc, 0, 0, 8, 4, BLACKNESS);
  BitBlt(screen.dc, 0, 0, 8, 4, &saved.dc, 0, 0, SRCCOPY);
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(screen.owned(x, 0), x < 3) << x;
    EXPECT_FALSE(screen.owned(x, 3)) << x;
  }

  // A moved copy carries each pixel's flag to its new place.
  BitBlt(screen.dc, 4, 1, 4, 1, &screen.dc, 0, 0, SRCCOPY);
  EXPECT_TRUE(screen.owned(4, 1));
  EXPECT_FALSE(screen.owned(7, 1));

  // Any other operation owns what it writes, even when colours stay.
  BitBlt(screen.dc, 0, 3, 8, 1, &saved.dc, 0, 3, SRCAND);
  EXPECT_TRUE(screen.owned(6, 3));
  EXPECT_EQ(screen.at(6, 3), kWhite);

  // A monochrome source is drawn, not carried.
  Dc mask;
  SelectObject(mask, Mask());
  BitBlt(screen.dc, 0, 2, 4, 1, &mask, 0, 0, SRCCOPY);
  EXPECT_TRUE(screen.owned(0, 2));
}

// Screen surfaces tell their observer about every read and write.
struct Recorder : SurfaceObserver {
  struct Announced {
    Rect area;
    bool everyPixel;
  };
  std::vector<Rect> reads, writes;
  std::vector<Announced> announced;
  // Writes that came without an announcement of the same area just before.
  int unannounced = 0;
  void beforeRead(Surface&, const Rect& r) override { reads.push_back(r); }
  void beforeWrite(Surface&, const Rect& r, bool everyPixel) override { announced.push_back({r, everyPixel}); }
  void afterWrite(Surface&, const Rect& r) override {
    if (announced.size() != writes.size() + 1 || announced.back().area != r) ++unannounced;
    writes.push_back(r);
  }
};

struct WriteCase {
  const char* name;
  void (*draw)(Dc& screen, Dc& source);
  bool everyPixel;
};

class AnnouncedWrite : public ::testing::TestWithParam<WriteCase> {};

// Every write is announced with its area, and "every pixel" is said exactly
// when the write sets each pixel of that area: an observer that trusts it
// sends the whole area, and must not send pixels nobody drew.
TEST_P(AnnouncedWrite, SaysWhetherItSetsEveryPixelOfItsArea) {
  auto screen = Surface::Create(Format::Color, 24, 16);
  screen->fill(0x00123456);  // nothing owned: each pixel drawn becomes owned
  Recorder rec;
  screen->setObserver(&rec);
  Dc dc(*screen);
  Canvas source(24, 16, kGreen);
  GetParam().draw(dc, source.dc);
  screen->setObserver(nullptr);
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.unannounced, 0);
  ASSERT_EQ(rec.announced.size(), 1u);
  EXPECT_EQ(rec.announced[0].everyPixel, GetParam().everyPixel);
  const Rect& a = rec.writes[0];
  int drawn = 0;
  for (int y = a.top; y < a.bottom; ++y)
    for (int x = a.left; x < a.right; ++x) drawn += IsOwned(screen->at(x, y));
  if (GetParam().everyPixel)
    EXPECT_EQ(drawn, a.width() * a.height());
  else
    EXPECT_LT(drawn, a.width() * a.height()) << "the case does leave pixels of its area alone";
}

INSTANTIATE_TEST_SUITE_P(
    Operations, AnnouncedWrite,
    ::testing::Values(
        WriteCase{"PatternCopy", [](Dc& dc, Dc&) { PatBlt(dc, 2, 3, 9, 5, PATCOPY); }, true},
        WriteCase{"HatchWithoutBackground",
                  [](Dc& dc, Dc&) {
                    SelectObject(dc, CreateHatchBrush(HS_DIAGCROSS, kRed));
                    SetBkMode(dc, TRANSPARENT);
                    PatBlt(dc, 2, 3, 9, 5, PATCOPY);
                  },
                  false},
        WriteCase{"CopyInsideARectangularClip",
                  [](Dc& dc, Dc& src) {
                    SelectClipRgn(dc, CreateRectRgn(4, 4, 20, 12));
                    BitBlt(dc, 0, 0, 24, 16, &src, 0, 0, SRCCOPY);
                  },
                  true},
        WriteCase{"CopyInsideAnEllipticClip",
                  [](Dc& dc, Dc& src) {
                    SelectClipRgn(dc, CreateEllipticRgn(2, 2, 22, 14));
                    BitBlt(dc, 0, 0, 24, 16, &src, 0, 0, SRCCOPY);
                  },
                  false},
        WriteCase{"StretchByTwo", [](Dc& dc, Dc& src) { StretchBlt(dc, 0, 0, 24, 16, &src, 0, 0, 12, 8, SRCCOPY); },
                  true},
        WriteCase{"DiagonalLine",
                  [](Dc& dc, Dc&) {
                    MoveTo(dc, 1, 1);
                    LineTo(dc, 20, 14);
                  },
                  false},
        WriteCase{"Ellipse", [](Dc& dc, Dc&) { Ellipse(dc, 2, 2, 22, 14); }, false},
        WriteCase{"OnePixel", [](Dc& dc, Dc&) { SetPixel(dc, 5, 6, kRed); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Observer, HearsOnlyTheRectanglesTouched) {
  auto screen = Surface::Create(Format::Color, 20, 20);
  Recorder rec;
  screen->setObserver(&rec);
  Dc dc(*screen);
  PatBlt(dc, 2, 3, 4, 5, PATCOPY);
  EXPECT_TRUE(rec.reads.empty()) << "a pattern copy reads nothing";
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_EQ(rec.writes[0], (Rect{2, 3, 6, 8}));
  rec = {};
  Canvas under(4, 4);
  BitBlt(under.dc, 0, 0, 4, 4, &dc, 15, 15, SRCCOPY);
  ASSERT_EQ(rec.reads.size(), 1u);
  EXPECT_EQ(rec.reads[0], (Rect{15, 15, 19, 19}));
  rec = {};
  SetROP2(dc, R2_MASKPEN);
  MoveTo(dc, 1, 1);
  LineTo(dc, 5, 1);
  ASSERT_EQ(rec.reads.size(), 1u);
  ASSERT_EQ(rec.writes.size(), 1u);
  EXPECT_TRUE(rec.writes[0].contains({1, 1}));
  EXPECT_TRUE(rec.writes[0].contains({4, 1}));
  screen->setObserver(nullptr);
}

}  // namespace
}  // namespace platform::gdi
