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
  const Window icon = WindowsNamed(d.user->dpy(), "Orvanta").front();
  // What a window manager sends when the window's close button is used.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = icon;
  e.xclient.message_type = XInternAtom(d.user->dpy(), "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d.user->dpy(), "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(d.user->dpy(), icon, False, NoEventMask, &e);
  XFlush(d.user->dpy());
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

}  // namespace
