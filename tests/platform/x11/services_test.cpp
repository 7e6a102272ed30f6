// The services around the screen and input on a real X server: the
// platform check, the desktop-wide arrow, the active window with its frame,
// and the main loop on Qt's event loop.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include "platform/mm/timers.h"
#include "platform/user/cursor.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "platform/x11/check.h"
#include "session.h"

#include <thread>

#include <X11/Xatom.h>
#include <X11/extensions/Xfixes.h>

namespace x11_tests {
namespace {

using namespace platform;
using namespace platform::user;

// ---- the platform check ----

struct CheckCase {
  const char* name;
  std::vector<std::string> serverArgs;
  const char* names;  // what the text must name; empty: nothing is missing
};
void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.name; }

class PlatformCheck : public ::testing::TestWithParam<CheckCase> {};

TEST_P(PlatformCheck, NamesWhatTheServerLacks) {
  xtest_env::XServer server(GetParam().serverArgs);
  ASSERT_TRUE(server.ok());
  const std::string text = x11::CheckPlatform(server.name());
  if (*GetParam().names == '\0') {
    EXPECT_EQ(text, "");
  } else {
    EXPECT_NE(text.find(GetParam().names), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Servers, PlatformCheck,
    // Xvfb cannot be started without XInput or XFixes; XTest stands for the missing extensions.
    ::testing::Values(CheckCase{"Complete", {}, ""}, CheckCase{"NoXTest", {"-extension", "XTEST"}, "XTest"},
                      // The later -screen option is the one Xvfb keeps.
                      CheckCase{"SixteenBitScreen", {"-screen", "0", "640x480x16"}, "not a 24-bit true-colour screen"}),
    [](const auto& info) { return std::string(info.param.name); });

// The servers this machine can start all offer XInput 2.2 and XFixes; what
// the presenter reads when one is missing is checked on its own.
TEST(PlatformCheckText, NamesEveryMissingPiece) {
  struct Row {
    x11::ExtensionSupport support;
    std::string text;
  };
  const Row rows[] = {
      {{true, true, true, true}, ""},
      {{true, false, true, true}, "The X server lacks what the program needs to follow and replay the mouse and keyboard (XInput 2.2)."},
      {{true, true, false, true}, "The X server lacks what the program needs to follow and replay the mouse and keyboard (XFixes)."},
      {{false, false, false, true}, "The X server lacks what the program needs to follow and replay the mouse and keyboard (XTest, XInput 2.2, XFixes)."},
      {{true, true, true, false}, x11::kRightButtonHeld},
      {{true, false, true, false},
       std::string("The X server lacks what the program needs to follow and replay the mouse and keyboard (XInput 2.2).\n") + x11::kRightButtonHeld},
      {{true, true, true, true, false},
       "The screen is not a 24-bit true-colour screen; set the display to 24-bit colour."},
  };
  for (const Row& r : rows) EXPECT_EQ(x11::DescribeMissing(r.support), r.text);
}

// A screen of another kind gives the back-end no surface to draw on: it is
// not ok, and says why, instead of reading past its images.
TEST(PlatformCheckScreen, ASixteenBitScreenIsRefusedWithItsReason) {
  xtest_env::XServer server({"-screen", "0", "640x480x16"});
  ASSERT_TRUE(server.ok());
  x11::X11Desktop desk(server.name());
  EXPECT_FALSE(desk.ok());
  EXPECT_EQ(desk.screen(), nullptr);
  EXPECT_NE(desk.failure().find("24-bit true-colour"), std::string::npos) << desk.failure();
}

TEST(PlatformCheckGrab, ReportsARightButtonGrabOfAnotherClient) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User other(server.name());
  XGrabButton(other.dpy(), Button3, AnyModifier, DefaultRootWindow(other.dpy()), False, ButtonPressMask,
              GrabModeAsync, GrabModeAsync, None, None);
  XSync(other.dpy(), False);
  const std::string text = x11::CheckPlatform(server.name());
  EXPECT_NE(text.find("right mouse button"), std::string::npos) << text;
  XUngrabButton(other.dpy(), Button3, AnyModifier, DefaultRootWindow(other.dpy()));
  XSync(other.dpy(), False);
  EXPECT_EQ(x11::CheckPlatform(server.name()), "");
}

TEST(PlatformCheckGrab, OurOwnIdleGrabIsNoFault) {
  Session s;
  ASSERT_TRUE(s.ok());
  ASSERT_TRUE(s.waitForInterest(HookInterest::RightButton));
  EXPECT_EQ(s.desk->platformCheck(), "");
}

// ---- the desktop-wide arrow ----

// The cursor the server shows now, as width, height and pixels.
std::vector<unsigned long> ShownCursor(Display* dpy) {
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return {};
  std::vector<unsigned long> out{image->width, image->height};
  for (int i = 0; i < image->width * image->height; ++i) out.push_back(image->pixels[i] & 0xFFFFFFFFul);
  XFree(image);
  return out;
}

// The application's window shows the standard arrow, named as cursor themes
// name it, and the pointer lies over it: the picture shown then.
std::vector<unsigned long> ArrowOverTheApp(Session& s, ::Cursor& arrow) {
  Display* app = s.user->dpy();
  arrow = XCreateFontCursor(app, 68 /* XC_left_ptr */);
  XFixesSetCursorName(app, arrow, "left_ptr");
  XDefineCursor(app, s.app->window(), arrow);
  XSync(app, False);
  s.user->moveTo(200, 200);
  std::vector<unsigned long> shown;
  s.waitFor([&] {
    shown = ShownCursor(app);
    return shown.size() > 2;
  });
  return shown;
}

// Whether a client of ours holds the pointer: a grab of the user's own is then refused.
bool PointerHeld(Display* dpy) {
  const int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None,
                             None, CurrentTime);
  if (r == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);
  return r == AlreadyGrabbed;
}

TEST(Arrow, IsReplacedForOtherProgramsAndRestored) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* app = s.user->dpy();
  ::Cursor arrow = 0;
  const std::vector<unsigned long> before = ArrowOverTheApp(s, arrow);
  ASSERT_GT(before.size(), 2u);
  const user::Cursor custom = ParseCursor("hotspot 1 1\n####\n#o~#\n#~o#\n####\n");
  ASSERT_TRUE(custom);
  ReplaceStandardArrow(custom);
  std::vector<unsigned long> during;
  EXPECT_TRUE(s.waitFor([&] {
    during = ShownCursor(app);
    return during.size() > 2 && during[0] == 4 && during[1] == 4;
  })) << "the application's arrow took the replacement's picture";
  EXPECT_EQ(during[2], 0xFF000000ul);
  EXPECT_EQ(during[2 + 5], 0xFFFFFFFFul);
  EXPECT_EQ(during[2 + 6], 0xFFFFFFFFul) << "an inverting cell inside the outline shows white";
  // A second replacement replaces the first, and the restore undoes both.
  ReplaceStandardArrow(ParseCursor("hotspot 0 0\n##\n##\n"));
  EXPECT_TRUE(s.waitFor([&] { return ShownCursor(app)[0] == 2; }));
  RestoreStandardArrow();
  EXPECT_TRUE(s.waitFor([&] { return ShownCursor(app) == before; }));
  XFreeCursor(app, arrow);
}

// While the program holds the pointer with no shape of its own, the pointer
// is the desktop's arrow wherever it is, also over the bare root (whose own
// pointer is the server's X), and a replacement of the arrow reaches it.
TEST(Arrow, UnderTheProgramsGrabIsTheDesktopsAndTakesTheReplacement) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* app = s.user->dpy();
  ::Cursor arrow = 0;
  const std::vector<unsigned long> before = ArrowOverTheApp(s, arrow);
  ASSERT_GT(before.size(), 2u);
  s.user->moveTo(30, 30);  // over the root
  ASSERT_TRUE(s.waitFor([&] { return ShownCursor(app) != before; })) << "the root's own pointer differs";
  for (const user::Cursor& shape : {user::Cursor{}, StandardArrow()}) {
    SetCursor(shape);
    ASSERT_TRUE(s.waitForInterest(HookInterest::Pointer));
    EXPECT_TRUE(s.waitFor([&] { return ShownCursor(app) == before; })) << "the desktop's arrow, not the root's";
    ASSERT_TRUE(s.waitForInterest(kNoInterest));
  }
  ASSERT_TRUE(s.waitForInterest(HookInterest::Pointer));
  ReplaceStandardArrow(ParseCursor("hotspot 1 1\n####\n#oo#\n#oo#\n####\n"));
  EXPECT_TRUE(s.waitFor([&] {
    const auto now = ShownCursor(app);
    return now.size() > 2 && now[0] == 4 && now[1] == 4;
  })) << "the grab shows the replacement";
  RestoreStandardArrow();
  EXPECT_TRUE(s.waitFor([&] { return ShownCursor(app) == before; })) << "and the arrow again after the restore";
  ASSERT_TRUE(s.waitForInterest(kNoInterest));
  SetCursor(nullptr);  // the shape is the process's: the next test starts without one
  XFreeCursor(app, arrow);
}

// A shape set just before a tool grabs the pointer is made on the program's
// connection and named by the grab on the input thread's: the grab holds
// the pointer and shows the shape, every time.
TEST(GrabCursor, AShapeMadeJustBeforeTheGrabShowsUnderIt) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* app = s.user->dpy();
  for (int size = 2; size <= 17; ++size) {
    std::string text = "hotspot 0 0\n";
    for (int row = 0; row < size; ++row) text += std::string(static_cast<std::size_t>(size), '#') + "\n";
    SetCursor(ParseCursor(text));  // a new picture: a cursor made now
    SetHookInterest(HookInterest::Pointer);
    ASSERT_TRUE(s.waitFor([&] { return s.desk->appliedInterest() == HookInterest::Pointer; })) << size;
    EXPECT_TRUE(PointerHeld(app)) << "a grab of " << size << " x " << size << " holds the pointer";
    EXPECT_TRUE(s.waitFor([&] {
      const auto now = ShownCursor(app);
      return now.size() > 2 && now[0] == static_cast<unsigned long>(size) && now[1] == static_cast<unsigned long>(size);
    })) << size;
    ASSERT_TRUE(s.waitForInterest(kNoInterest));
  }
  SetCursor(nullptr);
}

// ---- the active window and its frame ----

TEST(ActiveWindow, IsTheWindowManagersChoiceWithItsFrame) {
  Session s;
  ASSERT_TRUE(s.ok());
  Display* wm = s.user->dpy();
  const Window root = DefaultRootWindow(wm);
  const Atom active = XInternAtom(wm, "_NET_ACTIVE_WINDOW", False);
  EXPECT_EQ(GetActiveWindow(), 0u) << "no window manager, no active window";
  // A frame as a window manager makes it, with the client inside.
  const Window frame = XCreateSimpleWindow(wm, root, 40, 30, 200, 150, 0, 0, 0);
  const Window client = XCreateSimpleWindow(wm, frame, 5, 20, 190, 125, 0, 0, 0);
  XMapWindow(wm, client);
  XMapWindow(wm, frame);
  XChangeProperty(wm, root, active, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&client), 1);
  XSync(wm, False);
  const Hwnd h = GetActiveWindow();
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GetActiveWindow(), h) << "the same window keeps its handle";
  Rect r;
  ASSERT_TRUE(GetWindowFrame(h, r));
  EXPECT_EQ(r, (Rect{40, 30, 240, 180}));
  Point caret;
  EXPECT_FALSE(GetCaretScreenPos(caret)) << "X11 has no caret";
  XDestroyWindow(wm, frame);
  XSync(wm, False);
}

// ---- the main loop ----

void PostFromTimer(unsigned, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  PostMessage(static_cast<Hwnd>(user), WM_USER + 1, 0, 0);
}

TEST(MainLoop, QtLoopServesPostsWindowTimersAndMultimediaTimers) {
  Session s;
  ASSERT_TRUE(s.ok());
  int argc = 1;
  char name[] = "x11_tests";
  char* argv[] = {name, nullptr};
  QCoreApplication qt(argc, argv);
  int posted = 0, ticks = 0, mmTicks = 0;
  unsigned mmTimer = 0;
  MessageTable table;
  auto maybeQuit = [&] {
    if (posted == 1 && ticks >= 3 && mmTicks >= 3) QCoreApplication::quit();
  };
  table.on(WM_USER, [&](Hwnd, WParam, LParam) -> LResult {
    ++posted;
    maybeQuit();
    return 0;
  });
  table.on(WM_TIMER, [&](Hwnd h, WParam id, LParam) -> LResult {
    if (++ticks == 3) KillTimer(h, static_cast<unsigned>(id));
    maybeQuit();
    return 0;
  });
  table.on(WM_USER + 1, [&](Hwnd, WParam, LParam) -> LResult {
    if (++mmTicks == 3) mm::timeKillEvent(mmTimer);
    maybeQuit();
    return 0;
  });
  const Hwnd w = CreateWindowObject({WindowKind::Main, "main", {}}, std::move(table));
  SetTimer(w, 7, 30);
  mmTimer = mm::timeSetEvent(20, 1, PostFromTimer, w, mm::TIME_PERIODIC);
  ASSERT_NE(mmTimer, 0u);
  // A post from another thread wakes the loop.
  std::thread poster([&] { PostMessage(w, WM_USER, 0, 0); });
  bool timedOut = false;
  QTimer::singleShot(30000, [&] {
    timedOut = true;
    QCoreApplication::quit();
  });
  s.desk->run();
  poster.join();
  EXPECT_FALSE(timedOut) << posted << " posts, " << ticks << " ticks, " << mmTicks << " multimedia ticks";
  EXPECT_EQ(posted, 1);
  EXPECT_EQ(ticks, 3) << "the killed timer posts no more";
  DestroyWindow(w);
}

}  // namespace
}  // namespace x11_tests
