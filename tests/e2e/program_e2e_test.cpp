// The toolbox program on a private X server: it starts as an icon, stays
// the only instance, saves its settings when it ends, and carries one
// gesture from the trigger to a stroke over an application, with and
// without a compositing manager.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <sys/stat.h>

#include <csignal>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "program_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xtest_env::WaitFor;

using namespace program_env;

TEST(ProgramOnX, StartsAsAnIconStaysAloneAndSavesWhenItEnds) {
  Desktop d(false);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child first;
  ASSERT_TRUE(program.start(first));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); })) << "the program shows its icon";

  // A second start shows its message and ends; the first runs on. The box's
  // text is read from the copy of it on standard error.
  xtest_env::Child second;
  ASSERT_TRUE(program.start(second, program.dir / "second.err"));
  ASSERT_TRUE(d.waitFor([&] { return WindowsNamed(d.user->dpy(), "Orvanta").size() >= 2; }))
      << "the second start's message box";
  EXPECT_TRUE(d.waitFor([&] { return e2e::ReadFile(program.dir / "second.err") == "Orvanta: The program is already active.\n"; }))
      << e2e::ReadFile(program.dir / "second.err");
  ASSERT_TRUE(AnswerTheBoxUntilItEnds(*d.user, second, [&] { d.app->pump(); }))
      << "the second start ends after its message";
  EXPECT_TRUE(first.running());

  // The end of the session: the settings are written, every key.
  first.stop();  // SIGTERM
  EXPECT_EQ(e2e::KeysIn(program.settingsFile()), e2e::kCompleteSettingsKeys);
  const auto keys = e2e::SettingsKeys(program.settingsFile());
  EXPECT_EQ(keys.at("Trigger [152]"), "43");
  EXPECT_EQ(keys.at("ToolsOK "), "1");
  EXPECT_EQ(keys.at("Dir     "), "SLIDES") << "the name the settings give when the file has none";
}

// A FIFO named like a slide, listed in the slide list, is no slide: the
// program starts as it always does instead of waiting for a writer.
TEST(ProgramOnX, AFifoNamedLikeASlideDoesNotHoldUpTheStart) {
  Desktop d(false);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name(), Program::Portable);  // the slides lie beside the program
  fs::create_directory(program.dir / "Slides");
  ASSERT_EQ(::mkfifo((program.dir / "Slides/a.bmp").c_str(), 0600), 0);
  {
    std::string list(2 * 95, '\0');
    list.replace(0, 8, "NumSlids");
    list[9] = 1;      // one slide in the show
    list[95] = 'a';   // its name
    std::ofstream(program.dir / "Slides/Slideshw.ini", std::ios::binary) << list;
  }
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  EXPECT_TRUE(d.waitFor([&] { return d.iconShown(); })) << "the program shows its icon";
  child.stop();
  EXPECT_EQ(e2e::KeysIn(program.settingsFile()), e2e::kCompleteSettingsKeys) << "and ends as it should";
}

// On a screen it cannot draw on, the program says why in a box and ends
// once the box is answered.
TEST(ProgramOnX, ASixteenBitScreenIsRefusedInABox) {
  xtest_env::XServer server({"-screen", "0", "640x480x16"});
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  Program program(server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(WaitFor([&] { return !WindowsNamed(user.dpy(), "Orvanta").empty(); }, [] {}, 20s)) << "the box";
  EXPECT_TRUE(AnswerTheBoxUntilItEnds(user, child, [] {})) << "the program ends once its box is answered";
  EXPECT_FALSE(fs::exists(program.settingsFile())) << "it never started, so it saves nothing";
}

TEST(ProgramOnX, ClosingTheIconsWindowSavesAndEnds) {
  Desktop d(false);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); }));
  d.closeTheIcon();
  ASSERT_TRUE(d.waitFor([&] { return !child.running(); }));
  EXPECT_EQ(e2e::KeysIn(program.settingsFile()), e2e::kCompleteSettingsKeys);
}

// The X server lifts every grab of a client that dies: a killed program
// leaves the right button to the applications.
TEST(ProgramOnX, AKilledProgramLeavesNoGrabBehind) {
  Desktop d(false);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); }));
  ::kill(child.pid(), SIGKILL);
  ASSERT_TRUE(d.waitFor([&] { return !child.running(); }));
  d.user->moveTo(300, 200);
  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.app->count(ButtonRelease, 3) == 1; }));
  EXPECT_EQ(d.app->count(ButtonPress, 3), 1u);
}

class Road : public ::testing::TestWithParam<Presentation> {};

// With the default settings: a long right click calls up the toolbar with
// the pen, its first button, under the pointer.
TEST_P(Road, OneGestureFromTriggerToStroke) {
  Desktop d(GetParam().compositor, GetParam().kind);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); }));
  const int px = 250, py = 200;  // the strip comes at (px - 12, py - 12)
  d.user->moveTo(px, py);
  std::this_thread::sleep_for(300ms);  // the program's grab is armed at start-up

  d.hold(3, 1200);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(px + 30, py) != kGreen; })) << "the toolbar shows at the pointer";

  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.pointer().first == px + 24; })) << "a right press walks to the next button";

  d.user->moveTo(px, py);
  d.hold(1, 100);
  ASSERT_TRUE(d.waitFor([&] {
    for (int x = px - 11; x < px - 12 + 9 * 24 && x < kAppX + kAppW; x += 7)
      if (d.user->pixel(x, py) != kGreen) return false;
    return true;
  })) << "choosing the pen puts the application's pixels back";

  const int y = 150;
  d.user->moveTo(150, y);
  d.user->button(1, true);
  std::this_thread::sleep_for(100ms);
  for (int x = 160; x <= 350; x += 10) {
    d.user->moveTo(x, y);
    std::this_thread::sleep_for(15ms);
  }
  std::this_thread::sleep_for(100ms);
  d.user->button(1, false);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(250, y) == 0xFF0000; })) << "a red stroke";
  int rows = 0;
  for (int dy = -8; dy <= 8; ++dy) rows += d.user->pixel(250, y + dy) == 0xFF0000;
  EXPECT_EQ(rows, 6) << "six pixels wide";

  // The arrow up key widens the pen by one pixel; the file keeps it.
  d.user->key(XK_Up, true);
  d.user->key(XK_Up, false);
  std::this_thread::sleep_for(300ms);

  d.hold(3, 100);  // back to Idle
  std::this_thread::sleep_for(300ms);
  d.user->moveTo(320, 280);
  d.hold(3, 100);  // a short right click, "Short Right Click" unbound: the application's
  ASSERT_TRUE(d.waitFor([&] { return d.app->count(ButtonRelease, 3) == 1; }));
  EXPECT_EQ(d.app->count(ButtonPress, 3), 1u);
  EXPECT_EQ(d.app->count(ButtonPress, 1), 0u) << "the pen's clicks never reached the application";

  // The program re-arms its grab just after the application has the click;
  // a press within that moment would be the application's. No hand is that fast.
  std::this_thread::sleep_for(300ms);
  d.hold(3, 1200);  // classified again: the toolbar comes back
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(330, 280) != kGreen; }));
  child.stop();
  const auto keys = e2e::SettingsKeys(program.settingsFile());
  EXPECT_EQ(keys.at("PenWidth[2]"), "7") << "the pen, made wider, is saved so";
  EXPECT_EQ(keys.at("PenWidth[4]"), "12") << "the highlighter is not";
}

INSTANTIATE_TEST_SUITE_P(Presentations, Road, ::testing::ValuesIn(kPresentations), PresentationName);

// ---- shapes, stamps and symbols --------------------------------------------------

constexpr unsigned long kRed = 0xFF0000;
constexpr unsigned long kPale = 0x80C0FF;  // the application's colour: yellow AND it is 0x80C000

// Catalogue positions (toolbar order) of the tools these scenarios choose.
constexpr int kBoxDragPosition = 6, kBoxSolidPosition = 35, kBoxHilitePosition = 36, kClearScreenPosition = 70;

// A toolbar of just these positions, in catalogue order, from a settings file.
void WriteToolbar(const fs::path& dir, std::initializer_list<int> positions) {
  std::ofstream ini(dir / "Orvantix.ini");
  ini << "[Orvantix]\n";
  for (int p = 1; p <= 72; ++p)
    ini << "ToolBit [" << p << "]=" << (std::find(positions.begin(), positions.end(), p) != positions.end()) << "\n";
}

class Shapes : public ::testing::TestWithParam<Presentation> {
 protected:
  // The screen around (x, y) as characters, for a failure's message.
  static std::string Around(Desktop& d, unsigned long page) {
    std::string out = "\npointer at " + std::to_string(d.pointer().first) + ", " + std::to_string(d.pointer().second) +
                      ", the application had " + std::to_string(d.app->count(ButtonPress, 1)) + " left presses, button face " +
                      std::to_string(d.user->pixel(274, 190)) + " " + std::to_string(d.user->pixel(367, 229)) + "\n";
    for (int yy = 100; yy < 360; yy += 5) {
      for (int xx = 100; xx < 500; xx += 5) {
        const unsigned long v = d.user->pixel(xx, yy);
        out += v == page ? '.' : v == kRed ? 'r' : '?';
      }
      out += '\n';
    }
    return out;
  }
  // From Idle: a long right click at (x, y), and a left click on the k-th
  // button (from 1). The strip comes with the button used last under the
  // pointer, and the pointer on that button's middle. The choice is made at
  // the release, and the strip goes.
  void choose(Desktop& d, int k, int x = 250, int y = 200) {
    std::this_thread::sleep_for(300ms);  // the grab is armed again after the last tool
    d.user->moveTo(x, y);
    d.hold(3, 1200);
    ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(x + 2, y - 12) != d.user->pixel(x + 2, y - 14); }))
        << "the toolbar shows at the pointer";
    const auto [bx, by] = d.pointer();
    const int tx = bx + (k - last_) * 24;
    const unsigned long face = d.user->pixel(tx, by - 10), pressed = face ^ 0xFFFFFF;
    d.user->moveTo(tx, by);
    std::this_thread::sleep_for(100ms);
    d.hold(1, 100);
    ASSERT_TRUE(d.waitFor([&] {
      const unsigned long v = d.user->pixel(tx, by - 10);
      return v != face && v != pressed;
    })) << "the strip goes when button " << k << " is chosen";
    last_ = k;
  }
  int last_ = 1;
  // A left click, then the 200 ms flash and a moment more.
  void drop(Desktop& d) {
    d.hold(1, 50);
    std::this_thread::sleep_for(400ms);
  }
};

TEST_P(Shapes, BoxDragSolidAndHiliteThenClearScreen) {
  Desktop d(GetParam().compositor, GetParam().kind);
  ASSERT_TRUE(d.ok);
  d.app->setColor(kPale);
  Program program(d.server.name());
  WriteToolbar(program.dir.path(), {kBoxDragPosition, kBoxSolidPosition, kBoxHilitePosition, kClearScreenPosition});
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); }));
  std::this_thread::sleep_for(300ms);
  const unsigned long inverted = kPale ^ 0xFFFFFF;

  // Box [Drag]: the inverted outline while dragging, the red one after.
  choose(d, 1);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(250, 188) == kPale; })) << "the toolbar has gone";
  d.user->moveTo(150, 150);
  d.user->button(1, true);
  std::this_thread::sleep_for(100ms);
  for (int i = 1; i <= 10; ++i) {
    d.user->moveTo(150 + 15 * i, 150 + 10 * i);
    std::this_thread::sleep_for(15ms);
  }
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(200, 150) == inverted && d.user->pixel(299, 200) == inverted; }))
      << "the inverted outline to the pointer";
  EXPECT_EQ(d.user->pixel(200, 200), kPale) << "the outline's inside";
  d.user->button(1, false);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(200, 150) == kRed; })) << "the final outline in red";
  for (int x = 150; x <= 300; x += 5) {
    EXPECT_NE(d.user->pixel(x, 150), inverted) << x;
    EXPECT_NE(d.user->pixel(x, 249), inverted) << x;
  }
  for (int y = 150; y <= 250; y += 5) EXPECT_NE(d.user->pixel(150, y), inverted) << y;
  d.hold(3, 100);  // back to Idle

  // Box [Solid]: floats at the pointer; a click leaves a copy that stays.
  choose(d, 2);
  d.user->moveTo(150, 280);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(170, 290) == kRed; })) << "the floating box" << Around(d, kPale);
  drop(d);
  d.user->moveTo(300, 280);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(320, 290) == kRed; })) << "the box moved on";
  EXPECT_EQ(d.user->pixel(170, 290), kRed) << "the copy stays";
  EXPECT_EQ(d.user->pixel(260, 290), kPale) << "no trail between them";
  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(320, 290) == kPale; })) << "leaving removes the floating box";
  EXPECT_EQ(d.user->pixel(170, 290), kRed) << "and keeps the copy";

  // Box [Hilite]: the screen AND yellow.
  choose(d, 3);
  d.user->moveTo(350, 150);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(370, 160) == 0x80C000; })) << "the floating highlight" << Around(d, kPale);
  drop(d);
  d.user->moveTo(350, 200);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(370, 210) == 0x80C000; }));
  EXPECT_EQ(d.user->pixel(370, 160), 0x80C000u) << "the highlighted copy stays";
  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(370, 210) == kPale; }));

  // Clear Screen: only the application's pixels are left.
  choose(d, 4);
  ASSERT_TRUE(d.waitFor([&] {
    return d.user->pixel(200, 150) == kPale && d.user->pixel(170, 290) == kPale && d.user->pixel(370, 160) == kPale;
  })) << "every drawing is gone";
  child.stop();
}

TEST_P(Shapes, BarAndArrowFromTheDefaultToolbar) {
  Desktop d(GetParam().compositor, GetParam().kind);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  xtest_env::Child child;
  ASSERT_TRUE(program.start(child));
  ASSERT_TRUE(d.waitFor([&] { return d.iconShown(); }));
  std::this_thread::sleep_for(300ms);

  // Bar [Hor], the third button: the full width at the pointer's height.
  choose(d, 3);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(kAppX + 5, 202) == kRed; })) << "the floating bar";
  EXPECT_EQ(d.user->pixel(kAppX + kAppW - 5, 202), kRed);
  drop(d);
  d.user->moveTo(300, 300);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(kAppX + 5, 302) == kRed; })) << "the bar moved down";
  EXPECT_EQ(d.user->pixel(kAppX + 5, 202), kRed) << "the copy stays";
  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(kAppX + 5, 302) == kGreen; })) << "leaving removes the bar";
  EXPECT_EQ(d.user->pixel(kAppX + 5, 202), kRed);
  EXPECT_EQ(d.pointer(), (std::pair<int, int>{319, 239})) << "the pointer at the screen's centre";

  // Arrow [Right], the fifth button: 6-pixel units, the shaft 7..19 pixels down.
  choose(d, 5, 319, 239);
  d.user->moveTo(200, 150);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(210, 163) == kRed; })) << "the floating arrow" << Around(d, kGreen);
  drop(d);
  d.user->moveTo(300, 150);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(310, 163) == kRed; }));
  EXPECT_EQ(d.user->pixel(210, 163), kRed) << "the arrow's copy stays";
  d.hold(3, 100);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(310, 163) == kGreen; }));
  EXPECT_EQ(d.pointer(), (std::pair<int, int>{300, 150})) << "the pointer on the arrow's top-left";
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, Shapes, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
