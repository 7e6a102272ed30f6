// The rubber band, the drag shapes and ClampToScreen on the simulated
// desktop, driven through the dispatcher.
#include <gtest/gtest.h>

#include "toolbar/program.h"
#include "tools/shapes.h"

namespace orvanta::tools {
namespace {

namespace gdi = platform::gdi;
namespace user = platform::user;
using platform::ColorRef;
using platform::Point;
using platform::Rect;
using Inclusive = platform::Rect::Inclusive;

// Right and bottom are the last pixels inside. A shift keeps the size: -5..34 is 40 wide and
// becomes 0..39. When the rectangle is too big the right and bottom edges win: 100..740 is 641
// wide, so ending at 639 puts its left at -1.
TEST(ClampToScreen, MovesTheRectangleOntoTheScreenWithoutShrinkingIt) {
  struct Row {
    const char* name;
    Inclusive in, out;
  };
  for (const Row& r : {
           Row{"inside", {10, 20, 49, 39}, {10, 20, 49, 39}},
           Row{"off the left", {-5, 20, 34, 39}, {0, 20, 39, 39}},
           Row{"off the top", {10, -7, 49, 12}, {10, 0, 49, 19}},
           Row{"off the right", {620, 20, 659, 39}, {600, 20, 639, 39}},
           Row{"off the bottom", {10, 470, 49, 489}, {10, 460, 49, 479}},
           Row{"off the bottom right corner", {630, 475, 669, 494}, {600, 460, 639, 479}},
           Row{"wider than the screen ends on the right edge", {100, 20, 740, 39}, {-1, 20, 639, 39}},
           Row{"taller than the screen ends on the bottom edge", {10, 5, 49, 485}, {10, -1, 49, 479}},
           Row{"exactly the screen", {0, 0, 639, 479}, {0, 0, 639, 479}},
       }) {
    Inclusive got = r.in;
    ClampToScreen(got, 640, 480);
    EXPECT_EQ(got, r.out) << r.name;
  }
}

constexpr ColorRef kPage = 0x00FFFF;  // yellow; inverted it is 0xFF0000
constexpr ColorRef kInverted = kPage ^ 0xFFFFFF;

// The page is one plain colour, so whatever differs from it was drawn by the program. The
// reference picture is taken after the page is added. desk is declared ahead of p, which is built
// on it and must be destroyed first.
struct DragShapesTest : ::testing::Test {
  DragShapesTest() {
    desk.addApplication({"Page", {0, 0, 640, 480}, kPage, -1, {}});
    before = p.picture();
  }
  // The pointer is placed first, because the press anchors the drag where the pointer stands.
  void press(Point at) {
    user::SetCursorPos(at.x, at.y);
    p.event(ptrhooks::kLeftPress);
  }
  void release() { p.event(ptrhooks::kLeftRelease, 1); }
  // The pixels that are not what the page shows.
  std::vector<Point> changed() const {
    std::vector<Point> out;
    const auto now = p.picture();
    for (int i = 0; i < 640 * 480; ++i)
      if (now[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)]) out.push_back({i % 640, i / 640});
    return out;
  }
  int count(ColorRef c) const {
    int n = 0;
    for (ColorRef v : p.picture()) n += v == c;
    return n;
  }
  // Every pixel of the rectangle outline (left, top)..(right - 1, bottom - 1)
  // has the colour, and nothing else on the screen changed.
  void expectOnlyOutline(const Rect& r, ColorRef c, const char* what) {
    for (const Point q : changed()) {
      const bool onEdge = (q.x == r.left || q.x == r.right - 1) ? (q.y >= r.top && q.y < r.bottom)
                                                                 : (q.y == r.top || q.y == r.bottom - 1) &&
                                                                       q.x >= r.left && q.x < r.right;
      ASSERT_TRUE(onEdge) << what << ": (" << q.x << ", " << q.y << ") changed";
    }
    for (int x = r.left; x < r.right; ++x) {
      ASSERT_EQ(desk.pixel(x, r.top), c) << what << " top at " << x;
      ASSERT_EQ(desk.pixel(x, r.bottom - 1), c) << what << " bottom at " << x;
    }
    for (int y = r.top; y < r.bottom; ++y) {
      ASSERT_EQ(desk.pixel(r.left, y), c) << what << " left at " << y;
      ASSERT_EQ(desk.pixel(r.right - 1, y), c) << what << " right at " << y;
    }
  }
  ColorRef toolColour(int id) const { return model::PaletteColor(p.tables.Record(id).Palette, p.tables.Record(id).Color); }

  platform::sim::Desktop desk;
  testing::Program p{desk};
  std::vector<ColorRef> before;
};

TEST_F(DragShapesTest, BoxDragShowsTheInvertedOutlineThenTheFinalOneInThePen) {
  p.dispatcher->SelectTool(6);
  p.tables.Record(6).PenWidth = 1;
  press({100, 100});
  EXPECT_EQ(p.band->DragAnchor, (Point{100, 100}));
  // A press shows nothing yet; the zero rectangle stands for no outline to erase.
  EXPECT_EQ(p.band->LastOutline, (Inclusive{0, 0, 0, 0}));
  p.moveTo(150, 130);
  expectOnlyOutline({100, 100, 150, 130}, kInverted, "first outline");
  // The outline is an inversion, so inverting the same pixels again removes it. This step has to
  // do that with the first rectangle as well as show the new one, or column 149 and row 129 would
  // stay inverted.
  p.moveTo(180, 160);
  expectOnlyOutline({100, 100, 180, 160}, kInverted, "the first erased, the second shown");
  // LastOutline holds the corner points, while GDI leaves out the right and bottom edge when
  // drawing, so the last pixels shown are column 179 and row 159.
  EXPECT_EQ(p.band->LastOutline, (Inclusive{100, 100, 180, 160}));
  EXPECT_FALSE(p.band->OutlineIsEllipse);
  release();
  expectOnlyOutline({100, 100, 180, 160}, toolColour(6), "final outline in the tool's colour");
  EXPECT_EQ(p.tables.CurrentTool, 6) << "the tool waits for the next drag";
}

TEST_F(DragShapesTest, FinalOutlineHasThePensWidthAndNothingStaysInverted) {
  p.dispatcher->SelectTool(6);
  p.tables.Record(6).PenWidth = 5;
  p.dispatcher->SelectTool(6);  // the pen is made with the width
  press({200, 200});
  p.moveTo(300, 280);
  release();
  EXPECT_EQ(count(kInverted), 0);
  const ColorRef c = toolColour(6);
  // A 5-pixel pen centred on the outline's top edge at y = 200.
  for (int y = 198; y <= 202; ++y) EXPECT_EQ(desk.pixel(250, y), c) << y;
  EXPECT_EQ(desk.pixel(250, 197), kPage);
  EXPECT_EQ(desk.pixel(250, 203), kPage);
  for (int x = 198; x <= 202; ++x) EXPECT_EQ(desk.pixel(x, 240), c) << x;
  EXPECT_EQ(desk.pixel(250, 240), kPage) << "the null brush leaves the inside";
}

TEST_F(DragShapesTest, DragUpAndLeftHasTheAnchorAsItsBottomRight) {
  p.dispatcher->SelectTool(6);
  press({300, 300});
  p.moveTo(240, 250);
  // The pointer is now the top left corner, so the corners have been put in order. The anchor's
  // own column 300 and row 300 are the excluded edge and are not drawn.
  EXPECT_EQ(p.band->LastOutline, (Inclusive{240, 250, 300, 300}));
  expectOnlyOutline({240, 250, 300, 300}, kInverted, "outline up and left");
}

TEST_F(DragShapesTest, TwoPixelsOrLessShowNoOutlineAndLeaveNothingInverted) {
  struct Row {
    const char* name;
    Point to;
  };
  // Sizes count both end pixels: from (300, 200) to (301, 340) is 2 x 141, and to (360, 201) is 61
  // x 2. One side of two pixels is enough to show no outline.
  for (const Row& r : {Row{"two pixels wide", {301, 340}}, Row{"two pixels high", {360, 201}},
                       Row{"one pixel", {300, 200}}}) {
    p.dispatcher->SelectTool(6);
    p.tables.Record(6).PenWidth = 1;
    press({300, 200});
    p.moveTo(r.to.x, r.to.y);
    EXPECT_TRUE(changed().empty()) << r.name << ": no outline";
    release();
    EXPECT_EQ(count(kInverted), 0) << r.name;
    // The check above looks for inverted pixels only, so the release may have drawn in the tool's
    // colour. Repainting the page clears that before the next row.
    user::InvalidateScreen();
  }
}

TEST_F(DragShapesTest, EllipseDragInvertsAnEllipseAndDrawsItInTheToolsColour) {
  p.dispatcher->SelectTool(5);
  p.tables.Record(5).PenWidth = 1;
  press({100, 100});
  p.moveTo(200, 160);
  EXPECT_TRUE(p.band->OutlineIsEllipse);
  // The extremes of the ellipse in the box (100, 100, 200, 160).
  EXPECT_EQ(desk.pixel(150, 100), kInverted);
  EXPECT_EQ(desk.pixel(100, 130), kInverted);
  EXPECT_EQ(desk.pixel(100, 100), kPage) << "the corner is outside the ellipse";
  EXPECT_EQ(desk.pixel(150, 130), kPage);
  release();
  EXPECT_EQ(count(kInverted), 0);
  EXPECT_EQ(desk.pixel(150, 100), toolColour(5));
  EXPECT_EQ(desk.pixel(100, 130), toolColour(5));
}

TEST_F(DragShapesTest, RightPressMidDragEndsItWithTheFinalShape) {
  p.dispatcher->SelectTool(6);
  p.tables.Record(6).PenWidth = 1;
  press({100, 100});
  p.moveTo(160, 150);
  // The right press both finishes the drag and goes to Idle. The final outline still has tool 6's
  // colour, which is why it is looked up by id and not through the current tool.
  p.event(ptrhooks::kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  expectOnlyOutline({100, 100, 160, 150}, toolColour(6), "final outline after the right press");
}

TEST_F(DragShapesTest, KeepAspectTakesTheScreensRatioAndPullsThePointer) {
  struct Row {
    const char* name;
    Point anchor, to;
    Inclusive outline;
    Point pointer;
  };
  for (const Row& r : {
           // 200 x 50: 200 * 480 / 640 = 150 > 50, so the width becomes 50 * 640 / 480 = 66.
           Row{"wide drag down-right", {100, 100}, {299, 149}, {100, 100, 165, 149}, {165, 149}},
           // 40 x 200: 40 * 480 / 640 = 30, so the height becomes 30.
           Row{"tall drag up-left", {300, 300}, {261, 101}, {261, 271, 300, 300}, {261, 271}},
           // 64 x 50: the height becomes 48, 2 pixels off: the pointer stays.
           Row{"nearly in ratio", {100, 100}, {163, 149}, {100, 100, 163, 147}, {163, 149}},
       }) {
    user::SetCursorPos(r.anchor.x, r.anchor.y);
    // The band is driven directly, without the dispatcher. RubberStart takes the anchor from the
    // pointer, so the pointer must already stand there; RubberStep then works with its new
    // position.
    p.band->RubberStart();
    user::SetCursorPos(r.to.x, r.to.y);
    p.band->RubberStep(true, false);
    EXPECT_EQ(p.band->LastOutline, r.outline) << r.name;
    // In the second row the height of 30 counted up from the anchor gives 300 - 30 + 1 = 271, and
    // the pointer is moved there. In the third the corner is 2 pixels off and the pointer is left
    // alone.
    EXPECT_EQ(user::GetCursorPos(), r.pointer) << r.name;
    p.band->EraseOutline();
    EXPECT_TRUE(changed().empty()) << r.name << ": EraseOutline leaves nothing";
  }
}

}  // namespace
}  // namespace orvanta::tools
