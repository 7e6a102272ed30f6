// The toolbar: placement, hit test, walking the pointer, and the save-under.
#include <gtest/gtest.h>

#include "program.h"

namespace orvanta::toolbar {
namespace {

using testing::Program;

// One case for Place: the mode, the pointer and the remembered button go in, and the strip's
// expected top-left corner comes out. The same struct feeds the generator that names each case.
struct PlaceRow {
  const char* name;
  int location;
  platform::Point pointer;
  int lastButton;
  bool slideshow;
  platform::Point strip;
};

// GoogleTest finds this overload by argument-dependent lookup, so a failure prints the row's name
// instead of its raw bytes.
void PrintTo(const PlaceRow& r, std::ostream* os) { *os << r.name; }

class Placement : public ::testing::TestWithParam<PlaceRow> {};

// 640 x 480 with the nine default tools: the strip is 216 pixels wide.
TEST_P(Placement, PutsTheStripOnTheScreen) {
  const PlaceRow& r = GetParam();
  platform::sim::Desktop desk;
  Program p(desk);
  // The expected corners hold only for nine buttons of 24 pixels each, so a different count stops
  // the case here.
  ASSERT_EQ(p.tables.ToolbarCount(), 9);
  p.toolbar->Location = static_cast<std::int16_t>(r.location);
  p.toolbar->LastToolbarButton = static_cast<std::uint8_t>(r.lastButton);
  p.tables.SlideshowActive = r.slideshow;
  // The pointer has to be placed before Place runs, because mode 0 works the strip's position out
  // from it.
  platform::user::SetCursorPos(r.pointer.x, r.pointer.y);
  p.toolbar->Place();
  EXPECT_EQ((platform::Point{p.toolbar->ToolbarLeft, p.toolbar->ToolbarTop}), r.strip);
}

// Mode 0 centres the remembered button on the pointer: button 3 has its middle 2 * 24 + 12 = 60
// pixels into the strip, so the strip goes to 300 - 60 = 240 and 200 - 12 = 188. At (5, 5) the
// same sum gives -7 both ways and is held at 0. In the right-hand modes 640 - 216 - 1 = 423.
INSTANTIATE_TEST_SUITE_P(
    Modes, Placement,
    ::testing::Values(PlaceRow{"TopLeft", 1, {300, 200}, 1, false, {0, 0}},
                      PlaceRow{"TopRight", 2, {300, 200}, 1, false, {423, 0}},
                      PlaceRow{"BottomLeft", 3, {300, 200}, 1, false, {0, 450}},
                      PlaceRow{"BottomRight", 4, {300, 200}, 1, false, {423, 450}},
                      PlaceRow{"Center", 5, {300, 200}, 1, false, {212, 240}},
                      PlaceRow{"CursorPutsTheLastButtonUnderThePointer", 0, {300, 200}, 3, false, {240, 188}},
                      PlaceRow{"CursorNearTheCornerIsKeptOnScreen", 0, {5, 5}, 1, false, {0, 0}},
                      PlaceRow{"CursorDuringASlideShow", 0, {300, 200}, 3, true, {0, 0}},
                      PlaceRow{"UnknownModeActsAsCursor", 7, {300, 200}, 1, false, {288, 188}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Toolbar, ShowKeepsThePointerOnTheLastButtonAndHideRestoresTheScreen) {
  platform::sim::Desktop desk;
  desk.addApplication({"Page", {0, 0, 640, 480}, 0x00FFFF, platform::gdi::HS_DIAGCROSS, {"text"}});
  Program p(desk);
  const auto before = p.picture();
  p.toolbar->LastToolbarButton = 3;
  platform::user::SetCursorPos(300, 200);
  p.toolbar->CreateBitmaps();
  p.toolbar->ToolbarShow();
  // Button 3's middle already lies at (300, 200), so showing the strip there must not make the
  // pointer jump.
  EXPECT_EQ(platform::user::GetCursorPos(), (platform::Point{300, 200}));
  EXPECT_EQ(desk.ownedBox(), (platform::Rect{240, 188, 240 + 216, 188 + 24}));
  p.toolbar->ToolbarHide();
  EXPECT_EQ(p.toolbar->LastToolbarButton, 3);
  EXPECT_EQ(p.picture(), before);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{});
}

// Off the strip ToolbarButtonAt answers 1, the same as on the first button, so a caller needs
// ToolbarHit to tell the two apart.
TEST(Toolbar, HitTestIsStrictAndWalkingWraps) {
  platform::sim::Desktop desk;
  Program p(desk);
  p.toolbar->Location = 1;
  p.toolbar->ToolbarShow();  // strip at (0, 0), 216 x 24
  struct Hit {
    platform::Point at;
    bool over;
    int button;
  };
  // The hit test leaves out column 0 and row 0 as well as column 216 and row 24, so hits run from
  // (1, 1) to (215, 23). Inside, x picks the button: 30 / 24 + 1 = 2.
  for (const Hit h : {Hit{{0, 5}, false, 1}, Hit{{5, 0}, false, 1}, Hit{{1, 1}, true, 1}, Hit{{215, 23}, true, 9},
                      Hit{{216, 10}, false, 1}, Hit{{30, 10}, true, 2}, Hit{{30, 24}, false, 1},
                      Hit{{30, 23}, true, 2}}) {
    platform::user::SetCursorPos(h.at.x, h.at.y);
    EXPECT_EQ(p.toolbar->ToolbarHit(), h.over) << h.at.x << "," << h.at.y;
    EXPECT_EQ(p.toolbar->ToolbarButtonAt(), h.button) << h.at.x << "," << h.at.y;
  }
  platform::user::SetCursorPos(300, 300);
  // On button 1 a step would lead to button 2, but from outside the strip the walk begins at
  // button 1.
  p.toolbar->ToolbarNext();
  EXPECT_EQ(platform::user::GetCursorPos(), p.middleOf(1)) << "off the strip: button 1";
  platform::user::SetCursorPos(p.middleOf(9).x, p.middleOf(9).y);
  p.toolbar->ToolbarNext();
  EXPECT_EQ(platform::user::GetCursorPos(), p.middleOf(1)) << "after the last: button 1";
  p.toolbar->ToolbarMoveTo(20);
  EXPECT_EQ(platform::user::GetCursorPos(), p.middleOf(9)) << "beyond the toolbar: the last button";
  platform::user::SetCursorPos(600, 400);
  p.toolbar->ToolbarHide();
  // The earlier button is not kept: with the pointer off the strip the fallback 1 is stored.
  EXPECT_EQ(p.toolbar->LastToolbarButton, 1) << "hidden with the pointer outside";
}

// With no saved pixels to put back, hiding has to ask for a repaint instead, and does so once.
TEST(Toolbar, WithoutItsBitmapsHidingRepaintsTheScreen) {
  platform::sim::Desktop desk;
  Program p(desk);
  p.toolbar->FreeBitmaps();
  p.toolbar->ToolbarShow();
  p.toolbar->ToolbarHide();
  EXPECT_EQ(desk.repaints(), 1);
}

TEST(Toolbar, HidingRemembersTheButtonUnderThePointerForTheNextShow) {
  platform::sim::Desktop desk;
  Program p(desk);
  p.toolbar->LastToolbarButton = 3;
  platform::user::SetCursorPos(300, 200);
  p.toolbar->ToolbarShow();
  // The strip starts at x 240, so button 5 has its middle at 240 + 4 * 24 + 12 = 348.
  const platform::Point five = p.middleOf(5);
  platform::user::SetCursorPos(five.x, five.y);
  p.toolbar->ToolbarHide();
  EXPECT_EQ(p.toolbar->LastToolbarButton, 5);
  platform::user::SetCursorPos(400, 300);
  p.toolbar->ToolbarShow();
  // With button 5 remembered the strip now starts at 400 - 108 = 292, which leaves the pointer
  // where it was.
  EXPECT_EQ(platform::user::GetCursorPos(), (platform::Point{400, 300})) << "button 5 comes to lie under the pointer";
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), 5);
}

// While the left button is held over a button, that button shows inverted;
// the others, and every button once the button is up, as they are.
TEST(Toolbar, ThePressedButtonShowsInverted) {
  platform::sim::Desktop desk;
  Program p(desk);
  p.toolbar->Location = 1;
  p.toolbar->ToolbarShow();
  // Rebuilds the plain colour the test expects on button k from its toolbar position, so the
  // checks follow the tables rather than a fixed button order.
  auto colourOf = [&](int k) {
    const int position = p.tables.ToolbarPosition(k);
    return platform::RGB(position * 3, 255 - position * 3, 100);
  };
  // Flips the three colour channels and leaves the top byte alone: RGB(6, 249, 100) becomes
  // RGB(249, 6, 155).
  auto inverted = [](platform::ColorRef c) { return c ^ 0x00FFFFFFu; };
  const platform::Point two = p.middleOf(2), three = p.middleOf(3);
  platform::user::SetCursorPos(two.x, two.y);
  desk.pressAt(1, platform::sim::Button::Left);
  // The press is queued for 1 ms ahead, so the virtual clock must pass it before the paint can
  // find the button down.
  desk.advance(5);
  p.toolbar->ToolbarPaint(true);
  EXPECT_EQ(desk.pixel(two.x, two.y), inverted(colourOf(2)));
  EXPECT_EQ(desk.pixel(three.x, three.y), colourOf(3));
  desk.releaseAt(1, platform::sim::Button::Left);
  desk.advance(5);
  p.toolbar->ToolbarPaint(true);
  EXPECT_EQ(desk.pixel(two.x, two.y), colourOf(2)) << "the button is up again";
  // Held outside the strip, no button is pressed.
  platform::user::SetCursorPos(300, 300);
  desk.pressAt(1, platform::sim::Button::Left);
  desk.advance(5);
  p.toolbar->ToolbarPaint(true);
  EXPECT_EQ(desk.pixel(two.x, two.y), colourOf(2));
  desk.releaseAt(1, platform::sim::Button::Left);
  desk.advance(5);
}

}  // namespace
}  // namespace orvanta::toolbar
