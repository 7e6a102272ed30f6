// The zoom tools on the simulated desktop: the magnified part, the picture
// taken from the unmagnified screen, and the screen given back.
#include <gtest/gtest.h>

#include "platform/gdi/surface.h"
#include "platform/user/cursor.h"
#include "toolbar/program.h"
#include "tools/zoom.h"

namespace orvanta::tools {
namespace {

namespace gdi = platform::gdi;
namespace user = platform::user;
using platform::ColorRef;
using platform::Point;
using platform::Rect;

// A colour for every pixel of a 640 x 480 screen.
ColorRef Marker(int x, int y) { return platform::RGB(x & 0xFF, y & 0xFF, (x >> 8) | ((y >> 8) << 4)); }

// The part is the screen size divided by the factor, centred on the pointer and then pushed inside
// the limits. For 3x at (600, 400) it is 213 x 160; centring gives left 494 and top 320, and the
// limits 639 and 479 move them to 426 and 319. Right and bottom are exclusive, so column 639 is
// not taken here.
TEST(ZoomSource, PartAroundThePointerKeptOffTheLastColumnAndRow) {
  struct Row {
    const char* name;
    int factor;
    Point p;
    Rect source;
  };
  for (const Row& r : {Row{"2x near the top left", 2, {10, 10}, {0, 0, 320, 240}},
                       Row{"2x at the bottom right", 2, {639, 479}, {319, 239, 639, 479}},
                       Row{"3x", 3, {600, 400}, {426, 319, 639, 479}},
                       Row{"4x at the centre", 4, {320, 240}, {240, 180, 400, 300}},
                       Row{"1x covers all but the last column and row", 1, {320, 240}, {0, 0, 640, 480}}})
    EXPECT_EQ(ZoomSource(640, 480, r.factor, r.p), r.source) << r.name;
}

// `before` is taken once the page covers the screen and ahead of any tool, so it stands for the
// untouched desktop.
struct ZoomFixture : ::testing::Test {
  ZoomFixture() {
    desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, gdi::HS_DIAGCROSS, {"the page below"}});
    before = p.picture();
  }
  // Paints every pixel in its own colour, as the live screen (not owned).
  void markScreen() {
    // Marker folds the bits of x and y above the low eight into blue, so no two pixels share a
    // colour: (300, 260) gives red 44, green 4 and blue 17.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) desk.framebuffer().set(x, y, gdi::ToPixel(Marker(x, y)));
  }
  // The screen shows `source` stretched over it by `factor` (a whole division).
  void expectMagnified(Rect source, int factor, const char* what) {
    // The odd steps make the samples fall on differing places within the 2 x 2 or 4 x 4 block of a
    // magnified pixel. ASSERT_EQ leaves only this helper at the first mismatch; the calling test
    // goes on.
    for (int y = 0; y < 480; y += 7)
      for (int x = 0; x < 640; x += 5)
        ASSERT_EQ(desk.pixel(x, y), Marker(source.left + x / factor, source.top + y / factor))
            << what << " at (" << x << ", " << y << ")";
  }
  void clickAt(Point at) {
    user::SetCursorPos(at.x, at.y);
    p.event(ptrhooks::kLeftPress);
    p.event(ptrhooks::kLeftRelease);
  }
  // Declared ahead of the program, which holds on to it from construction and so must be built
  // later and destroyed earlier.
  platform::sim::Desktop desk;
  testing::Program p{desk};
  std::vector<ColorRef> before;
};

TEST_F(ZoomFixture, FactorZoomMagnifiesAndGivesTheScreenBack) {
  struct Row {
    int tool;
    int factor;
    Point at;
  };
  for (const Row& r : {Row{46, 2, {10, 10}}, Row{48, 4, {320, 240}}, Row{48, 4, {639, 479}}}) {
    p.dispatcher->SelectTool(r.tool);
    EXPECT_EQ(p.picture(), before) << "nothing happens before the click";
    // Marked only after the selection, so the check above still compares with the unmarked page.
    markScreen();
    const auto marked = p.picture();
    clickAt(r.at);
    EXPECT_TRUE(p.zoom->ZoomShown());
    EXPECT_TRUE(p.tables.ToolRunning);
    expectMagnified(ZoomSource(640, 480, r.factor, r.at), r.factor, "the magnified part");
    p.event(ptrhooks::kRightPress);
    EXPECT_FALSE(p.zoom->ZoomShown());
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
    EXPECT_EQ(p.picture(), marked) << "tool " << r.tool;
    EXPECT_TRUE(desk.ownedBox().empty()) << "tool " << r.tool;
    // The marks are still on the screen; without a fresh paint the next row's comparison with
    // `before` would fail.
    desk.invalidateScreen();
  }
}

// The second press finds the tool running, so the dispatcher calls ZoomAt instead of starting it.
// Its part is {319, 239, 639, 479}. Had the first magnified picture been the source, pixel (0, 0)
// would show Marker(159, 119) instead of Marker(319, 239).
TEST_F(ZoomFixture, AFurtherClickMagnifiesTheUnmagnifiedScreen) {
  markScreen();
  p.dispatcher->SelectTool(46);
  clickAt({100, 100});
  clickAt({500, 400});
  expectMagnified(ZoomSource(640, 480, 2, {500, 400}), 2, "re-centred on the screen as it was");
  p.event(ptrhooks::kRightPress);
}

TEST_F(ZoomFixture, AnOptionOutsideOneToFourIsTheToolsDefault) {
  for (int option : {0, 9, 255}) {
    markScreen();
    p.tables.Record(48).Option = static_cast<std::uint8_t>(option);
    p.dispatcher->SelectTool(48);
    EXPECT_EQ(p.zoom->Factor(), 4) << option;
    clickAt({320, 240});
    expectMagnified(ZoomSource(640, 480, 4, {320, 240}), 4, "the default factor");
    p.event(ptrhooks::kRightPress);
  }
}

// Without a click ToolRunning stays false, so SelectTool has nothing to stop and no picture is
// written back.
TEST_F(ZoomFixture, ARightPressBeforeAnyClickWritesNothing) {
  p.dispatcher->SelectTool(47);
  p.event(ptrhooks::kRightPress);
  EXPECT_EQ(p.picture(), before);
  EXPECT_TRUE(desk.ownedBox().empty());
}


struct BoundFixture : ZoomFixture {
  BoundFixture() { p.dispatcher->SelectTool(7); }
  void drag(Point from, Point to) {
    user::SetCursorPos(from.x, from.y);
    p.event(ptrhooks::kLeftPress);
    p.moveTo(to.x, to.y);
    p.event(ptrhooks::kLeftRelease);
  }
};

// Sees the pointer's shape whenever the screen is about to be written.
struct ShapeAtWrites final : gdi::SurfaceObserver {
  // The surface is given a bare pointer to the observer, so this object must be gone before the
  // desktop is. As a local of a test it is, the desktop being a fixture member.
  ShapeAtWrites(platform::sim::Desktop& d) : desk(d) { d.framebuffer().setObserver(this); }
  ~ShapeAtWrites() override { desk.framebuffer().setObserver(nullptr); }
  void beforeRead(gdi::Surface&, const Rect&) override {}
  void beforeWrite(gdi::Surface& s, const Rect& area, bool) override {
    if (area == s.bounds()) shapes.push_back(desk.pointerShape());
  }
  void afterWrite(gdi::Surface&, const Rect&) override {}
  platform::sim::Desktop& desk;
  std::vector<const user::CursorImage*> shapes;
};

TEST_F(BoundFixture, ADraggedRectangleFillsTheScreenUntilARightPress) {
  markScreen();
  const auto marked = p.picture();
  ShapeAtWrites seen(desk);
  drag({100, 100}, {259, 219});  // 160 x 120, the screen's own shape
  EXPECT_EQ(p.band->LastOutline, (Rect::Inclusive{100, 100, 259, 219}));
  ASSERT_TRUE(p.zoom->ZoomShown());
  EXPECT_TRUE(p.tables.ToolRunning) << "the tool stays running while its picture is up";
  // The inclusive corners become the exclusive right 260 and bottom 220, and 640 / 160 = 480 / 120
  // = 4 is the factor.
  expectMagnified({100, 100, 260, 220}, 4, "the dragged rectangle, without its outline");
  EXPECT_EQ(seen.shapes, (std::vector<const user::CursorImage*>{user::StandardHourglass().get()}))
      << "one stretch, under the hourglass";
  EXPECT_EQ(p.layer->ToolPointer, nullptr) << "the arrow while the picture is shown";

  // Left presses and moves do nothing while the picture is up.
  const auto zoomed = p.picture();
  drag({300, 300}, {400, 400});
  EXPECT_EQ(p.picture(), zoomed);

  p.event(ptrhooks::kRightPress);
  EXPECT_FALSE(p.zoom->ZoomShown());
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(p.picture(), marked);
}

// A release that leaves no picture makes StopTool clear ToolRunning while CurrentTool stays 7, so
// the next left press can start a new drag.
TEST_F(BoundFixture, FivePixelsGiveTheScreenBackAndTheToolWaits) {
  const auto start = p.picture();
  drag({100, 100}, {104, 300});  // keepAspect makes it 5 x 3 at most
  EXPECT_FALSE(p.zoom->ZoomShown());
  EXPECT_FALSE(p.tables.ToolRunning);
  EXPECT_EQ(p.tables.CurrentTool, 7) << "still chosen, waiting for a new drag";
  EXPECT_EQ(p.picture(), start);
  EXPECT_TRUE(desk.ownedBox().empty());

  markScreen();
  const auto marked = p.picture();
  drag({100, 100}, {259, 219});
  EXPECT_TRUE(p.zoom->ZoomShown()) << "the next drag magnifies";
  p.event(ptrhooks::kRightPress);
  // (The simulated screen keeps the erased outline's pixels marked as ours,
  // though their colours are back; the X11 screen gives them back.)
  EXPECT_EQ(p.picture(), marked);
}

TEST_F(BoundFixture, ARightPressWhileWaitingWritesNothing) {
  p.event(ptrhooks::kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(p.picture(), before);
  EXPECT_TRUE(desk.ownedBox().empty());
}

TEST_F(BoundFixture, AnotherToolOrATriggerWhileShownGivesTheScreenBack) {
  markScreen();
  const auto marked = p.picture();
  drag({100, 100}, {259, 219});
  ASSERT_TRUE(p.zoom->ZoomShown());
  // StopCurrent cancels the zoom before 46 becomes current; 46 then waits for its own click, which
  // is why ToolRunning is false.
  p.dispatcher->SelectTool(46);
  EXPECT_FALSE(p.zoom->ZoomShown());
  EXPECT_FALSE(p.tables.ToolRunning);
  EXPECT_EQ(p.picture(), marked);
}

}  // namespace
}  // namespace orvanta::tools
