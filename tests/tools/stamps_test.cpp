// The stamp engine, the stamp shapes and the symbols on the simulated
// desktop: the masks, the brushes, and the stamps driven through the
// dispatcher (floating, moving, dropping with its flash, the keys, leaving).
#include <gtest/gtest.h>

#include "platform/mm/timers.h"
#include "toolbar/program.h"
#include "tools/shapes.h"
#include "tools/symbols.h"

namespace orvanta::tools {
namespace {

namespace gdi = platform::gdi;
namespace user = platform::user;
using platform::ColorRef;
using platform::Point;
using platform::Rect;
using platform::Size;
using Inclusive = platform::Rect::Inclusive;
using namespace ptrhooks;

constexpr ColorRef kPage = 0x00FFFF;  // yellow

// The program is built on desk, so desk is declared first and outlives it. The page has one plain
// colour without a hatch, which lets changedBox find whatever the stamps left.
struct StampFixture : ::testing::Test {
  StampFixture() {
    desk.addApplication({"Page", {0, 0, 640, 480}, kPage, -1, {}});
    before = p.picture();
  }
  // The current tool's mask as BuildMask makes it, slot 2 open as in a step.
  void buildMask(int tool) {
    // The tool is written directly, so no stamp is started or shown. It stays current afterwards,
    // and a test that goes on to SelectTool puts it back to Idle first.
    p.tables.CurrentTool = static_cast<std::uint8_t>(tool);
    p.layer->AcquireSlot(2);
    p.stamps->BuildMask();
    p.layer->ReleaseSlot(2);
  }
  bool maskAt(int x, int y) const { return p.stamps->StampMask->surface->at(x, y) != 0; }
  Size maskSize() const { return gdi::GetBitmapSize(p.stamps->StampMask); }
  // The pointer goes to its place before the tool starts, because the stamp first floats where the
  // pointer is then.
  void select(int tool, Point at) {
    user::SetCursorPos(at.x, at.y);
    p.dispatcher->SelectTool(tool);
  }
  void click() { p.event(kLeftPress); p.event(kLeftRelease, 1); }
  ColorRef colour(int id) const { return model::PaletteColor(p.tables.Record(id).Palette, p.tables.Record(id).Color); }
  // Pixels that differ from the page, as their bounding box.
  Rect changedBox() const {
    const auto now = p.picture();
    Rect box;
    for (int i = 0; i < 640 * 480; ++i)
      if (now[static_cast<std::size_t>(i)] != before[static_cast<std::size_t>(i)])
        box = box.united({i % 640, i / 640, i % 640 + 1, i / 640 + 1});
    return box;
  }

  platform::sim::Desktop desk;
  testing::Program p{desk};
  std::vector<ColorRef> before;
};

// ---- masks -----------------------------------------------------------------------

TEST_F(StampFixture, MaskSizesAndProbePixelsOfEveryShape) {
  // The in pixels must be set in the mask and the out pixels clear. For arrows, the tick and the
  // cross the width is 0 and the height is the unit u that scales the whole shape.
  struct Row {
    const char* name;
    int tool;
    int width, height, penWidth, option;
    Size size;
    std::vector<Point> in, out;
  };
  // Option 1 to 8 points an arrow clockwise from up in steps of 45 degrees; 0 and 9 fall back to
  // the tool's own direction. With u 10 the up arrow is 4u + 2 = 42 wide and 5u + 2 = 52 high, the
  // 2 being a one-pixel margin on both sides, and the down arrow is 6u + 2 = 62 high. A box adds 2
  // to its size, so 40 x 20 gives 42 x 22, while the bullet and the ellipse add 1.
  const Row rows[] = {
      {"arrow up, u 10", 13, 0, 10, 1, 1, {42, 52}, {{21, 1}, {21, 30}}, {{21, 0}, {2, 40}}},
      {"arrow down, u 10", 14, 0, 10, 1, 5, {42, 62}, {{21, 61}, {21, 10}}, {{21, 0}, {2, 10}}},
      {"arrow up-right", 13, 0, 10, 1, 2, {42, 42}, {{41, 1}, {41, 31}}, {{1, 41}}},
      {"arrow right", 16, 0, 10, 1, 3, {52, 42}, {{51, 21}, {10, 21}}, {{51, 1}}},
      {"arrow down-right", 13, 0, 10, 1, 4, {42, 42}, {{41, 41}, {11, 41}}, {{41, 1}}},
      {"arrow down-left", 13, 0, 10, 1, 6, {42, 42}, {{1, 41}, {1, 11}}, {{41, 41}}},
      {"arrow left", 15, 0, 10, 1, 7, {52, 42}, {{1, 21}, {40, 21}}, {{1, 1}}},
      {"arrow up-left", 13, 0, 10, 1, 8, {42, 42}, {{1, 1}, {31, 1}}, {{41, 41}}},
      {"arrow with Option 0 points its own way (down)", 14, 0, 10, 1, 0, {42, 62}, {{21, 61}}, {}},
      {"arrow with Option 9 points its own way (left)", 15, 0, 10, 1, 9, {52, 42}, {{1, 21}}, {}},
      {"pen width 2 widens the margin by 1", 13, 0, 10, 2, 1, {44, 54}, {{22, 2}}, {{22, 0}}},
      {"pen width 3 keeps the margin at 2", 13, 0, 10, 3, 1, {44, 54}, {{22, 2}}, {}},
      {"tick, u 6, pen 4", 18, 0, 6, 4, 0, {36, 48}, {{3, 33}, {15, 45}, {33, 3}, {9, 39}}, {{3, 3}, {33, 45}}},
      {"cross, u 9, pen 4", 19, 0, 9, 4, 0, {42, 42}, {{3, 3}, {20, 20}, {3, 38}, {37, 4}}, {{20, 3}, {3, 20}}},
      {"bullet 20 x 20", 20, 20, 20, 1, 0, {21, 21}, {{10, 10}, {0, 10}, {10, 0}}, {{0, 0}, {20, 20}}},
      {"box 40 x 20", 50, 40, 20, 1, 0, {42, 22}, {{1, 1}, {20, 10}, {40, 20}}, {{0, 0}, {41, 21}}},
      {"box with a 3-pixel outline fills its margin", 50, 40, 20, 3, 0, {42, 22}, {{0, 0}, {41, 21}}, {}},
      {"ellipse 50 x 25", 52, 50, 25, 2, 0, {51, 26}, {{25, 12}, {0, 12}, {25, 0}}, {{0, 0}, {50, 25}}},
  };
  for (const Row& r : rows) {
    model::ToolRecord& rec = p.tables.Record(r.tool);
    rec.Width = static_cast<std::int16_t>(r.width);
    rec.Height = static_cast<std::int16_t>(r.height);
    rec.PenWidth = static_cast<std::uint8_t>(r.penWidth);
    rec.Option = static_cast<std::uint8_t>(r.option);
    // A solid fill, so that probes inside a shape are set and not just those on its outline. The
    // record has to be complete before buildMask uses it.
    rec.Brush = 1;
    buildMask(r.tool);
    ASSERT_TRUE(p.stamps->StampMask) << r.name;
    EXPECT_EQ(maskSize(), r.size) << r.name;
    EXPECT_EQ(p.stamps->StampSize, r.size) << r.name;
    for (const Point q : r.in) EXPECT_TRUE(maskAt(q.x, q.y)) << r.name << ": (" << q.x << ", " << q.y << ") inside";
    for (const Point q : r.out) EXPECT_FALSE(maskAt(q.x, q.y)) << r.name << ": (" << q.x << ", " << q.y << ") outside";
  }
}

TEST_F(StampFixture, HollowShapesAndHatchesLeaveTheInsideOpen) {
  struct Row {
    const char* name;
    int brush;
    bool centreSet, hatchSeen;
  };
  for (const Row& r : {Row{"filled", 1, true, false}, Row{"outline only", 4, false, false},
                       Row{"cross-hatch", 5, false, true}}) {
    model::ToolRecord& rec = p.tables.Record(50);
    rec.Width = 40;
    rec.Height = 20;
    rec.PenWidth = 1;
    rec.Brush = static_cast<std::uint8_t>(r.brush);
    buildMask(50);
    EXPECT_TRUE(maskAt(1, 10) && maskAt(40, 10)) << r.name << ": the outline";
    int set = 0;
    // Columns 3..38 and rows 3..18 are clear of the outline and hold 36 x 16 = 576 pixels. A hatch
    // has to set some of them but fewer than 288, so that the gaps outweigh the lines.
    for (int y = 3; y < 19; ++y)
      for (int x = 3; x < 39; ++x) set += maskAt(x, y);
    if (r.centreSet) { EXPECT_EQ(set, 36 * 16) << r.name; }
    if (!r.centreSet && !r.hatchSeen) { EXPECT_EQ(set, 0) << r.name; }
    if (r.hatchSeen) { EXPECT_TRUE(set > 0 && set < 36 * 16 / 2) << r.name << ": " << set << " hatch pixels"; }
  }
}

TEST_F(StampFixture, ToolsWithoutAShapeHaveNoMaskAndNoStamp) {
  for (int tool : {17, 23}) {
    buildMask(tool);
    EXPECT_FALSE(p.stamps->StampMask) << tool;
    // buildMask has left this tool current, so Idle is set again for SelectTool to start it
    // afresh.
    p.tables.CurrentTool = model::kIdleTool;
    select(tool, {100, 100});
    p.moveTo(200, 200);
    click();
    p.input(kKeyRight);
    EXPECT_TRUE(desk.ownedBox().empty()) << tool << ": nothing of ours on the screen";
    p.event(kRightPress);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  }
}

// ---- brushes ---------------------------------------------------------------------

TEST_F(StampFixture, BrushesOverBlackWhiteAndAColour) {
  const ColorRef c = 0x0000FF;  // the tool's colour: red
  struct Row {
    int brush;
    // What the inside and the outline show over the background b.
    ColorRef (*inside)(ColorRef b, ColorRef c);
    ColorRef (*outline)(ColorRef b, ColorRef c);
  };
  auto fill = [](ColorRef, ColorRef c) { return c; };
  auto page = [](ColorRef b, ColorRef) { return b; };
  // Combines bit by bit: 0x30C060 & 0x0000FF gives 0x000060, so the highlight can darken the
  // background but not lighten it.
  auto masked = [](ColorRef b, ColorRef c) { return b & c; };
  auto inverted = [](ColorRef b, ColorRef) { return b ^ 0xFFFFFF; };
  // Brush 5 has no function for the inside, because lines and gaps mix there; its pixels are
  // counted below. The values 0, 6 and 255 lie outside 1 to 5 and are expected to act as a plain
  // fill.
  const Row rows[] = {{0, fill, fill},   {1, fill, fill},         {2, masked, masked}, {3, inverted, inverted},
                      {4, page, fill},   {5, nullptr, fill},      {6, fill, fill},     {255, fill, fill}};
  // One background would not separate the brushes: over white the masked one looks like a fill,
  // and over black it looks like the page.
  for (const ColorRef b : {ColorRef{0x000000}, ColorRef{0xFFFFFF}, ColorRef{0x30C060}}) {
    desk.addApplication({"Background", {0, 0, 640, 480}, b, -1, {}});
    for (const Row& r : rows) {
      model::ToolRecord& rec = p.tables.Record(50);
      rec.Brush = static_cast<std::uint8_t>(r.brush);
      rec.Palette = model::kStandardPalette;
      rec.Color = 1;  // red
      rec.PenWidth = 3;
      select(50, {100, 100});
      // The box's mask is 42 x 22 at (100, 100); its outline is 3 pixels inside the frame.
      EXPECT_EQ(desk.pixel(102, 110), r.outline(b, c)) << "brush " << r.brush << " over " << std::hex << b;
      if (r.inside) {
        EXPECT_EQ(desk.pixel(120, 110), r.inside(b, c)) << "brush " << r.brush << " over " << std::hex << b;
      } else {
        int ink = 0, other = 0;
        // Columns 105 to 136 lie between the outline's two vertical edges, so the pixels counted
        // here are hatch lines or gaps.
        for (int x = 105; x < 137; ++x) {
          const ColorRef v = desk.pixel(x, 110);
          ink += v == c;
          other += v == b;
        }
        EXPECT_GT(ink, 0) << "hatch lines over " << std::hex << b;
        EXPECT_GT(other, ink) << "the hatch is transparent between its lines over " << std::hex << b;
      }
      EXPECT_EQ(desk.pixel(99, 110), b) << "outside the mask";
      p.dispatcher->SelectTool(model::kIdleTool);
      EXPECT_TRUE(desk.ownedBox().empty()) << "brush " << r.brush << ": leaving takes the stamp away";
    }
  }
}

// ---- through the dispatcher ------------------------------------------------------------

// Records every area written on the framebuffer.
struct Writes : gdi::SurfaceObserver {
  // One entry per write, in order, so a test can check both how often and where the screen was
  // touched.
  std::vector<Rect> areas;
  void beforeRead(gdi::Surface&, const Rect&) override {}
  void afterWrite(gdi::Surface&, const Rect& area) override { areas.push_back(area); }
};

TEST_F(StampFixture, StampFloatsAtThePointerAndAMoveWritesOnlyTheUnionOnce) {
  select(50, {100, 100});
  const ColorRef c = colour(50);
  EXPECT_EQ(p.stamps->StampRect, (Inclusive{100, 100, 141, 121}));
  EXPECT_EQ(changedBox(), (Rect{100, 100, 142, 122})) << "the 3-pixel outline reaches into the margin";
  EXPECT_EQ(desk.pixel(120, 110), c);

  Writes writes;
  // Attached after the stamp has first appeared and removed right after the move, so just this one
  // move is recorded.
  desk.framebuffer().setObserver(&writes);
  // The old stamp covers 100..141 by 100..121 and the new one 110..151 by 105..126; their union,
  // with exclusive edges, is (100, 100, 152, 127). Restoring the old place and drawing the new one
  // in a single transfer keeps half-finished states off the screen.
  p.moveTo(110, 105);
  desk.framebuffer().setObserver(nullptr);
  EXPECT_EQ(writes.areas, (std::vector<Rect>{{100, 100, 152, 127}})) << "one transfer of the union";
  EXPECT_EQ(changedBox(), (Rect{110, 105, 152, 127})) << "no trail";
  // The last step, i = 19, goes to 120 + 247 = 367 and 110 + 171 = 281; adding the 42 x 22 mask
  // gives 409 and 303.
  for (int i = 0; i < 20; ++i) p.moveTo(120 + 13 * i, 110 + 9 * i);
  EXPECT_EQ(changedBox(), (Rect{367, 281, 409, 303})) << "after many moves only the floating stamp shows";
}

TEST_F(StampFixture, AClickFlashesTheContrastColourFor200MsAndHandlesNoMessage) {
  struct Row {
    const char* name;
    int brush;
  };
  for (const Row& r : {Row{"fill", 1}, Row{"highlight", 2}, Row{"invert", 3}}) {
    p.tables.Record(50).Brush = static_cast<std::uint8_t>(r.brush);
    select(50, {100, 100});
    const ColorRef c = colour(50), contrast = ContrastColor(c);
    const ColorRef floating = desk.pixel(120, 110);
    ColorRef during = 0;
    // Starts as true so that the check fails if the hook is not called with a later time.
    bool postedHandled = true;
    int handled = 0;
    // A window of the test's own whose handler just counts. The message posted to it during the
    // wait shows whether messages are handled while the stamp flashes.
    const user::Hwnd probe = user::CreateWindowObject({}, [&] {
      user::MessageTable t;
      t.on(user::WM_USER + 7, [&](user::Hwnd, user::WParam, user::LParam) {
        ++handled;
        return user::LResult{0};
      });
      return t;
    }());
    // Called by the desktop during the pause. At elapsed 0 the flash is on the screen, so the
    // pixel is read and the message posted; a later call notes whether it has been handled
    // meanwhile.
    desk.whilePaused = [&](std::uint32_t elapsed) {
      if (elapsed == 0) {
        during = desk.pixel(120, 110);
        user::PostMessage(probe, user::WM_USER + 7, 0, 0);
      } else {
        postedHandled = handled != 0;
      }
    };
    const std::uint32_t t0 = platform::mm::timeGetTime();
    const std::size_t pauses = desk.pauses().size();
    p.event(kLeftPress);
    // The hook holds references to locals of this round, so it is taken off before they go.
    desk.whilePaused = nullptr;
    ASSERT_EQ(desk.pauses().size(), pauses + 1) << r.name;
    EXPECT_EQ(desk.pauses().back().ms, 200u) << r.name;
    EXPECT_EQ(desk.pauses().back().start, t0) << r.name;
    EXPECT_EQ(platform::mm::timeGetTime(), t0 + 200) << r.name << ": the clock moved by exactly the wait";
    EXPECT_FALSE(postedHandled) << r.name << ": no message handled during the wait";
    EXPECT_EQ(handled, 1) << r.name << ": the message waited for the handler to return";
    if (r.brush == 1) { EXPECT_EQ(during, contrast) << r.name; }
    // The contrast colour is the complement of c except for middle grey, so the two share no bits
    // and the flash is black. The invert brush uses no colour, which is why its row expects the
    // floating value instead.
    if (r.brush == 2) { EXPECT_EQ(during, kPage & c & contrast) << r.name; }
    if (r.brush == 3) { EXPECT_EQ(during, floating) << r.name << ": shown inverted again"; }
    EXPECT_EQ(desk.pixel(120, 110), floating) << r.name << ": back in its colour after the wait";
    p.event(kLeftRelease, 1);
    user::DestroyWindow(probe);

    // Moving on leaves one copy (fill, highlight) or none (invert).
    p.moveTo(300, 300);
    const ColorRef copy = r.brush == 1 ? c : r.brush == 2 ? (kPage & c) : kPage;
    EXPECT_EQ(desk.pixel(120, 110), copy) << r.name;
    EXPECT_EQ(desk.pixel(320, 310), floating) << r.name;
    // Leaving takes the floating stamp away and keeps the copy.
    p.event(kRightPress);
    EXPECT_EQ(desk.pixel(320, 310), kPage) << r.name;
    EXPECT_EQ(desk.pixel(120, 110), copy) << r.name;
    // An inverted stamp puts the page's values back (owned on this desktop:
    // the covered value makes them the desktop's again on a real screen).
    if (r.brush == 3) {
      EXPECT_TRUE(changedBox().empty()) << r.name;
    } else {
      EXPECT_EQ(desk.ownedBox(), (Rect{100, 100, 142, 122})) << r.name;
      EXPECT_EQ(changedBox(), (Rect{100, 100, 142, 122})) << r.name;
    }
    EXPECT_EQ(user::GetCursorPos(), (Point{300, 300})) << r.name << ": the pointer on the stamp's top-left";
    // Repaints the page over the copy this row left, so that the next one starts from the
    // reference picture again.
    user::InvalidateScreen();
  }
}

TEST_F(StampFixture, AtTheBottomRightTheStampShiftsAndPullsThePointer) {
  select(50, {300, 300});
  // At (630, 475) the 42 x 22 mask would reach 671 and 496. It is shifted to end on the last
  // pixel, 639 - 42 + 1 = 598 and 479 - 22 + 1 = 458, and keeps its size.
  p.moveTo(630, 475);
  EXPECT_EQ(p.stamps->StampRect, (Inclusive{598, 458, 639, 479}));
  EXPECT_EQ(user::GetCursorPos(), (Point{598, 458}));
  EXPECT_EQ(changedBox(), (Rect{598, 458, 640, 480}));
}

TEST_F(StampFixture, BarHorCoversTheWidthWhereverThePointerIsAndEndsAtTheCentre) {
  // Width 639: the mask is 641 wide and lies one pixel off the left edge,
  // so the shape covers columns 0..638 and the mask's margin the last one.
  for (const int x : {0, 300, 639}) {
    select(38, {x, 200});
    const ColorRef c = colour(38);
    EXPECT_EQ(p.stamps->StampRect.left, -1) << x;
    EXPECT_EQ(p.stamps->StampRect.right, 639) << x;
    EXPECT_EQ(desk.pixel(0, 201), c) << x;
    EXPECT_EQ(desk.pixel(638, 201), c) << x;
    EXPECT_EQ(desk.pixel(639, 201), kPage) << x << ": the margin's column";
    p.moveTo(x, 250);
    EXPECT_EQ(user::GetCursorPos(), (Point{0, 250})) << x << ": the pointer is pulled to the bar's left";
    p.event(kRightPress);
    // Leaving a bar puts the pointer at half of the last pixel's coordinates, rounded down: 639 /
    // 2 = 319 and 479 / 2 = 239.
    EXPECT_EQ(user::GetCursorPos(), (Point{319, 239})) << x;
    EXPECT_TRUE(desk.ownedBox().empty()) << x;
  }
}

// A bar pulls the pointer to its left on every move; the pointer's own move
// that follows the pull leaves the bar where it is and must not send the
// full-width bar to the screen a second time. A click there still drops.
TEST_F(StampFixture, AMoveThatLeavesTheStampWhereItFloatsWritesNothing) {
  select(38, {300, 200});
  // Brings the bar to row 250 and the pointer to column 0 before the observer is attached, so this
  // write is not counted.
  p.moveTo(300, 250);
  ASSERT_EQ(user::GetCursorPos(), (Point{0, 250}));
  Writes writes;
  desk.framebuffer().setObserver(&writes);
  p.moveTo(0, 250);
  EXPECT_TRUE(writes.areas.empty()) << writes.areas.size() << " writes for a bar that stayed";
  p.moveTo(0, 256);
  EXPECT_EQ(writes.areas.size(), 1u) << "a move that shifts it writes once";
  desk.framebuffer().setObserver(nullptr);
  const ColorRef c = colour(38);
  EXPECT_EQ(desk.pixel(300, 257), c);
  EXPECT_EQ(desk.pixel(300, 255), kPage) << "no trail above the bar";
}

TEST_F(StampFixture, KeysStepTheSettingAndRebuildAtTheSameTopLeft) {
  struct Row {
    const char* name;
    int tool;
    unsigned key;
    long lParam;  // 0: a fresh key, else a repeat
    int width, height, penWidth, color;  // the record afterwards
  };
  // By default the box is 40 x 20 with pen width 3 and colour 1, and the arrow has its unit 6 in
  // Height with pen width 1. A repeated Right steps the box's width by 2, from 40 to 42, while a
  // repeated Down still steps the arrow's unit by 1, from 6 to 7.
  const Row rows[] = {
      {"Right widens the box by 1", 50, kKeyRight, 0, 41, 20, 3, 1},
      {"Left narrows it", 50, kKeyLeft, 0, 39, 20, 3, 1},
      {"Down makes it higher", 50, kKeyDown, 0, 40, 21, 3, 1},
      {"Up makes it lower", 50, kKeyUp, 0, 40, 19, 3, 1},
      {"a repeat steps by the accelerated step", 50, kKeyRight, 3, 42, 20, 3, 1},
      {"Home thickens the outline", 50, kKeyHome, 0, 40, 20, 4, 1},
      {"End thins it", 50, kKeyEnd, 0, 40, 20, 2, 1},
      {"Page Down takes the next colour", 50, kKeyPageDown, 0, 40, 20, 3, 2},
      {"Page Up wraps to the last colour", 50, kKeyPageUp, 0, 40, 20, 3, 16},
      {"an arrow's repeat steps its unit by 1", 13, kKeyDown, 3, 0, 7, 1, 1},
      {"an arrow's width is 0 and stays", 13, kKeyRight, 0, 0, 6, 1, 1},
  };
  for (const Row& r : rows) {
    // Key steps stay in the records, so without this reset a row would start from the previous
    // one's result.
    p.tables.ResetToolRecords(640, 480, false);
    select(r.tool, {200, 150});
    p.input(r.key, r.lParam);
    const model::ToolRecord& rec = p.tables.Record(r.tool);
    EXPECT_EQ(rec.Width, r.width) << r.name;
    EXPECT_EQ(rec.Height, r.height) << r.name;
    EXPECT_EQ(rec.PenWidth, r.penWidth) << r.name;
    EXPECT_EQ(rec.Color, r.color) << r.name;
    EXPECT_EQ(p.stamps->StampRect.left, 200) << r.name;
    EXPECT_EQ(p.stamps->StampRect.top, 150) << r.name;
    EXPECT_EQ(p.stamps->StampRect.right - p.stamps->StampRect.left + 1, p.stamps->StampSize.cx) << r.name;
    EXPECT_EQ(p.stamps->StampRect.bottom - p.stamps->StampRect.top + 1, p.stamps->StampSize.cy) << r.name;
    if (r.tool == 50) {
      // The right and bottom edges lie on the mask's column Width and row Height.
      const Rect area{200, 150, 200 + r.width + 2, 150 + r.height + 2};
      // The intersection equals the box itself just when the box lies within the area. For a width
      // of 41 the mask covers columns 200 to 242, so 243 is the first one that must show the page.
      EXPECT_EQ(changedBox().intersected(area), changedBox()) << r.name << ": nothing outside the new mask";
      EXPECT_EQ(desk.pixel(200 + r.width, 150 + r.height / 2), colour(50)) << r.name << ": the right edge, in the record's colour";
      EXPECT_EQ(desk.pixel(200 + r.width / 2, 150 + r.height), colour(50)) << r.name << ": the bottom edge";
      EXPECT_EQ(desk.pixel(200 + r.width + 2, 150 + r.height / 2), kPage) << r.name;
    }
    p.event(kRightPress);
    EXPECT_TRUE(desk.ownedBox().empty()) << r.name;
  }
}

TEST_F(StampFixture, BitmapsThatCannotBeMadeShowNoStampUntilTheNextMove) {
  struct Row {
    const char* name;
    long long pixels;  // bitmaps of at least this size fail
    int call;          // or bitmaps from this creation on
  };
  // The start makes, in order: the contexts of slot 1 (saving the screen)
  // and of slots 1, 2 and 3, then the mask's colour probe (5), the mask (6)
  // and the bitmap under the stamp (7).
  for (const Row& r : {Row{"mask", 42 * 22, 0}, Row{"bitmap under the stamp", 0, 7}}) {
    // A limit of 42 * 22 = 924 pixels stops the mask and lets smaller bitmaps through. A zero
    // switches that kind of failure off, so the call after select ends both.
    desk.failBitmapsFrom(r.pixels, r.call);
    select(50, {100, 100});
    desk.failBitmapsFrom(0, 0);
    // When the second bitmap fails, the mask already made is given up too, so the two exist
    // together or not at all.
    EXPECT_FALSE(p.stamps->StampMask) << r.name;
    EXPECT_FALSE(p.stamps->StampUnder) << r.name;
    EXPECT_TRUE(desk.ownedBox().empty()) << r.name << ": no stamp";
    // The pointer has gone to (150, 120), yet the stamp appears at (100, 100), where the tool was
    // started. The move after this one takes it to the pointer.
    p.moveTo(150, 120);
    EXPECT_EQ(changedBox(), (Rect{100, 100, 142, 122})) << r.name << ": the next move builds it where it was";
    p.moveTo(160, 130);
    EXPECT_EQ(changedBox(), (Rect{160, 130, 202, 152})) << r.name << ": and then it follows the pointer";
    p.event(kRightPress);
    EXPECT_TRUE(desk.ownedBox().empty()) << r.name;
  }
}

TEST_F(StampFixture, SizesNoBitmapCanHoldGiveNoStamp) {
  // Both values fit the record's 16-bit fields but make no bitmap: one is negative, and 30000 x
  // 30000 is 900 million pixels.
  for (const int w : {-5, 30000}) {
    p.tables.Record(50).Width = static_cast<std::int16_t>(w);
    p.tables.Record(50).Height = static_cast<std::int16_t>(w);
    select(50, {100, 100});
    EXPECT_FALSE(p.stamps->StampMask) << w;
    EXPECT_FALSE(p.stamps->StampUnder) << w;
    EXPECT_TRUE(desk.ownedBox().empty()) << w;
    // A move and the right press that leaves the tool have to work with neither bitmap there.
    p.moveTo(120, 120);
    p.event(kRightPress);
  }
}

}  // namespace
}  // namespace orvanta::tools
