// The zoom tools and the clocks of the real program over a test
// application on a private X server, with and without a compositing
// manager: what the screen shows while they run and after.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "program_env.h"

namespace {

using namespace program_env;
using namespace std::chrono_literals;

constexpr unsigned long kBlue = 0x0000FF, kNavy = 0x000080, kYellow = 0xFFFF00;

// The processor time a process has used so far, in clock ticks.
long CpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));  // after the command's name
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) stime = std::stol(f);
  }
  return utime + stime;
}

class ClockZoom : public ToolScenario {
 protected:
  // A key press and release. The hooks report a key at most every 400 ms
  // while Countdown runs, counted from when they handled the last one: each
  // key comes that long after the effect of the one before was seen, which
  // is after the hooks handled it, however late the program was.
  void key(KeySym k) {
    std::this_thread::sleep_for(450ms);
    desk->user->key(k, true);
    desk->user->key(k, false);
  }
  // Lets `time` pass with the application served: a check after it sees the
  // application as it has painted itself, as a user would.
  void pass(std::chrono::milliseconds time) {
    const auto until = std::chrono::steady_clock::now() + time;
    waitFor([&] { return std::chrono::steady_clock::now() >= until; });
  }
  // The columns between the first and the last of colour `ink` in the rows of the text.
  int inkWidth(unsigned long ink) {
    const std::vector<unsigned long> band = desk->user->pixels(0, 160, 640, 160);
    int first = 640, last = -1;
    for (std::size_t i = 0; i < band.size(); ++i)
      if (band[i] == ink) {
        first = std::min(first, static_cast<int>(i % 640));
        last = std::max(last, static_cast<int>(i % 640));
      }
    return last < first ? 0 : last - first;
  }
};

TEST_P(ClockZoom, TimeFillsTheScreenAndTicksOnlyInItsText) {
  startWith(8);
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(waitFor([&] { return at(60, 5) == kBlue && at(150, 150) == kBlue; })) << "the screen in blue";
  ASSERT_TRUE(waitFor([&] { return inkWidth(kYellow) > 100; })) << "a yellow time in the middle";
  // Over a second the text changes; the rows above and below it stay blue.
  auto band = [&] {
    std::vector<unsigned long> row;
    for (int x = 0; x < 640; x += 2) row.push_back(at(x, 240));
    return row;
  };
  const auto first = band();
  ASSERT_TRUE(waitFor([&] { return band() != first; })) << "the seconds tick";
  ASSERT_TRUE(waitFor([&] { return desk->programHoldsTheKeyboard(); })) << "the clock takes the keys";
  // (The program's icon may lie above a corner.)
  for (int y : {40, 100, 380, 440})
    for (int x = 0; x < 640; x += 16) ASSERT_EQ(at(x, y), kBlue) << "(" << x << ", " << y << ")";

  key(XK_Next);  // Page Down: the next colour
  ASSERT_TRUE(waitFor([&] { return at(60, 5) == kNavy; })) << "Page Down turns it navy";

  desk->hold(3, 80);  // a right press ends the tool
  ASSERT_TRUE(waitFor([&] { return at(150, 150) == kGreen && at(60, 5) != kNavy; })) << "the screen comes back";
  for (int x = kAppX; x < kAppX + kAppW; x += 9) ASSERT_EQ(at(x, 240), kGreen) << x;
  EXPECT_TRUE(waitFor([&] { return desk->pointer() == std::make_pair(319, 239); })) << "the pointer at the centre";
  // No timer is left behind: over two seconds the program takes (almost) no processor time.
  std::this_thread::sleep_for(300ms);
  const long before = CpuTicks(child.pid());
  std::this_thread::sleep_for(2s);
  EXPECT_LE(CpuTicks(child.pid()) - before, 3) << "ticks of processor time while idle";
  child.stop();
}

TEST_P(ClockZoom, CountdownTextFollowsItsKeysAndTicksBelowZero) {
  startWith(42);
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(waitFor([&] { return at(60, 5) == kBlue && inkWidth(kYellow) > 100; })) << "5:05 on blue";
  ASSERT_TRUE(waitFor([&] { return desk->programHoldsTheKeyboard(); })) << "the clock takes the keys";
  const int start = inkWidth(kYellow);
  key(XK_Up);
  ASSERT_TRUE(waitFor([&] { return inkWidth(kYellow) > start + 20; })) << "10:05 is wider than 5:05";
  const int tenMinutes = inkWidth(kYellow);
  ASSERT_GT(tenMinutes, start + 20);
  key(XK_Down);
  ASSERT_TRUE(waitFor([&] { return std::abs(inkWidth(kYellow) - start) <= 4; })) << "back to 5:05";
  // 0:00 is as wide as 5:05; once it ticks below zero a minus comes in front.
  key(XK_Down);
  ASSERT_TRUE(waitFor([&] { return inkWidth(kYellow) > start + 20 && inkWidth(kYellow) < tenMinutes; }))
      << "-0:01 and on";
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return at(150, 150) == kGreen && at(60, 5) != kBlue; }));
  child.stop();
}

TEST_P(ClockZoom, FactorZoomMagnifiesAroundTheClickAndGivesTheScreenBack) {
  startWith(46);
  desk->shortRightClick(300, 200);
  pass(200ms);
  EXPECT_EQ(at(150, 150), kGreen) << "nothing changes before the click";
  ASSERT_TRUE(waitFor([&] { return desk->programHoldsThePointer(); })) << "the zoom waits for its click";
  // Near the top-left corner: (0, 0, 320, 240) over the whole screen, so the
  // application's corner at (100, 100) shows at (200, 200).
  desk->user->moveTo(10, 10);
  desk->hold(1, 50);
  ASSERT_TRUE(waitFor([&] { return at(150, 150) != kGreen && at(250, 250) == kGreen; })) << "magnified at the corner";
  EXPECT_EQ(at(201, 300), kGreen);
  EXPECT_NE(at(198, 300), kGreen);
  // A click at the centre re-centres on the unmagnified screen: (160, 120) on.
  desk->user->moveTo(320, 240);
  desk->hold(1, 50);
  ASSERT_TRUE(waitFor([&] { return at(40, 40) == kGreen; })) << "re-centred";
  EXPECT_NE(at(600, 470), kGreen) << "the application's bottom edge at 350 shows at 460";
  EXPECT_EQ(at(600, 455), kGreen);
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return at(150, 150) == kGreen && at(40, 40) != kGreen; })) << "the screen comes back";
  child.stop();
}

TEST_P(ClockZoom, BoundZoomStretchesTheDraggedRectangle) {
  startWith(7);
  desk->shortRightClick(300, 200);
  const unsigned long desktop = at(50, 50);
  ASSERT_NE(desktop, kGreen);
  ASSERT_TRUE(waitFor([&] { return desk->programHoldsThePointer(); })) << "the zoom waits for its drag";
  auto drag = [&](int x0, int y0, int x1, int y1) {
    desk->user->moveTo(x0, y0);
    desk->user->button(1, true);
    for (int i = 1; i <= 8; ++i) {
      desk->user->moveTo(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8);
      std::this_thread::sleep_for(20ms);
    }
    std::this_thread::sleep_for(100ms);
    desk->user->button(1, false);
  };
  // A rectangle of 5 pixels or less gives the screen back and waits.
  drag(150, 150, 152, 300);
  pass(300ms);
  EXPECT_EQ(at(50, 50), desktop);
  for (int y = 150; y < 300; y += 10) EXPECT_EQ(at(151, y), kGreen) << "no outline left at y " << y;
  // 160 x 120 inside the application: green fills the screen.
  drag(150, 150, 309, 269);
  ASSERT_TRUE(waitFor([&] { return at(50, 50) == kGreen && at(600, 440) == kGreen; })) << "magnified";
  desk->hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return at(50, 50) == desktop; })) << "the screen comes back";
  for (int x = 150; x < 310; x += 8) EXPECT_EQ(at(x, 150), kGreen) << "no outline left at x " << x;
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, ClockZoom, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
