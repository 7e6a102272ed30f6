// Lines and shapes: which pixels they cover, and how they meet the mix mode,
// the brush and the clip.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "canvas.h"

namespace platform::gdi {
namespace {

using testing::Canvas;
using testing::PrintTo;
using testing::kBlack;
using testing::kGrey;
using testing::kRed;
using testing::kWhite;
using testing::Rows;

// Draws lines, rectangles, polygons, ellipses and fills on small canvases and compares the result
// with character pictures, ink boxes or single pixels. Most of the checks concern edges: which end
// point, right column or bottom row a shape leaves out, and how pen width, mix mode, brush and
// clip change that. The last tests attach an observer to a surface and draw the same shape on an
// unwatched twin, so that both the pixels and the announced areas can be compared.
const std::map<ColorRef, char> kG = {{kGrey, 'g'}};

struct LineCase {
  const char* name;
  Point from, to;
  std::string picture;  // 6 x 4
};

class ThinLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(ThinLineTest, LeavesOutItsLastPixel) {
  const auto& p = GetParam();
  Canvas c(6, 4);
  MoveTo(c.dc, p.from.x, p.from.y);
  LineTo(c.dc, p.to.x, p.to.y);
  EXPECT_EQ(c.picture(), p.picture);
  // The position moves to the end point although that pixel was not drawn, so a following line
  // starts there and covers it exactly once.
  EXPECT_EQ(c.dc.position(), p.to);
}

// Shallow rises 2 rows over 4 columns; at x = 1 and x = 3 the exact height is halfway between two
// rows, and the smaller y wins. FarOutside is 2,000,000,000 pixels long, which fits in 32 bits
// while twice that does not, and it still has to reach all six columns of its row.
INSTANTIATE_TEST_SUITE_P(
    Lines, ThinLineTest,
    ::testing::Values(LineCase{"Horizontal", {1, 1}, {5, 1}, Rows({"......", ".####.", "......", "......"})},
                      LineCase{"Reversed", {5, 1}, {1, 1}, Rows({"......", "..####", "......", "......"})},
                      LineCase{"Vertical", {2, 0}, {2, 3}, Rows({"..#...", "..#...", "..#...", "......"})},
                      LineCase{"Diagonal", {0, 0}, {3, 3}, Rows({"#.....", ".#....", "..#...", "......"})},
                      LineCase{"Shallow", {0, 0}, {4, 2}, Rows({"##....", "..##..", "......", "......"})},
                      LineCase{"Point", {2, 2}, {2, 2}, Rows({"......", "......", "......", "......"})},
                      LineCase{"FarOutside", {-1000000000, 2}, {1000000000, 2},
                               Rows({"......", "......", "######", "......"})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Polyline, JoinsSegmentsAndLeavesOutOnlyTheLastPoint) {
  Canvas c(5, 4);
  // The corner (3, 0) is the left-out end of the first segment and the first pixel of the second,
  // so it is drawn once; only (3, 3) stays white.
  const Point pts[] = {{0, 0}, {3, 0}, {3, 3}};
  Polyline(c.dc, pts, 3);
  EXPECT_EQ(c.picture(), Rows({"####.", "...#.", "...#.", "....."}));
}

struct ShapeCase {
  const char* name;
  int penStyle, penWidth;  // penStyle PS_NULL for no pen
  bool brush;              // grey brush, else the null brush
  Rect box;
  std::string picture;
};

class RectangleTest : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(RectangleTest, CoversItsPixels) {
  const auto& p = GetParam();
  Canvas c(9, 9);
  SelectObject(c.dc, CreatePen(p.penStyle, p.penWidth, kBlack));
  // The new pen and brush have no other owner here, so the context itself has to keep them alive
  // until the shape is drawn.
  SelectObject(c.dc, p.brush ? CreateSolidBrush(kGrey) : GetStockBrush(NULL_BRUSH));
  Rectangle(c.dc, p.box.left, p.box.top, p.box.right, p.box.bottom);
  EXPECT_EQ(c.picture(kG), p.picture);
}

// The box's right and bottom are exclusive: {1, 1, 6, 5} with a one-pixel pen covers columns 1 to
// 5 and rows 1 to 4, and without a pen one column and one row less. The wide pen's path runs along
// columns 2 and 6, so 3 pixels of width cover 1 to 3 and 5 to 7 and leave only column 4 open. With
// PS_INSIDEFRAME the whole width is moved inside the box.
INSTANTIATE_TEST_SUITE_P(
    Rectangles, RectangleTest,
    ::testing::Values(
        ShapeCase{"OnePixelPen", PS_SOLID, 1, true, {1, 1, 6, 5},
                  Rows({".........", ".#####...", ".#ggg#...", ".#ggg#...", ".#####...", ".........", ".........",
                        ".........", "........."})},
        ShapeCase{"InvertedBoxSameShape", PS_SOLID, 1, true, {6, 5, 1, 1},
                  Rows({".........", ".#####...", ".#ggg#...", ".#ggg#...", ".#####...", ".........", ".........",
                        ".........", "........."})},
        ShapeCase{"NoPenIsOneSmaller", PS_NULL, 1, true, {1, 1, 6, 5},
                  Rows({".........", ".gggg....", ".gggg....", ".gggg....", ".........", ".........", ".........",
                        ".........", "........."})},
        ShapeCase{"InsideFrameStaysInside", PS_INSIDEFRAME, 2, true, {1, 1, 7, 7},
                  Rows({".........", ".######..", ".######..", ".##gg##..", ".##gg##..", ".######..", ".######..",
                        ".........", "........."})},
        ShapeCase{"WidePenCentredOnPath", PS_SOLID, 3, false, {2, 2, 7, 7},
                  Rows({".........", ".#######.", ".#######.", ".#######.", ".###.###.", ".#######.", ".#######.",
                        ".#######.", "........."})},
        ShapeCase{"EmptyBoxDrawsNothing", PS_SOLID, 1, true, {3, 3, 3, 8},
                  Rows({".........", ".........", ".........", ".........", ".........", ".........", ".........",
                        ".........", "........."})}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Polygon, ClosedOutlineAndFillMatchTheRectangle) {
  Canvas poly(9, 9), rect(9, 9);
  for (Canvas* c : {&poly, &rect}) SelectObject(c->dc, CreateSolidBrush(kGrey));
  // The vertices are points on the outline itself, while Rectangle takes exclusive edges. Corners
  // at 5 and 4 therefore match a right of 6 and a bottom of 5.
  const Point pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  Polygon(poly.dc, pts, 4);
  Rectangle(rect.dc, 1, 1, 6, 5);
  EXPECT_EQ(poly.picture(kG), rect.picture(kG));
}

TEST(Polygon, FillWithoutPenExcludesRightAndBottomEdges) {
  Canvas c(7, 6);
  SelectObject(c.dc, GetStockPen(NULL_PEN));
  SelectObject(c.dc, GetStockBrush(BLACK_BRUSH));
  // The same points as in the outline test, but column 5 and row 4 belong to the pen alone, so the
  // fill stops at column 4 and row 3.
  const Point pts[] = {{1, 1}, {5, 1}, {5, 4}, {1, 4}};
  Polygon(c.dc, pts, 4);
  EXPECT_EQ(c.picture(), Rows({".......", ".####..", ".####..", ".####..", ".......", "......."}));
}

TEST(Polygon, SelfCrossingStarAlternateLeavesTheCentreWindingFillsIt) {
  // The outline goes round the centre twice and round each tip once. ALTERNATE fills only where
  // the count is odd, so the centre stays open; WINDING fills wherever it is not zero. The spot
  // between the lower tips is outside under both rules.
  const Point star[] = {{10, 0}, {16, 18}, {1, 7}, {19, 7}, {4, 18}};
  for (int mode : {ALTERNATE, WINDING}) {
    Canvas c(21, 21);
    SelectObject(c.dc, GetStockPen(NULL_PEN));
    SelectObject(c.dc, GetStockBrush(BLACK_BRUSH));
    SetPolyFillMode(c.dc, mode);
    Polygon(c.dc, star, 5);
    EXPECT_EQ(c.at(10, 10), mode == ALTERNATE ? kWhite : kBlack) << "centre, mode " << mode;
    EXPECT_EQ(c.at(10, 3), kBlack) << "top point";
    EXPECT_EQ(c.at(3, 7), kBlack) << "left point";
    EXPECT_EQ(c.at(15, 16), kBlack) << "lower right point";
    EXPECT_EQ(c.at(10, 17), kWhite) << "between the lower points";
  }
}

TEST(Ellipse, InteriorExcludesRightAndBottomAndPenReachesTheBox) {
  Canvas noPen(10, 10), onePixel(10, 10);
  SelectObject(noPen.dc, GetStockPen(NULL_PEN));
  SelectObject(noPen.dc, GetStockBrush(BLACK_BRUSH));
  Ellipse(noPen.dc, 1, 1, 9, 9);
  // For a box from 1 to 9 the bare interior ends at pixel 7, and the pen adds the last column and
  // row, 8. This is the same rule as for a rectangle without a pen.
  EXPECT_EQ(noPen.inkBox(), (Rect{1, 1, 8, 8}));
  SelectObject(onePixel.dc, GetStockBrush(NULL_BRUSH));
  Ellipse(onePixel.dc, 1, 1, 9, 9);
  EXPECT_EQ(onePixel.inkBox(), (Rect{1, 1, 9, 9}));
  EXPECT_EQ(onePixel.at(5, 5), kWhite) << "a null brush leaves the inside";
}

TEST(Ellipse, OnePixelOutlineIsClosedAndSymmetric) {
  Canvas c(16, 10);
  SelectObject(c.dc, GetStockBrush(NULL_BRUSH));
  // The box covers columns 1 to 14 and rows 1 to 8, so the mirror of x is 15 - x and the mirror of
  // y is 9 - y.
  Ellipse(c.dc, 1, 1, 15, 9);
  // Every outline pixel touches two others (8-neighbourhood): no gaps.
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) {
      if (c.at(x, y) != kBlack) continue;
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
          const int nx = x + dx, ny = y + dy;
          if ((dx || dy) && nx >= 0 && ny >= 0 && nx < 16 && ny < 10 && c.at(nx, ny) == kBlack) ++neighbours;
        }
      EXPECT_GE(neighbours, 2) << x << "," << y;
      EXPECT_EQ(c.at(15 - x, y), kBlack) << "mirror of " << x << "," << y;
      EXPECT_EQ(c.at(x, 9 - y), kBlack) << "mirror of " << x << "," << y;
    }
}

TEST(Ellipse, InsideFramePenStaysInsideItsBox) {
  Canvas c(14, 12);
  SelectObject(c.dc, CreatePen(PS_INSIDEFRAME, 3, kBlack));
  SelectObject(c.dc, CreateSolidBrush(kGrey));
  Ellipse(c.dc, 1, 1, 13, 10);
  EXPECT_EQ(c.inkBox(), (Rect{1, 1, 13, 10}));
  // Row 5 is the middle of rows 1 to 9, where the left edge is upright and the pen's thickness can
  // be read directly: columns 1 to 3 are pen and column 4 is brush.
  EXPECT_EQ(c.at(7, 5), kGrey);
  EXPECT_EQ(c.at(1, 5), kBlack);
  EXPECT_EQ(c.at(3, 5), kBlack) << "three pixels of pen";
  EXPECT_EQ(c.at(4, 5), kGrey);
}

// A wide stroke is the same on both sides of its line.
TEST(WidePen, StrokeIsSymmetricAboutItsLine) {
  {
    // The canvas is sized so that the line lies in its middle: row 10 of 21, and columns 5 to 20
    // of 26, which mirror as 25 - x.
    Canvas c(26, 21);
    SelectObject(c.dc, CreatePen(PS_SOLID, 5, kBlack));
    MoveTo(c.dc, 5, 10);
    LineTo(c.dc, 20, 10);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 26; ++x) {
        EXPECT_EQ(c.at(x, y), c.at(x, 20 - y)) << x << "," << y;
        EXPECT_EQ(c.at(x, y), c.at(25 - x, y)) << x << "," << y;
      }
    // Unlike a thin line, a wide one includes its end point: 5 - 2 = 3 on the left and 20 + 2 = 22
    // on the right, with rows 8 to 12.
    EXPECT_EQ(c.inkBox(), (Rect{3, 8, 23, 13})) << "round ends reach half the width beyond the points";
  }
  {
    Canvas c(21, 21);
    SelectObject(c.dc, CreatePen(PS_SOLID, 5, kBlack));
    MoveTo(c.dc, 4, 4);
    LineTo(c.dc, 16, 16);
    for (int y = 0; y < 21; ++y)
      for (int x = 0; x < 21; ++x) EXPECT_EQ(c.at(x, y), c.at(y, x)) << x << "," << y;
    // Half the width is 2.5. The pixel (10, 8) is 2 / sqrt(2), about 1.4, from the diagonal and is
    // covered; (10, 6) is about 2.8 away and is not.
    EXPECT_EQ(c.at(10, 8), kBlack);
    EXPECT_EQ(c.at(10, 6), kWhite);
  }
}

TEST(WidePen, EvenWidthCoversExactlyThatManyRows) {
  Canvas c(12, 10);
  SelectObject(c.dc, CreatePen(PS_SOLID, 4, kBlack));
  MoveTo(c.dc, 3, 5);
  LineTo(c.dc, 8, 5);
  int rows = 0;
  // An even width cannot be centred on a row of pixels, so only the number of rows is fixed, not
  // the side that gets the extra one. Column 5 lies between the end points, clear of where the
  // ends are rounded.
  for (int y = 0; y < 10; ++y) rows += c.at(5, y) == kBlack;
  EXPECT_EQ(rows, 4);
}

TEST(MixMode, InvertingOutlineTouchesEveryPixelOnceAndTwiceRestores) {
  Canvas c(9, 9);
  SelectObject(c.dc, CreatePen(PS_SOLID, 3, kBlack));
  SelectObject(c.dc, GetStockBrush(NULL_BRUSH));
  SetROP2(c.dc, R2_NOT);
  Rectangle(c.dc, 2, 2, 7, 7);
  // A pixel inverted twice in one call would turn white again, so overlapping strokes at the
  // corners would show up as holes in this picture.
  EXPECT_EQ(c.picture(), Rows({".........", ".#######.", ".#######.", ".#######.", ".###.###.", ".#######.",
                               ".#######.", ".#######.", "........."}));
  Rectangle(c.dc, 2, 2, 7, 7);
  // An empty box means that no pixel differs from white any more.
  EXPECT_EQ(c.inkBox(), Rect{});
  // The same holds for an ellipse, whose pen and interior meet.
  SelectObject(c.dc, GetStockBrush(BLACK_BRUSH));
  Ellipse(c.dc, 0, 0, 9, 9);
  Ellipse(c.dc, 0, 0, 9, 9);
  EXPECT_EQ(c.inkBox(), Rect{});
}

TEST(MixMode, AppliesToTheBrushFillToo) {
  Canvas c(6, 6, 0xFF00FF);
  SelectObject(c.dc, GetStockPen(NULL_PEN));
  SelectObject(c.dc, CreateSolidBrush(0x00FFFF));
  SetROP2(c.dc, R2_MASKPEN);
  Rectangle(c.dc, 0, 0, 6, 6);
  // Masking combines brush and destination bit by bit: 0x00FFFF & 0xFF00FF = 0x0000FF. Without a
  // pen the fill ends at column and row 4, so (5, 5) keeps the background.
  EXPECT_EQ(c.at(2, 2), 0x0000FFu);
  EXPECT_EQ(c.at(5, 5), 0xFF00FFu) << "outside the interior";
}

TEST(BadInput, HugePenAndFarShapesNeitherCrashNorOverrun) {
  Canvas c(5, 5);
  SelectObject(c.dc, CreatePen(PS_SOLID, 1 << 20, kBlack));
  MoveTo(c.dc, 2, 2);
  LineTo(c.dc, 3, 3);
  EXPECT_EQ(c.inkBox(), (Rect{0, 0, 5, 5}));
  Canvas d(5, 5);
  SelectObject(d.dc, GetStockBrush(BLACK_BRUSH));
  Rectangle(d.dc, 100, 100, 200, 200);
  Ellipse(d.dc, -2000000000, -2000000000, -1000000000, -1000000000);
  // All three corners have a negative y, so the triangle lies wholly above the surface although it
  // spans every column.
  const Point far[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, -5}};
  Polygon(d.dc, far, 3);
  // Too few points or a null array is refused with false, and the ink box below shows that nothing
  // was drawn.
  EXPECT_FALSE(Polygon(d.dc, far, 1));
  EXPECT_FALSE(Polyline(d.dc, nullptr, 3));
  EXPECT_EQ(d.inkBox(), Rect{});
  // A polygon reaching far beyond the surface fills the part that is on it.
  const Point big[] = {{-1000000000, -1000000000}, {1000000000, -1000000000}, {0, 1000000000}};
  Polygon(d.dc, big, 3);
  EXPECT_EQ(d.inkBox(), (Rect{0, 0, 5, 5}));
}

TEST(RectangleFills, FillFrameAndInvert) {
  Canvas c(6, 5);
  FrameRect(c.dc, {0, 0, 6, 5}, GetStockBrush(BLACK_BRUSH));
  FillRect(c.dc, {2, 1, 4, 3}, CreateSolidBrush(kGrey));
  // The order matters, because this square overlaps the grey one only at (3, 2). Grey 0x808080
  // becomes 0x7F7F7F there, and the other three pixels go from white to black.
  InvertRect(c.dc, {3, 2, 5, 4});
  // FillRect does not swap reversed edges, unlike Rectangle, which draws the same shape for a
  // reversed box.
  FillRect(c.dc, {5, 4, 2, 2}, GetStockBrush(BLACK_BRUSH));  // inverted: nothing
  FillRect(c.dc, {1, 1, 1, 4}, GetStockBrush(BLACK_BRUSH));  // empty: nothing
  EXPECT_EQ(c.picture({{kGrey, 'g'}, {0x7F7F7F, 'i'}}),
            Rows({"######", "#.gg.#", "#.gi##", "#..###", "######"}));
}

TEST(RectangleFills, PatBltTakesNegativeSizesTheOtherWay) {
  Canvas c(6, 2);
  // A width of -3 from x = 5 covers columns 2 to 4; the start column itself is left out.
  PatBlt(c.dc, 5, 0, -3, 1, BLACKNESS);
  EXPECT_EQ(c.picture(), Rows({"..###.", "......"}));
  EXPECT_FALSE(PatBlt(c.dc, 0, 0, 2, 2, SRCCOPY)) << "an operation with a source is not a pattern fill";
}

TEST(Clip, EllipticRegionLimitsEveryDrawing) {
  Canvas c(10, 10);
  ASSERT_EQ(SelectClipRgn(c.dc, CreateEllipticRgn(0, 0, 10, 10)), COMPLEXREGION);
  FillRect(c.dc, {0, 0, 10, 10}, GetStockBrush(BLACK_BRUSH));
  EXPECT_EQ(c.picture(), Rows({"...####...", ".########.", ".########.", "##########", "##########",
                               "##########", "##########", ".########.", ".########.", "...####..."}));
  // This value has its top byte set, so it cannot be confused with white, 0xFFFFFF.
  EXPECT_EQ(GetPixel(c.dc, 0, 0), 0xFFFFFFFFu) << "outside the clip";
  // An empty region handle removes the clip. The white line then wipes row 0, which moves the top
  // of the ink box from 0 to 1.
  SelectClipRgn(c.dc, Region{});
  SelectObject(c.dc, GetStockPen(WHITE_PEN));
  MoveTo(c.dc, 0, 0);
  LineTo(c.dc, 10, 0);
  EXPECT_EQ(c.inkBox(), (Rect{0, 1, 10, 10}));
}

TEST(Clip, RectangularRegionLimitsTransfers) {
  Canvas c(6, 3), src(6, 3, kBlack);
  // The region holds columns 2 and 3 of rows 1 and 2, so a transfer of the whole surface writes
  // just four pixels.
  SelectClipRgn(c.dc, CreateRectRgn(2, 1, 4, 3));
  BitBlt(c.dc, 0, 0, 6, 3, &src.dc, 0, 0, SRCCOPY);
  EXPECT_EQ(c.picture(), Rows({"......", "..##..", "..##.."}));
}

TEST(Brushes, HatchIsAlignedToTheSurfaceAndMayBeTransparent) {
  Canvas c(12, 12, kGrey);
  const Brush hatch = CreateHatchBrush(HS_DIAGCROSS, kBlack);
  FillRect(c.dc, {3, 5, 11, 12}, hatch);
  for (int y = 5; y < 12; ++y)
    for (int x = 3; x < 11; ++x) {
      // The hatch repeats every 8 pixels counted from the surface's corner, not the rectangle's.
      // The first pixel filled, (3, 5), is therefore a gap, and (5, 5) is on a line. Gaps get the
      // white background colour, which stands out on the grey canvas.
      const bool line = (x % 8) == (y % 8) || (x % 8) == 7 - (y % 8);
      EXPECT_EQ(c.at(x, y), line ? kBlack : kWhite) << x << "," << y;
    }
  Canvas t(8, 8, kGrey);
  SetBkMode(t.dc, TRANSPARENT);
  FillRect(t.dc, {0, 0, 8, 8}, hatch);
  EXPECT_EQ(t.at(0, 0), kBlack);
  EXPECT_EQ(t.at(1, 0), kGrey) << "a transparent background leaves the destination";
}

TEST(Brushes, BrushOriginShiftsThePattern) {
  Canvas c(8, 1);
  SetBrushOrg(c.dc, 2, 0);
  FillRect(c.dc, {0, 0, 8, 1}, CreateHatchBrush(HS_VERTICAL, kBlack));
  // The vertical line sits in column 0 of the pattern, so an origin of 2 puts it at x = 2, and the
  // next one at 10 is off the surface.
  EXPECT_EQ(c.picture(), Rows({"..#....."}));
}

// What a screen's back-end is told: the areas read and written.
struct Accesses : SurfaceObserver {
  // Areas are kept in the order they are announced, so the two lists can be compared entry by
  // entry.
  std::vector<Rect> reads, writes;
  void beforeRead(Surface&, const Rect& area) override { reads.push_back(area); }
  void beforeWrite(Surface&, const Rect& area, bool) override { writes.push_back(area); }
  void afterWrite(Surface&, const Rect&) override {}
};

// Overlapping areas count twice, so the sum is never less than the area really touched.
long long AreaOf(const std::vector<Rect>& rects) {
  long long n = 0;
  for (const Rect& r : rects) n += static_cast<long long>(r.width()) * r.height();
  return n;
}

// A large outline on the screen is read and written by its edges only, with
// the same pixels as when it goes in one piece; a filled shape goes whole.
TEST(ShapesOnAWatchedSurface, OutlinesGoByTheirEdgesWithTheSamePixels) {
  struct Case {
    const char* name;
    bool filled;
    void (*draw)(Dc& dc);
  };
  const Case cases[] = {
      {"rectangle", false, [](Dc& dc) { Rectangle(dc, 20, 30, 380, 270); }},
      {"ellipse", false, [](Dc& dc) { Ellipse(dc, 10, 10, 390, 290); }},
      {"wide rectangle pen", false, [](Dc& dc) {
         SelectObject(dc, CreatePen(PS_SOLID, 5, kBlack));
         Rectangle(dc, 20, 30, 380, 270);
       }},
      {"filled rectangle", true, [](Dc& dc) {
         SelectObject(dc, CreateSolidBrush(kGrey));
         Rectangle(dc, 20, 30, 380, 270);
       }},
  };
  for (const Case& c : cases) {
    Canvas plain(400, 300, kGrey), watched(400, 300, kGrey);
    for (Canvas* v : {&plain, &watched}) {
      SelectObject(v->dc, GetStockBrush(NULL_BRUSH));
      // Inverting depends on the old pixel, so the drawing has to read the surface before it
      // writes and the list of reads cannot stay empty.
      SetROP2(v->dc, R2_NOT);
    }
    Accesses seen;
    // Attached only after the canvas has been filled, so the background fill is not recorded.
    watched.surface().setObserver(&seen);
    c.draw(plain.dc);
    c.draw(watched.dc);
    // The observer is declared after the canvas and so is destroyed first; detaching it keeps the
    // surface from holding a dangling pointer.
    watched.surface().setObserver(nullptr);
    EXPECT_EQ(watched.picture(), plain.picture()) << c.name;
    ASSERT_FALSE(seen.reads.empty()) << c.name;
    EXPECT_EQ(seen.reads, seen.writes) << c.name;
    if (c.filled) {
      EXPECT_EQ(seen.reads.size(), 1u) << c.name << ": a filled shape goes whole";
    } else {
      EXPECT_GT(seen.reads.size(), 1u) << c.name;
      // The limit is 15,000 pixels. The rectangle's whole box alone would be 360 x 240 = 86,400,
      // while a one-pixel outline of it is about 1,200.
      EXPECT_LT(AreaOf(seen.reads), 400 * 300 / 8) << c.name << ": only the edges are read";
    }
  }
}

// An observer that inverts pixels where they also live (the screen's
// server) is told of an inverting shape without a read: each pixel the
// shape changes lies in an area announced as an inversion. Any other mix
// mode that uses the destination is still read first.
struct InvertingAccesses : Accesses {
  std::vector<Rect> inversions;
  bool invertsInPlace(const Surface&) const override { return true; }
  void beforeInvert(Surface&, const Rect& area) override { inversions.push_back(area); }
};

TEST(ShapesOnAWatchedSurface, InversionsNeedNoReadWhereTheObserverInvertsInPlace) {
  struct Case {
    const char* name;
    int rop;
    void (*draw)(Dc& dc);
  };
  const Case cases[] = {
      {"small rectangle", R2_NOT, [](Dc& dc) { Rectangle(dc, 5, 5, 40, 30); }},
      {"large rectangle", R2_NOT, [](Dc& dc) { Rectangle(dc, 20, 30, 380, 270); }},
      {"large ellipse", R2_NOT, [](Dc& dc) { Ellipse(dc, 10, 10, 390, 290); }},
      {"line", R2_NOT, [](Dc& dc) {
         MoveTo(dc, 10, 280);
         LineTo(dc, 390, 20);
       }},
      {"xor rectangle", R2_XORPEN, [](Dc& dc) { Rectangle(dc, 20, 30, 380, 270); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Canvas plain(400, 300, kGrey), watched(400, 300, kGrey);
    for (Canvas* v : {&plain, &watched}) {
      SelectObject(v->dc, GetStockBrush(NULL_BRUSH));
      // A red pen keeps the XOR case visible: 0x808080 ^ 0x0000FF = 0x80807F. With a black pen XOR
      // would change nothing, and the count of changed pixels would stay at 0.
      SelectObject(v->dc, CreatePen(PS_SOLID, 1, kRed));
      SetROP2(v->dc, c.rop);
    }
    InvertingAccesses seen;
    watched.surface().setObserver(&seen);
    c.draw(plain.dc);
    c.draw(watched.dc);
    watched.surface().setObserver(nullptr);
    long long changed = 0;
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 400; ++x) {
        ASSERT_EQ(watched.at(x, y), plain.at(x, y)) << x << ", " << y;
        // Announced areas may be larger than the shape, so only pixels that really changed have to
        // lie inside one.
        if (plain.at(x, y) == kGrey) continue;
        ++changed;
        if (c.rop != R2_NOT) continue;
        ASSERT_TRUE(std::any_of(seen.inversions.begin(), seen.inversions.end(),
                                [&](const Rect& r) { return r.contains({x, y}); }))
            << "a changed pixel outside every inversion: " << x << ", " << y;
      }
    // Without this check a shape that drew nothing would pass the loop above.
    ASSERT_GT(changed, 0);
    if (c.rop == R2_NOT) {
      EXPECT_TRUE(seen.reads.empty());
      EXPECT_TRUE(seen.writes.empty()) << "an inversion is announced as one";
    } else {
      // XOR depends on the pen colour as well, so it cannot be announced as an inversion and still
      // takes the path with a read.
      EXPECT_FALSE(seen.reads.empty());
      EXPECT_TRUE(seen.inversions.empty());
    }
  }
}

}  // namespace
}  // namespace platform::gdi
