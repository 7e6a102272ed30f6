// Time and Countdown on the simulated desktop: the texts, the adjustments,
// the ticks and frames on the virtual clock, the picture, and the screen
// given back.
#include <gtest/gtest.h>

#include "platform/gdi/surface.h"
#include "toolbar/program.h"
#include "tools/clock.h"

namespace orvanta::tools {
namespace {

namespace gdi = platform::gdi;
using platform::ColorRef;

// Tool numbers as SelectTool and the tool tables take them.
constexpr int kTime = 8, kCountdown = 42;

// Counts the writes that cover the whole screen: one a frame.
struct FrameCounter final : gdi::SurfaceObserver {
  // The counter registers itself on the surface and its destructor takes it off again, so the
  // surface must outlive it and is not left with a pointer to a dead observer.
  explicit FrameCounter(gdi::Surface& s) : surface(s) { s.setObserver(this); }
  ~FrameCounter() override { surface.setObserver(nullptr); }
  void beforeRead(gdi::Surface&, const platform::Rect&) override {}
  void afterWrite(gdi::Surface& s, const platform::Rect& area) override {
    // A write of a smaller area, such as a single piece of text, is not counted. Giving the screen
    // back may also cover the whole surface, so tests read the count with that in mind.
    if (area == s.bounds()) ++frames;
  }
  gdi::Surface& surface;
  int frames = 0;
};

// Sets up a page, the clock fonts and a picture of the untouched screen for later comparison. The
// desktop is declared before the program that is built on it, so it is constructed first and
// destroyed last.
struct ClockFixture : ::testing::Test {
  ClockFixture() {
    desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, gdi::HS_DIAGCROSS, {"the page below"}});
    // The two flags only receive the outcome of making the fonts; the tests do not depend on them.
    bool countdownOk = false, timeOk = false;
    p.layer->CreateFonts(countdownOk, timeOk);
    before = p.picture();
  }
  void select(int tool) { p.dispatcher->SelectTool(tool); }
  void leave() { p.event(ptrhooks::kRightPress); }
  platform::sim::Desktop desk;
  testing::Program p{desk};
  std::vector<ColorRef> before;
};

// Hour 0 reads as 12 and hour 13 as 1. The hour has no leading zero, while minutes and seconds
// keep two digits.
TEST(ClockText, TwelveHourTime) {
  struct Row {
    int h, m, s;
    const char* text;
  };
  for (const Row& r : {Row{0, 10, 3, "12:10:03"}, Row{13, 0, 0, "1:00:00"}, Row{12, 0, 0, "12:00:00"},
                       Row{9, 5, 7, "9:05:07"}, Row{23, 59, 59, "11:59:59"}})
    EXPECT_EQ(TimeText(r.h, r.m, r.s), r.text) << r.h << ":" << r.m << ":" << r.s;
}

// Between -1 and -59 the minutes come to 0, which carries no sign, so the minus must be written
// separately: -30 gives "-0:30". -65 splits into 1 minute and 5 seconds after the sign.
TEST(ClockText, CountdownMinutesTruncateTowardZero) {
  struct Row {
    int s;
    const char* text;
  };
  for (const Row& r : {Row{305, "5:05"}, Row{0, "0:00"}, Row{-30, "-0:30"}, Row{-59, "-0:59"}, Row{-60, "-1:00"},
                       Row{-65, "-1:05"}, Row{30000, "500:00"}, Row{-30000, "-500:00"}})
    EXPECT_EQ(CountdownText(r.s), r.text) << r.s;
}

TEST_F(ClockFixture, CountdownAdjustmentsLandFivePastAMinute) {
  struct Row {
    int from;
    int by;
    int to;
  };
  // The values fit one pattern: add the step, go back to a multiple of it, then add 5. So 420 +
  // 300 = 720 goes back to 600 and gives 605. A negative count starts from 0, so -30 and +60 give
  // 65. A step down that leaves less than one step gives 0, as 599 - 300 does.
  const Row rows[] = {
      {305, +60, 365},   {305, -60, 245},  {59, -60, 0},     {0, +300, 305},   {305, +300, 605},
      {420, +300, 605},  {-30, +300, 305}, {-30, +60, 65},   {599, -300, 0},   {605, -300, 305},
      {30000, +300, 30000},  // the drawing keeps the count inside the range
  };
  // Selecting the tool sets the count to 305, so it has to come before the rows write their own
  // starting values.
  select(kCountdown);
  for (const Row& r : rows) {
    p.clock->CountdownSeconds = static_cast<std::int16_t>(r.from);
    p.clock->CountdownAdjust(r.by);
    EXPECT_EQ(p.clock->CountdownSeconds, r.to) << r.from << " by " << r.by;
  }
}

TEST_F(ClockFixture, CountdownKeysAndLeftPressThroughTheDispatcher) {
  select(kCountdown);
  EXPECT_EQ(p.clock->CountdownSeconds, 305);
  struct Row {
    unsigned input;
    bool isEvent;
    int to;
  };
  // Each row starts from the count the row before it left: 305, 365, 305, 605, 905, 605. The left
  // and right keys move by one minute, the up and down keys and the left press by five.
  for (const Row& r : {Row{ptrhooks::kKeyRight, false, 365}, Row{ptrhooks::kKeyLeft, false, 305},
                       Row{ptrhooks::kLeftPress, true, 605}, Row{ptrhooks::kKeyUp, false, 905},
                       Row{ptrhooks::kKeyDown, false, 605}}) {
    r.isEvent ? p.event(r.input) : p.input(r.input);
    EXPECT_EQ(p.clock->CountdownSeconds, r.to) << "input " << r.input;
  }
}

TEST_F(ClockFixture, CountdownTicksBelowZeroAndStopsAtTheLimit) {
  select(kCountdown);
  p.clock->CountdownSeconds = 1;
  desk.advance(1000);
  EXPECT_EQ(p.clock->CountdownSeconds, 0);
  desk.advance(1000);
  EXPECT_EQ(p.clock->CountdownSeconds, -1);
  // Five ticks from -29998 would reach -30003, so the result shows that the count is held at
  // -30000.
  p.clock->CountdownSeconds = -29998;
  desk.advance(5000);
  EXPECT_EQ(p.clock->CountdownSeconds, -30000);
  leave();
  select(kCountdown);
  EXPECT_EQ(p.clock->CountdownSeconds, 305) << "every start begins at 5:05";
}

TEST_F(ClockFixture, FramesFollowTimerOneAndStopWithTheTool) {
  struct Row {
    int tool;
    int framesASecond;
  };
  for (const Row& r : {Row{kTime, 5}, Row{kCountdown, 1}}) {
    // A new counter for each tool starts at 0, and the previous one has already detached itself at
    // the end of its pass.
    FrameCounter counter(desk.framebuffer());
    select(r.tool);
    EXPECT_EQ(counter.frames, 1) << "the first frame at once";
    desk.advance(1000);
    EXPECT_EQ(counter.frames, 1 + r.framesASecond) << "tool " << r.tool;
    leave();
    // Taken after leaving, so a full-screen write that gives the screen back is not mistaken for a
    // late frame.
    const int afterStop = counter.frames;
    desk.advance(3000);
    EXPECT_EQ(counter.frames, afterStop) << "no frame after the stop, tool " << r.tool;
    EXPECT_EQ(p.picture(), before) << "tool " << r.tool;
    EXPECT_TRUE(desk.ownedBox().empty());
    // Leaving puts the pointer at the middle of the screen: (640 - 1) / 2 = 319 and (480 - 1) / 2
    // = 239.
    EXPECT_EQ(desk.pointer(), (platform::Point{319, 239}));
  }
}

// When the timer cannot be set the tool still draws its first frame and beeps once, but the count
// stays at 305 because no tick arrives.
TEST_F(ClockFixture, WithoutATimerTheClockShowsOnceAndWarns) {
  desk.failWindowTimers(true);
  FrameCounter counter(desk.framebuffer());
  select(kCountdown);
  desk.advance(3000);
  EXPECT_EQ(counter.frames, 1);
  EXPECT_EQ(p.clock->CountdownSeconds, 305);
  EXPECT_EQ(desk.beeps(), (std::vector<unsigned>{1}));
  leave();
  EXPECT_EQ(p.picture(), before);
}

TEST_F(ClockFixture, TheFrameIsTheColourWithTheContrastTextInTheMiddle) {
  select(kCountdown);
  const ColorRef back = p.layer->ToolColor();
  const ColorRef ink = ContrastColor(back);
  platform::Rect box;
  bool inkSeen = false;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) {
      const ColorRef c = desk.pixel(x, y);
      // Whatever differs from the background belongs to the text, so the union of these pixels is
      // the text's box. Blended edge pixels would count too, which is why the ink colour is looked
      // for separately.
      if (c == back) continue;
      box = box.united({x, y, x + 1, y + 1});
      inkSeen = inkSeen || c == ink;
    }
  ASSERT_FALSE(box.empty()) << "the text is drawn";
  EXPECT_TRUE(inkSeen) << "in the contrast colour";
  EXPECT_LT(box.width(), 640);
  // The drawn shapes need not fill their text cell evenly, so the middle may be off by a tenth of
  // the box plus one pixel: a box 400 wide allows 41.
  EXPECT_NEAR((box.left + box.right) / 2, 320, box.width() / 10 + 1);
  EXPECT_NEAR((box.top + box.bottom) / 2, 240, box.height() / 10 + 1);
  p.input(ptrhooks::kKeyPageDown);
  EXPECT_NE(desk.pixel(0, 0), back) << "Page Down draws in the next colour";
  EXPECT_EQ(desk.pixel(0, 0), p.layer->ToolColor());
}

TEST_F(ClockFixture, TimeReadsTheWallClock) {
  // Frames drawn at one time of day, by the ticking clock and by a clock set
  // straight to the time it should show, must be the same picture.
  auto frameAt = [&](int h, int m, int s, int tickMs) {
    desk.setTimeOfDay(h, m, s);
    select(kTime);
    desk.advance(static_cast<std::uint32_t>(tickMs));
    auto picture = p.picture();
    leave();
    return picture;
  };
  EXPECT_EQ(frameAt(23, 59, 59, 1000), frameAt(0, 0, 0, 0)) << "23:59:59 ticks into 12:00:00";
  EXPECT_EQ(frameAt(13, 0, 0, 0), frameAt(1, 0, 0, 0));
  // Guards the two checks above: a clock that drew the same text at any time would pass them, but
  // not this one.
  EXPECT_NE(frameAt(1, 0, 0, 0), frameAt(1, 0, 1, 0));
}

// Without the fonts only the background and the clean return are checked, since the size of the
// text then depends on the fallback.
TEST_F(ClockFixture, WithoutFontsTheClockStillDrawsSmaller) {
  p.layer->CountdownFont.reset();
  p.layer->TimeFont.reset();
  select(kCountdown);
  EXPECT_EQ(desk.pixel(0, 0), p.layer->ToolColor());
  leave();
  EXPECT_EQ(p.picture(), before);
}

}  // namespace
}  // namespace orvanta::tools
