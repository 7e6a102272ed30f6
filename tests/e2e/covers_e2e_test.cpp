// The blank and shade tools of the real program over a test application on
// a private X server, with and without a compositing manager.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "program_env.h"

namespace {

using namespace program_env;
using namespace std::chrono_literals;

constexpr unsigned long kBlack = 0x000000, kBlue = 0x0000FF;

class Covers : public ToolScenario {
 protected:
  // Starts the program with "Short Right Click" bound to `tool` and calls it up.
  void start(int tool) {
    startWith(tool);
    desk->shortRightClick(300, 200);
  }
  // The tool puts the pointer at its start corner; a move made before that
  // would be overtaken by it.
  bool pointerAt(int x, int y) { return waitFor([&] { return desk->pointer() == std::make_pair(x, y); }); }
  void moveTo(int x, int y) {
    desk->user->moveTo(x, y);
    std::this_thread::sleep_for(50ms);
  }
  // Every pixel of the application's column x between y0 and y1 has `colour`.
  bool column(int x, int y0, int y1, unsigned long colour) {
    const auto px = desk->user->pixels(x, y0, 1, y1 - y0);
    return !px.empty() && std::all_of(px.begin(), px.end(), [&](unsigned long c) { return c == colour; });
  }

};

TEST_P(Covers, BlankLowerRollsUpAndDownAndGivesTheScreenBack) {
  start(10);
  ASSERT_TRUE(waitFor([&] { return column(200, 100, 350, kBlack) && at(600, 450) == kBlack; })) << "all covered";
  ASSERT_TRUE(pointerAt(0, 0));
  moveTo(200, 150);
  ASSERT_TRUE(waitFor([&] { return column(200, 100, 150, kGreen); })) << "rows 100..149 uncovered";
  EXPECT_TRUE(column(200, 150, 350, kBlack)) << "row 150 on stays covered";
  moveTo(200, 120);
  ASSERT_TRUE(waitFor([&] { return column(200, 120, 150, kBlack); })) << "moving back covers again";
  EXPECT_TRUE(column(200, 100, 120, kGreen));
  desk->user->key(XK_Next, true);  // Page Down: the next colour
  desk->user->key(XK_Next, false);
  ASSERT_TRUE(waitFor([&] { return at(200, 300) != kBlack && at(200, 300) != kGreen; })) << "recoloured";
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return column(200, 100, 350, kGreen) && column(450, 100, 350, kGreen); }))
      << "every pixel given back";
  EXPECT_TRUE(waitFor([&] { return desk->pointer() == std::make_pair(319, 239); }));
  child.stop();
}

TEST_P(Covers, ShadeRaiseShowsTheCheckerboardOverTheApplication) {
  start(28);
  ASSERT_TRUE(waitFor([&] { return at(201, 200) == kBlack; }));
  ASSERT_TRUE(pointerAt(0, 479));
  const auto row = desk->user->pixels(150, 200, 64, 1);
  for (int i = 0; i < 64; ++i)
    EXPECT_EQ(row[static_cast<std::size_t>(i)], (150 + i + 200) % 2 ? kBlack : kGreen) << "x " << 150 + i;
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return column(201, 100, 350, kGreen); }));
  child.stop();
}

TEST_P(Covers, BlankCircleAtTheRightEdgeMovesLeftWithThePointer) {
  start(69);
  ASSERT_TRUE(pointerAt(0, 0));
  moveTo(630, 200);
  const int side = (480 - 1) / 4;  // the circle's default size on 640 x 480
  ASSERT_TRUE(waitFor([&] { return desk->pointer().first == 639 - side; })) << "pushed back onto the screen";
  // In olive (Page Up from black) the cover and the desktop below tell apart.
  desk->user->key(XK_Prior, true);
  desk->user->key(XK_Prior, false);
  constexpr unsigned long kOlive = 0x808000;
  const int top = desk->pointer().second, cx = 639 - side / 2, cy = top + side / 2;
  ASSERT_TRUE(waitFor([&] { return at(639 - side, top) == kOlive; })) << "the box's corner stays covered";
  const unsigned long middle = at(cx, cy);
  EXPECT_NE(middle, kOlive) << "the middle of the circle shows the screen";
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return column(450, 100, 350, kGreen); }));
  EXPECT_EQ(at(cx, cy), middle) << "what the circle showed was the screen";
  child.stop();
}

// With a compositor a cover hides what the applications paint below it,
// and what they painted shows once it ends.
TEST(CoversComposited, AnApplicationRepaintingUnderABlindStaysHidden) {
  Desktop d(true);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(StartWithTrigger(d, program, child, 10));
  d.shortRightClick(300, 200);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(200, 200) == kBlack; }));
  d.app->setColor(kBlue);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(d.user->pixel(200, 200), kBlack) << "hidden while covered";
  d.hold(3, 80);
  EXPECT_TRUE(d.waitFor([&] { return d.user->pixel(200, 200) == kBlue; })) << "live afterwards";
  child.stop();
}

TEST(CoversComposited, AWindowMappedAfterTheStartIsCoveredToo) {
  Desktop d(true);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(StartWithTrigger(d, program, child, 10));
  xtest_env::TestApp late(d.server.name(), 150, 150, 100, 100, kBlue);
  ASSERT_TRUE(d.waitFor([&] {
    late.pump();
    return late.exposed();
  }));
  d.shortRightClick(300, 300);
  EXPECT_TRUE(d.waitFor([&] {
    late.pump();
    return d.user->pixel(200, 200) == kBlack && d.user->pixel(400, 200) == kBlack;
  })) << "the later window is covered with the rest";
  d.hold(3, 80);
  EXPECT_TRUE(d.waitFor([&] {
    late.pump();
    return d.user->pixel(200, 200) == kBlue;
  }));
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, Covers, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
