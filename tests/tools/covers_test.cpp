// The blank and shade tools on the simulated desktop, through the
// dispatcher: what each step covers and uncovers, what it writes, the shade's
// checkerboard, the windows' sizes and places, and the screen given back.
#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/surface.h"
#include "toolbar/program.h"
#include "tools/covers.h"

namespace orvanta::tools {
namespace {

namespace gdi = platform::gdi;
namespace user = platform::user;
using platform::ColorRef;
using platform::Point;
using platform::Rect;
using Inc = Rect::Inclusive;

// A colour for every pixel of a 640 x 480 screen.
ColorRef Marker(int x, int y) { return platform::RGB(x & 0xFF, y & 0xFF, 0x80 | (x >> 8) | ((y >> 8) << 4)); }

// The areas written on the screen, in order.
struct Writes final : gdi::SurfaceObserver {
  // Begins recording at once, so a test creates it after the steps whose writes it does not want
  // to see, and clears the list between steps.
  explicit Writes(gdi::Surface& s) : surface(s) { s.setObserver(this); }
  ~Writes() override { surface.setObserver(nullptr); }
  void beforeRead(gdi::Surface&, const Rect&) override {}
  void afterWrite(gdi::Surface&, const Rect& area) override { areas.push_back(area); }
  gdi::Surface& surface;
  std::vector<Rect> areas;
};

// Replaces the page with a picture in which each pixel can be recognised, so a test can tell a
// saved pixel from a covered one and from one copied to the wrong place.
struct CoverFixture : ::testing::Test {
  CoverFixture() {
    desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"the page below"}});
    // The shade pattern: 1 bits where x + y is odd.
    const unsigned char bits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    p.layer->ShadePattern = gdi::CreateBitmap(8, 8, 1, 1, bits);
    // Red and green hold the low bytes of x and y and blue holds their high bits, so no two pixels
    // match: (300, 200) gives 44, 200 and 0x81. Blue is at least 0x80, so no marker equals the
    // black or pure red covers.
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) desk.framebuffer().set(x, y, gdi::ToPixel(Marker(x, y)));
    // Taken after the markers are painted, since this is the picture the tools must put back.
    start = p.picture();
  }
  void select(int tool) { p.dispatcher->SelectTool(tool); }
  void leave() { p.event(ptrhooks::kRightPress); }
  // Call it after leave: it wants the marker picture back, no owned area left on the desktop, and
  // the pointer at the middle of the screen.
  void expectGivenBack(const char* what) {
    EXPECT_EQ(p.picture(), start) << what;
    EXPECT_TRUE(desk.ownedBox().empty()) << what;
    EXPECT_EQ(desk.pointer(), (Point{319, 239})) << what;
  }
  // Counts the pixels of `r` that show `covered(x, y)` and those that show the page.
  std::pair<int, int> coveredAndShown(const Rect& r, ColorRef colour) const {
    // The page is tested first and a pixel of a third colour goes into neither count. When the two
    // counts add up to the area, nothing else was left on the screen. The covered count comes
    // first in the pair.
    int covered = 0, shown = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const ColorRef c = desk.pixel(x, y);
        if (c == Marker(x, y))
          ++shown;
        else if (c == colour)
          ++covered;
      }
    return {covered, shown};
  }
  platform::sim::Desktop desk;
  testing::Program p{desk};
  std::vector<ColorRef> start;
};

// The strip runs from the old edge to the new one with both lines included, whichever way the edge
// moved: a top edge going from 0 to 4, or back, gives rows 0 to 4. With no edge moved the result
// is the whole rectangle.
TEST(EdgeStrip, OneRuleForEachEdge) {
  struct Row {
    const char* name;
    Inc old, next, strip;
  };
  for (const Row& r : {
           Row{"top moves down", {0, 0, 9, 9}, {0, 4, 9, 9}, {0, 0, 9, 4}},
           Row{"top moves up", {0, 4, 9, 9}, {0, 0, 9, 9}, {0, 0, 9, 4}},
           Row{"bottom moves up", {0, 0, 9, 9}, {0, 0, 9, 5}, {0, 5, 9, 9}},
           Row{"bottom moves down", {0, 0, 9, 5}, {0, 0, 9, 9}, {0, 5, 9, 9}},
           Row{"left moves left", {4, 0, 9, 9}, {1, 0, 9, 9}, {1, 0, 4, 9}},
           Row{"left moves right", {1, 0, 9, 9}, {4, 0, 9, 9}, {1, 0, 4, 9}},
           Row{"right moves right", {0, 0, 5, 9}, {0, 0, 8, 9}, {5, 0, 8, 9}},
           Row{"right moves left", {0, 0, 8, 9}, {0, 0, 5, 9}, {5, 0, 8, 9}},
           Row{"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
       })
    EXPECT_EQ(EdgeStrip(r.old, r.next), r.strip) << r.name;
}

// One case for a cover that uncovers from a single edge of the screen. The expected area is
// half-open, so a bottom of 480 means that row 479 is the last.
struct BlindRow {
  const char* name;
  int tool;
  Point corner;    // where the pointer goes at the start
  Point moved;     // the pointer moved by 100 towards the far edge
  Rect uncovered;  // what that move uncovers
};

void PrintTo(const BlindRow& r, std::ostream* os) { *os << r.name; }

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class Blinds : public CoverFixture, public ::testing::WithParamInterface<BlindRow> {};

TEST_P(Blinds, CoverAllThenUncoverExactlyWhatThePointerLeaves) {
  const BlindRow& r = GetParam();
  // The colour is set in the tool's record before it is selected, because the start already covers
  // the screen with it.
  p.tables.Record(r.tool).Palette = 1;
  p.tables.Record(r.tool).Color = 1;  // red
  // Among the rows used here tools 9 to 12 cover with a solid colour and 28 to 31 with the
  // checkerboard.
  const bool shade = r.tool >= 28;
  select(r.tool);
  // A shade ANDs the saved pixel with red where x + y is odd and leaves it alone elsewhere. At
  // (301, 200) the sum is odd and the marker's red is 45, so 0x00002D is expected.
  auto coverOf = [&](int x, int y) { return shade ? (Marker(x, y) & ((x + y) % 2 ? 0x0000FF : 0xFFFFFF)) : 0x0000FF; };
  // Returns on the first wrong pixel with its coordinates, so a bad cover gives one message
  // instead of one for each pixel.
  auto allCovered = [&](const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (desk.pixel(x, y) != coverOf(x, y)) return ::testing::AssertionFailure() << "(" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
  };
  auto allShown = [&](const Rect& area) {
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x)
        if (desk.pixel(x, y) != Marker(x, y)) return ::testing::AssertionFailure() << "(" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
  };
  EXPECT_TRUE(allCovered({0, 0, 640, 480})) << "the start covers all";
  EXPECT_EQ(desk.pointer(), r.corner);

  // Starts after the selection, so the full cover drawn at the start is not in the list.
  Writes writes(desk.framebuffer());
  p.moveTo(r.moved.x, r.moved.y);
  EXPECT_TRUE(allShown(r.uncovered)) << "uncovered by the move";
  // Cuts the uncovered strip off the screen. Each row's strip touches three screen edges, so one
  // of the four lines applies: for BlankRaise the strip begins at 380 and the rest becomes rows 0
  // to 379, which includes the pointer's own row.
  Rect rest = {0, 0, 640, 480};
  if (r.uncovered.top > 0) rest.bottom = r.uncovered.top;
  if (r.uncovered.bottom < 480) rest.top = r.uncovered.bottom;
  if (r.uncovered.left > 0) rest.right = r.uncovered.left;
  if (r.uncovered.right < 640) rest.left = r.uncovered.right;
  EXPECT_TRUE(allCovered(rest)) << "the rest, the new edge included, stays covered";
  EXPECT_EQ(writes.areas, (std::vector<Rect>{r.uncovered})) << "one write of the strip";

  // The move above already put the edge here, so a repeat must leave the screen untouched.
  writes.areas.clear();
  p.moveTo(r.moved.x, r.moved.y);
  EXPECT_TRUE(writes.areas.empty()) << "the same edge writes nothing";

  p.moveTo(r.corner.x, r.corner.y);
  EXPECT_TRUE(allCovered({0, 0, 640, 480})) << "moving back covers again";
  ASSERT_EQ(writes.areas.size(), 1u);
  // Joining the strip to the written area leaves that area unchanged only if it already contains
  // the strip.
  EXPECT_TRUE(writes.areas[0].united(r.uncovered) == writes.areas[0]) << "one write over the strip and its edge";
  // The strip is 100 lines and the edge adds one more. 101 rows of 640 is the larger case; for the
  // side covers 101 columns of 480 stay below it.
  EXPECT_LE(writes.areas[0].width() * writes.areas[0].height(), 101 * 640);

  p.input(ptrhooks::kKeyPageDown);
  EXPECT_EQ(p.tables.Record(r.tool).Color, 2);
  // 301 + 200 is odd, so the pattern colours this pixel for the shades too. On an even square a
  // shade shows the page and the check would fail.
  EXPECT_TRUE(desk.pixel(301, 200) != Marker(301, 200) && desk.pixel(301, 200) != coverOf(301, 200))
      << "Page Down recolours";
  leave();
  expectGivenBack(r.name);
}

// The pointer starts on the edge the cover withdraws from and moves 100 pixels inwards. The line
// under the pointer stays covered, so going from row 479 to 379 uncovers rows 380 to 479, and
// going from 0 to 100 uncovers 0 to 99.
INSTANTIATE_TEST_SUITE_P(
    AllEdges, Blinds,
    ::testing::Values(BlindRow{"BlankRaise", 9, {0, 479}, {0, 379}, {0, 380, 640, 480}},
                      BlindRow{"BlankLower", 10, {0, 0}, {0, 100}, {0, 0, 640, 100}},
                      BlindRow{"BlankLeft", 11, {639, 0}, {539, 0}, {540, 0, 640, 480}},
                      BlindRow{"BlankRight", 12, {0, 0}, {100, 0}, {0, 0, 100, 480}},
                      BlindRow{"ShadeRaise", 28, {0, 479}, {0, 379}, {0, 380, 640, 480}},
                      BlindRow{"ShadeLower", 29, {0, 0}, {0, 100}, {0, 0, 640, 100}},
                      BlindRow{"ShadeLeft", 30, {639, 0}, {539, 0}, {540, 0, 640, 480}},
                      BlindRow{"ShadeRight", 31, {0, 0}, {100, 0}, {0, 0, 100, 480}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CoverFixture, AShadeOverAPageThatRepaintedIsShadedNotMixed) {
  // Shade [Lower] in red; the page repaints white under an uncovered strip,
  // then the blind comes back over it.
  p.tables.Record(29).Palette = 1;
  p.tables.Record(29).Color = 1;
  select(29);
  p.moveTo(0, 200);
  // Repaints exactly the 200 rows the move uncovered, leaving the screen different from the copy
  // taken when the tool started.
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 640; ++x) desk.framebuffer().set(x, y, gdi::ToPixel(0xFFFFFF));
  // The returning shade must be composed from the saved copy. At (11, 20) the saved red is 11, so
  // 0x00000B is expected; shading the white now on the screen would give 0x0000FF.
  p.moveTo(0, 0);
  for (Point q : {Point{11, 20}, Point{12, 20}, Point{13, 151}, Point{100, 100}})
    EXPECT_EQ(desk.pixel(q.x, q.y), Marker(q.x, q.y) & ((q.x + q.y) % 2 ? 0x0000FF : 0xFFFFFF))
        << "the saved screen AND the pattern at (" << q.x << ", " << q.y << ")";
  leave();
}

TEST_F(CoverFixture, AWindowShowsTheSavedScreenAndFollowsThePointer) {
  // Blank [Square], 160 x 120 on 640 x 480, black, chosen while input at
  // (300, 200) is handled, as a toolbar button's click is.
  user::MessageTable table;
  // Selecting inside the handler makes the tool start while a message with its own pointer
  // position is being handled, which a direct call to select would not do.
  table.on(user::WM_USER, [&](user::Hwnd, user::WParam, user::LParam) {
    select(34);
    return user::LResult{0};
  });
  user::Msg click;
  click.hwnd = user::CreateWindowObject({}, std::move(table));
  click.message = user::WM_USER;
  click.pt = {300, 200};
  // Marks the position in the message as one to use, so the handler really runs with (300, 200) as
  // its input point.
  click.ptKnown = true;
  user::DispatchMessage(click);
  // The start moves the pointer to the window's corner, and the position of the click that is
  // still being handled must not pull the window to (300, 200).
  EXPECT_EQ(desk.pointer(), (Point{0, 0}));
  // HoleRect includes its right and bottom lines, so 160 by 120 pixels end at 159 and 119.
  EXPECT_EQ(p.covers->HoleRect, (Inc{0, 0, 159, 119}));
  EXPECT_EQ(coveredAndShown({0, 0, 160, 120}, 0), std::make_pair(0, 160 * 120));
  EXPECT_EQ(coveredAndShown({0, 0, 640, 480}, 0).first, 640 * 480 - 160 * 120);

  Writes writes(desk.framebuffer());
  p.moveTo(100, 50);
  EXPECT_EQ(p.covers->HoleRect, (Inc{100, 50, 259, 169}));
  EXPECT_EQ(coveredAndShown({100, 50, 260, 170}, 0), std::make_pair(0, 160 * 120));
  // Only what changes is written, inside the union, each pixel once: the
  // old window's part that the new one leaves and the new one's part that
  // the old one did not hold (both windows share 60 x 70 pixels).
  long long written = 0;
  for (std::size_t i = 0; i < writes.areas.size(); ++i) {
    const Rect& a = writes.areas[i];
    EXPECT_EQ(a.intersected({0, 0, 260, 170}), a) << "a write outside the union";
    // Comparing each write with the ones before it covers each pair once. With no overlaps, the
    // sum of the areas is also the number of different pixels written.
    for (std::size_t j = 0; j < i; ++j) EXPECT_TRUE(a.intersected(writes.areas[j]).empty()) << "a pixel written twice";
    written += static_cast<long long>(a.width()) * a.height();
  }
  // The old window loses 19200 - 4200 = 15000 pixels and the new one gains as many, so 30000 are
  // written.
  EXPECT_EQ(written, 2 * (160 * 120 - 60 * 70)) << "the pixels that change, and no others";

  // At the right and bottom edges the window is pushed back on, the pointer with it.
  p.moveTo(600, 450);
  // At (600, 450) the window would run off the screen, so its corner is held at 640 - 160 = 480
  // and 480 - 120 = 360.
  EXPECT_EQ(p.covers->HoleRect, (Inc{480, 360, 639, 479}));
  EXPECT_EQ(desk.pointer(), (Point{480, 360}));
  writes.areas.clear();
  p.moveTo(480, 360);
  EXPECT_TRUE(writes.areas.empty()) << "a move to where the window is writes nothing";
  leave();
  expectGivenBack("Blank [Square]");
}

// After every move, whichever way and however far, the screen shows the
// saved screen in the window and the cover everywhere else.
TEST_F(CoverFixture, AWindowMovedAnyWayLeavesOnlyTheCoverBehind) {
  struct Row {
    const char* name;
    int tool;
  };
  // Short steps along one axis and diagonally leave thin strips, long ones share nothing with the
  // old window, one point comes twice, and (600, 450) and (10, 470) ask for places at the screen's
  // edge.
  const Point moves[] = {{100, 50},  {100, 58},  {100, 50}, {108, 50}, {92, 44},  {300, 300}, {297, 303},
                         {297, 303}, {600, 450}, {10, 470}, {0, 0},    {150, 60}, {149, 61}};
  for (const Row r : {Row{"Blank [Square]", 34}, Row{"Blank [Hor]", 32}, Row{"Blank [Vert]", 36}}) {
    select(r.tool);
    for (const Point m : moves) {
      p.moveTo(m.x, m.y);
      // Read after the move, because near an edge the window does not end up where the pointer was
      // sent.
      const Rect window = Rect::FromInclusive(p.covers->HoleRect);
      const int area = window.width() * window.height();
      EXPECT_EQ(coveredAndShown(window, 0), std::make_pair(0, area)) << r.name << " at " << m.x << "," << m.y;
      // The two counts add up to 640 * 480, so a leftover of any third colour would fail here as
      // well.
      EXPECT_EQ(coveredAndShown({0, 0, 640, 480}, 0), std::make_pair(640 * 480 - area, area))
          << r.name << " at " << m.x << "," << m.y << ": covered everywhere else";
    }
    leave();
    expectGivenBack(r.name);
  }
}

TEST_F(CoverFixture, SizeKeysStepByOneThenFasterAndKeepTheirPlace) {
  select(34);
  p.moveTo(100, 100);
  const int w0 = p.tables.Record(34).Width;
  // The second argument stands for a key message's flags, where bit 30 says that the key was
  // already down. 0 is therefore a first press and 0x40000000 a repeat.
  p.input(ptrhooks::kKeyRight, 0);  // a fresh press
  EXPECT_EQ(p.tables.Record(34).Width, w0 + 1);
  int expected = w0 + 1;
  // The first press added 1 and the repeats add 2, 3 and 4, so the width ends 10 above where it
  // began.
  for (int step : {2, 3, 4}) {
    p.input(ptrhooks::kKeyRight, 0x40000000);  // reported repeats
    expected += step;
    EXPECT_EQ(p.tables.Record(34).Width, expected);
  }
  // The stored width is one less than the number of pixels across, because the right line is
  // included: the edge lies at 100 + Width. The height was not changed, so the bottom stays at
  // 219.
  EXPECT_EQ(p.covers->HoleRect, (Inc{100, 100, 100 + expected, 219})) << "the window keeps its top-left";
  leave();
}

TEST_F(CoverFixture, ACircleShrinksBothWaysAndItsCornersStayCovered) {
  select(69);  // Blank [Circle], 120 x 120 (+1), black
  p.moveTo(200, 200);
  const int side = p.tables.Record(69).Width;
  // For a circle one size key changes width and height together, which keeps the box square.
  p.input(ptrhooks::kKeyUp, 0);
  EXPECT_EQ(p.tables.Record(69).Width, side - 1);
  EXPECT_EQ(p.tables.Record(69).Height, side - 1);
  const Inc h = p.covers->HoleRect;
  // The box's corners lie outside the inscribed circle, so they have to show the cover although
  // they are within HoleRect.
  EXPECT_EQ(desk.pixel(h.left, h.top), 0u) << "a corner of the box is covered";
  EXPECT_EQ(desk.pixel(h.right, h.bottom), 0u);
  const int cx = (h.left + h.right) / 2, cy = (h.top + h.bottom) / 2;
  EXPECT_EQ(desk.pixel(cx, cy), Marker(cx, cy)) << "the middle shows";
  EXPECT_EQ(desk.pixel(cx, h.top + 1), Marker(cx, h.top + 1)) << "the top of the circle shows";
  // Near the right edge the circle is pushed left, the pointer with it.
  p.moveTo(630, 200);
  EXPECT_EQ(p.covers->HoleRect.right, 639);
  // The pointer goes back to the box's left edge, which is the last column less the stored width,
  // now side - 1.
  EXPECT_EQ(desk.pointer().x, 639 - (side - 1));
  leave();
  expectGivenBack("Blank [Circle]");
}

// A circle moved any way, or resized, shows the saved screen exactly in the
// ellipse inscribed in its box and the cover everywhere else.
TEST_F(CoverFixture, ACircleMovedAnyWayShowsExactlyItsEllipse) {
  select(69);  // Blank [Circle], black
  struct Step {
    Point to;
    unsigned key = 0;  // a size key pressed after the move
  };
  // Starts with 8-pixel and diagonal moves, whose old and new circles overlap in curved slivers,
  // then jumps, shrinks and grows the circle, and ends with a push from the bottom right corner
  // and a return to the origin.
  const Step steps[] = {{{200, 200}}, {{200, 208}}, {{208, 208}}, {{203, 199}}, {{400, 90}},
                        {{400, 90}, ptrhooks::kKeyUp}, {{395, 95}, ptrhooks::kKeyDown}, {{630, 470}}, {{0, 0}}};
  for (const Step& step : steps) {
    p.moveTo(step.to.x, step.to.y);
    if (step.key) p.input(step.key, 0);
    // Taken after both the move and the key, since either can change the box.
    const Rect box = Rect::FromInclusive(p.covers->HoleRect);
    const std::string where = std::to_string(step.to.x) + "," + std::to_string(step.to.y);
    // FromInclusive turns the last line into the one past it, and the region is built on that
    // half-open box. It serves as an independent model of the shape the tool should show.
    const gdi::Region ellipse = gdi::CreateEllipticRgn(box.left, box.top, box.right, box.bottom);
    ASSERT_TRUE(ellipse);
    // Counting the wrong pixels gives one failure a step instead of up to 640 * 480 of them.
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        // The span is half-open, so x1 itself is already covered. Black is the cover's colour
        // here, hence 0 outside.
        const auto [x0, x1] = ellipse->span(y);
        const ColorRef want = x >= x0 && x < x1 ? Marker(x, y) : 0;
        wrong += desk.pixel(x, y) != want;
      }
    EXPECT_EQ(wrong, 0) << where;
  }
  leave();
  expectGivenBack("Blank [Circle]");
}

TEST_F(CoverFixture, PageDownRecomposesTheWholePicture) {
  p.tables.Record(35).Palette = 1;
  p.tables.Record(35).Color = 1;  // Shade [Square] in red
  select(35);
  p.moveTo(300, 300);
  Writes writes(desk.framebuffer());
  p.input(ptrhooks::kKeyPageDown);
  // A new colour changes the cover everywhere, so the picture is put on the screen in a single
  // full write rather than piece by piece.
  EXPECT_EQ(writes.areas, (std::vector<Rect>{{0, 0, 640, 480}}));
  // The record started at colour 1 and Page Down moves it to 2, within the same palette.
  const ColorRef next = model::PaletteColor(1, 2);
  EXPECT_EQ(desk.pixel(11, 20), Marker(11, 20) & next) << "odd squares in the next colour";
  EXPECT_EQ(desk.pixel(10, 20), Marker(10, 20)) << "even squares show the screen";
  leave();
  expectGivenBack("Shade [Square]");
}

TEST_F(CoverFixture, HandEditedSizesAreKeptInRange) {
  struct Row {
    int width, height;
    Inc hole;
  };
  // Zero and negative sizes come up to 1, which is two pixels because the last line is included.
  // 30000 comes down to the whole screen, 0 to 639 and 0 to 479.
  for (const Row& r : {Row{0, 0, {0, 0, 1, 1}}, Row{-50, -50, {0, 0, 1, 1}}, Row{30000, 30000, {0, 0, 639, 479}}}) {
    p.tables.Record(34).Width = static_cast<std::int16_t>(r.width);
    p.tables.Record(34).Height = static_cast<std::int16_t>(r.height);
    select(34);
    EXPECT_EQ(p.covers->HoleRect, r.hole) << r.width;
    leave();
    EXPECT_EQ(p.picture(), start) << r.width;
  }
}

TEST_F(CoverFixture, BlankVertStopsAtHalfTheScreen) {
  select(36);
  // Held as a repeat, the key keeps asking for more after the limit is reached, and the width must
  // then stay at 319, the integer half of 639.
  for (int i = 0; i < 40; ++i) p.input(ptrhooks::kKeyRight, 0x40000000);
  EXPECT_EQ(p.tables.Record(36).Width, (640 - 1) / 2);
  leave();
  expectGivenBack("Blank [Vert]");
}

TEST_F(CoverFixture, WithoutTheScreenCopiesNothingIsDrawn) {
  // Takes away one of the copies that the covers are composed from, so the tools have to go
  // through start, move and recolour without drawing.
  p.layer->ScreenCopyB.reset();
  for (int tool : {9, 28, 34, 70}) {
    select(tool);
    p.moveTo(100, 100);
    p.input(ptrhooks::kKeyPageDown);
    // Compared before leaving, so that giving the screen back cannot hide something that was
    // drawn.
    EXPECT_EQ(p.picture(), start) << tool;
    leave();
  }
}

}  // namespace
}  // namespace orvanta::tools
