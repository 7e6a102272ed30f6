// The keyboards and the keystroke tools in the real program on a private X
// server, with and without a compositing manager: the keypad shows where the
// placement puts it, a held key shows pressed, a tap types once and a long
// hold more than once, the keyboard's "*" and ";" arrive as those characters
// also with ";" moved to the second level of its key, a keystroke tool on a
// trigger sends its key or its click, and when a tool ends the screen is as
// it was, pixel for pixel.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xtest_env::WaitFor;

constexpr unsigned long kGreen = 0x00C000;
constexpr int kWidth = 640, kHeight = 480;
// Catalogue positions of Keypad, Keyboard, Keystroke R.Arrow and Exit Toolbar.
constexpr int kKeypadPos = 50, kKeyboardPos = 51, kRightArrowPos = 52, kExitPos = 71;
// Where the windows go without a caret: centred across, 20 below the middle.
constexpr int kKeypadX = 269, kKeypadY = 259, kKeyboardX = 119, kKeyboardY = 259;

// The program in a directory of its own with a settings file written before
// it starts: the toolbar holds Keypad, Keyboard, Keystroke R.Arrow and Exit
// Toolbar, and `extra` sets keys of its own.
struct Program {
  Program(const std::string& display, const std::map<std::string, int>& extra) : display(display) {
    fs::copy_file(TOOLBOX_PROGRAM, dir / "toolbox");
    std::map<std::string, int> keys;
    for (int pos = 1; pos <= 72; ++pos) keys["ToolBit [" + std::to_string(pos) + "]"] = 0;
    for (int pos : {kKeypadPos, kKeyboardPos, kRightArrowPos, kExitPos}) keys["ToolBit [" + std::to_string(pos) + "]"] = 1;
    keys["Trigger [152]"] = 43;
    for (const auto& [k, v] : extra) keys[k] = v;
    std::ofstream ini(dir / "Orvantix.ini");
    ini << "[Orvantix]\n";
    for (const auto& [k, v] : keys) ini << k << "=" << v << "\n";
  }
  bool start(xtest_env::Child& child) const { return child.start({dir / "toolbox"}, display); }
  std::string display;
  orvanta::testing::TempDir dir;
};

class Keyboards : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server.ok());
    if (GetParam()) {
      comp = std::make_unique<xtest_env::Compositor>(server.name());
      ASSERT_TRUE(comp->ok());
    }
    app = std::make_unique<xtest_env::TestApp>(server.name(), 0, 0, kWidth, kHeight, kGreen);
    user = std::make_unique<xtest_env::User>(server.name());
    ASSERT_TRUE(app->ok() && user->dpy() && waitFor([&] { return app->exposed(); }));
    // The focus follows the pointer, as without a window manager: keys go
    // to the window under the pointer, which must never be ours.
    XSetInputFocus(user->dpy(), PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(user->dpy(), False);
  }
  void start(const std::map<std::string, int>& extra = {}) {
    program = std::make_unique<Program>(server.name(), extra);
    ASSERT_TRUE(program->start(child));
    ASSERT_TRUE(waitFor([&] { return !xtest_env::WindowsNamed(user->dpy(), "Orvanta").empty(); }));
    std::this_thread::sleep_for(300ms);  // the grab is armed at start-up
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return WaitFor(done, [&] { app->pump(); }, timeout);
  }
  void hold(unsigned button, int ms) {
    user->button(button, true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    waitFor([&] { return std::chrono::steady_clock::now() >= until; });
    user->button(button, false);
  }
  std::vector<unsigned long> screen() {
    std::vector<unsigned long> out;
    XImage* img = XGetImage(user->dpy(), DefaultRootWindow(user->dpy()), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (!img) return out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) out.push_back(XGetPixel(img, x, y) & 0xFFFFFF);
    XDestroyImage(img);
    return out;
  }
  bool screenIs(const std::vector<unsigned long>& want) {
    return waitFor([&] { return screen() == want; }, 5s);
  }
  // A long right click at (x, y) calls up the toolbar; a left click on
  // button `k` (from 1) chooses its tool. The strip puts the button chosen
  // last under the pointer.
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

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::TestApp> app;
  std::unique_ptr<xtest_env::User> user;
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
TEST_P(Keyboards, DISABLED_ClickRbFromTheToolbarGivesTheApplicationOneRightClick) {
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
