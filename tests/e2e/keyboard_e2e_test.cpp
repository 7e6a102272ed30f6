// The keyboards and the keystroke tools in the real program on a private X
// server, with and without a compositing manager: the keypad shows where the
// placement puts it, a held key shows pressed, a tap types once and a long
// hold more than once, the keyboard's "*" and ";" arrive as those characters
// also with ";" moved to the second level of its key, a keystroke tool on a
// trigger sends its key or its click, and when a tool ends the screen is as
// it was, pixel for pixel.
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <thread>
#include <vector>

#include "program_env.h"

namespace {

using namespace program_env;
using namespace std::chrono_literals;

constexpr int kWidth = 640, kHeight = 480;
// Catalogue positions of Keypad, Keyboard, Keystroke R.Arrow and Exit Toolbar.
constexpr int kKeypadPos = 50, kKeyboardPos = 51, kRightArrowPos = 52, kExitPos = 71;
// Where the windows go without a caret: centred across, 20 below the middle.
constexpr int kKeypadX = 269, kKeypadY = 259, kKeyboardX = 119, kKeyboardY = 259;

class Keyboards : public ::testing::TestWithParam<bool> {
 protected:
  // Starts the program with a settings file that puts Keypad, Keyboard,
  // Keystroke R.Arrow and Exit Toolbar alone on the toolbar, and `extra`.
  void start(const std::map<std::string, int>& extra = {}) {
    desk = std::make_unique<Desktop>(GetParam());
    ASSERT_TRUE(desk->ok);
    app = desk->app.get();
    user = desk->user.get();
    // The focus follows the pointer, as without a window manager: keys go
    // to the window under the pointer, which must never be ours.
    XSetInputFocus(user->dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(user->dpy(), False);
    std::map<std::string, int> keys;
    for (int pos = 1; pos <= 72; ++pos) keys["ToolBit [" + std::to_string(pos) + "]"] = 0;
    for (int pos : {kKeypadPos, kKeyboardPos, kRightArrowPos, kExitPos}) keys["ToolBit [" + std::to_string(pos) + "]"] = 1;
    for (const auto& [k, v] : extra) keys[k] = v;
    std::string lines;
    for (const auto& [k, v] : keys) lines += k + "=" + std::to_string(v) + "\n";
    program = std::make_unique<Program>(desk->server.name());
    program->writeSettings(lines);
    ASSERT_TRUE(program->start(child));
    ASSERT_TRUE(waitFor([&] { return desk->iconShown(); }));
    std::this_thread::sleep_for(300ms);  // the grab is armed at start-up
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return desk->waitFor(done, timeout);
  }
  void hold(unsigned button, int ms) { desk->hold(button, ms); }
  std::vector<unsigned long> screen() { return user->pixels(0, 0, kWidth, kHeight); }
  bool screenIs(const std::vector<unsigned long>& want) {
    return waitFor([&] { return screen() == want; }, 5s);
  }
  // A long right click calls up the toolbar; a left click on button `k`
  // (from 1) chooses its tool. The strip puts the button chosen last under
  // the pointer.
  void choose(int k, int last) {
    const int x = 320, y = 200;
    user->moveTo(x, y);
    std::this_thread::sleep_for(100ms);
    hold(3, 900);
    ASSERT_TRUE(waitFor([&] { return user->pixel(x + 30, y) != kGreen; })) << "the toolbar";
    user->moveTo(x + (k - last) * 24, y);
    std::this_thread::sleep_for(100ms);
    hold(1, 80);
  }
  std::size_t presses(KeySym sym) {
    app->pump();
    return app->count(KeyPress, static_cast<unsigned>(sym));
  }

  std::unique_ptr<Desktop> desk;
  xtest_env::TestApp* app = nullptr;
  xtest_env::User* user = nullptr;
  std::unique_ptr<Program> program;
  xtest_env::Child child;
};

TEST_P(Keyboards, KeypadShowsAHeldKeyTypesATapOnceAndAHoldRepeatedlyAndLeavesTheScreenAsItWas) {
  start();
  const auto before = screen();
  choose(1, 1);
  const int kx = kKeypadX + 8 + 2, ky = kKeypadY + 9 + 2;  // inside the "1" key's cap
  ASSERT_TRUE(waitFor([&] { return user->pixel(kKeypadX, kKeypadY) == 0x000000 && user->pixel(kx, ky) == 0xFFFFFF; }))
      << "the keypad at (269, 259)";

  user->moveTo(kx, ky);
  std::this_thread::sleep_for(100ms);
  user->button(1, true);
  EXPECT_TRUE(waitFor([&] { return user->pixel(kx, ky) == 0x000000; })) << "the held key shows inverted";
  EXPECT_TRUE(waitFor([&] { return presses(XK_1) == 1; }));
  std::this_thread::sleep_for(100ms);
  user->button(1, false);
  EXPECT_TRUE(waitFor([&] { return user->pixel(kx, ky) == 0xFFFFFF; })) << "released, it looks up again";
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(presses(XK_1), 1u) << "a tap types once";

  hold(1, 1800);
  EXPECT_TRUE(waitFor([&] { return presses(XK_1) >= 3; })) << "a long hold repeats";
  EXPECT_EQ(app->count(ButtonPress, 1), 0u) << "the clicks are the tool's";

  hold(3, 100);  // leaves the tool
  EXPECT_TRUE(screenIs(before)) << "the screen as it was, pixel for pixel";
  child.stop();
}

TEST_P(Keyboards, KeyboardTypesStarAndSemicolonAlsoWithSemicolonOnTheSecondLevel) {
  start();
  const auto before = screen();
  choose(2, 1);
  ASSERT_TRUE(waitFor([&] { return user->pixel(kKeyboardX, kKeyboardY) == 0x000000; }, 3s))
      << "the keyboard " << std::hex << user->pixel(kKeyboardX, kKeyboardY) << " " << user->pixel(kKeypadX, kKeypadY);
  auto tap = [&](int wx, int wy) {
    user->moveTo(kKeyboardX + wx + 12, kKeyboardY + wy + 12);
    std::this_thread::sleep_for(80ms);
    hold(1, 80);
    std::this_thread::sleep_for(150ms);
  };
  tap(307, 8);   // "*"
  tap(307, 68);  // ";"
  ASSERT_TRUE(waitFor([&] { return app->typed() == "*;"; })) << app->typed();

  // ";" moved to the second level of its key, as on many European layouts.
  const int semicolon = XKeysymToKeycode(user->dpy(), XK_semicolon);
  KeySym syms[2] = {XK_comma, XK_semicolon};
  XChangeKeyboardMapping(user->dpy(), semicolon, 2, syms, 1);
  XSync(user->dpy(), False);
  std::this_thread::sleep_for(300ms);
  tap(307, 68);  // ";"
  tap(307, 8);   // "*"
  // Read with the new map, the first ";" now reads ","; the new ones must be right.
  EXPECT_TRUE(waitFor([&] { return app->typed().size() == 4 && app->typed().substr(2) == ";*"; })) << app->typed();

  hold(3, 100);
  EXPECT_TRUE(screenIs(before));
  child.stop();
}

TEST_P(Keyboards, KeystrokeRightArrowOnAShortRightClickSendsRight) {
  start({{"Trigger [151]", 91}});
  const auto before = screen();
  user->moveTo(400, 300);
  std::this_thread::sleep_for(100ms);
  hold(3, 80);
  ASSERT_TRUE(waitFor([&] { return presses(XK_Right) == 1; }));
  EXPECT_TRUE(waitFor([&] { return app->count(KeyRelease, XK_Right) == 1; }));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(presses(XK_Right), 1u);
  EXPECT_EQ(app->count(ButtonPress, 3), 0u) << "the trigger's own click is swallowed";
  EXPECT_TRUE(screenIs(before));
  child.stop();
}

// Keystroke 1 set to Click RB, chosen from the toolbar: the application
// under the pointer gets one right click (its short click, unbound, passes
// the hooks once).
TEST_P(Keyboards, ClickRbFromTheToolbarGivesTheApplicationOneRightClick) {
  start({{"ToolBit [55]", 1}, {"Height  [79]", 83}});
  const auto before = screen();
  choose(4, 1);
  ASSERT_TRUE(waitFor([&] { return app->count(ButtonRelease, 3) == 1; }));
  std::this_thread::sleep_for(1000ms);
  app->pump();
  EXPECT_EQ(app->count(ButtonPress, 3), 1u) << "one right click, not a loop";
  for (const auto& e : app->events()) EXPECT_NE(e.type, KeyPress);
  EXPECT_TRUE(screenIs(before));
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, Keyboards, ::testing::Values(false, true),
                         [](const auto& info) { return std::string(info.param ? "Compositor" : "NoCompositor"); });

}  // namespace
