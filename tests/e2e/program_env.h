// The real program on a private X server over a test application: the
// program in a directory of its own, the desktop with or without a
// compositing manager, and the user at it.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>
#include <thread>

#include <gtest/gtest.h>

#include "program_fixture.h"
#include "xenv.h"

namespace program_env {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xtest_env::WaitFor;

constexpr unsigned long kGreen = 0x00C000;
constexpr int kAppX = 100, kAppY = 100, kAppW = 400, kAppH = 250;

using e2e::AnswerTheBoxUntilItEnds;
using e2e::Program;
using xtest_env::ClientsNamed;
using xtest_env::WindowsNamed;

// A window manager on the desktop: openbox with its default configuration,
// in a home of its own, up once it owns the screen's window manager
// selection. From `managing()` on it places, frames and focuses every
// window that is mapped.
class WindowManager {
 public:
  explicit WindowManager(const std::string& display) : display_(display) {
    xtest_env::ChildOptions options;
    options.env = {{"HOME", home.path()}, {"XDG_CONFIG_HOME", home.path() + "/config"}};
    if (!child.start({"openbox", "--sm-disable"}, display, options)) return;
    Display* dpy = XOpenDisplay(display.c_str());
    if (!dpy) return;
    const Atom selection = XInternAtom(dpy, "WM_S0", False);
    ok = WaitFor([&] { return XGetSelectionOwner(dpy, selection) != None; }, [] {}, 30s);
    XCloseDisplay(dpy);
  }
  // Openbox owns its selection a while before it serves the requests to map
  // a window; a window asked to map in that while is never mapped. Until a
  // fresh probe window maps at its first request, another is tried.
  bool managing() const {
    Display* dpy = XOpenDisplay(display_.c_str());
    if (!dpy) return false;
    bool mapped = false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!mapped && std::chrono::steady_clock::now() < deadline) {
      XSetWindowAttributes a{};
      a.event_mask = StructureNotifyMask;
      const Window probe = XCreateWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                         CopyFromParent, CWEventMask, &a);
      XMapWindow(dpy, probe);
      XSync(dpy, False);
      WaitFor(
          [&] {
            while (XPending(dpy)) {
              XEvent e;
              XNextEvent(dpy, &e);
              mapped = mapped || (e.type == MapNotify && e.xmap.window == probe);
            }
            return mapped;
          },
          [] {}, 1s);
      XDestroyWindow(dpy, probe);
      XSync(dpy, False);
    }
    XCloseDisplay(dpy);
    return mapped;
  }
  orvanta::testing::TempDir home;
  xtest_env::Child child;
  bool ok = false;

 private:
  std::string display_;
};

class Desktop {
 public:
  // With `windowManager`, openbox runs before the application is mapped:
  // it places the application where it likes and frames it.
  explicit Desktop(bool compositor, xtest_env::CompositorKind kind = xtest_env::CompositorKind::Xcompmgr,
                   const std::vector<std::string>& serverArgs = {}, bool windowManager = false)
      : server(serverArgs) {
    if (!server.ok()) return;
    if (windowManager) {
      wm = std::make_unique<WindowManager>(server.name());
      if (!wm->ok) return;
    }
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(server.name(), kind);
      if (!comp->ok()) return;
    }
    if (wm && !wm->managing()) return;
    app = std::make_unique<xtest_env::TestApp>(server.name(), kAppX, kAppY, kAppW, kAppH, kGreen);
    user = std::make_unique<xtest_env::User>(server.name());
    ok = app->ok() && user->dpy() && waitFor([&] { return app->exposed(); });
    // The scenarios read what the user sees. Under a compositing manager
    // that is the manager's picture, which on a loaded machine can show the
    // mapped application seconds late: a tool started before then would
    // magnify or cover the bare desktop.
    ok = ok && waitFor([&] { return applicationShows(); });
  }
  // Whether the program holds the pointer or the keyboard (a tool waits
  // for it): then a grab of the user's own is refused. One that is granted
  // is let go at once (a grab the program makes meanwhile is tried again).
  bool programHoldsThePointer() {
    Display* u = user->dpy();
    const int r = XGrabPointer(u, DefaultRootWindow(u), False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None,
                               CurrentTime);
    if (r == GrabSuccess) XUngrabPointer(u, CurrentTime);
    XSync(u, False);
    return r == AlreadyGrabbed;
  }
  bool programHoldsTheKeyboard() {
    Display* u = user->dpy();
    const int r = XGrabKeyboard(u, DefaultRootWindow(u), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (r == GrabSuccess) XUngrabKeyboard(u, CurrentTime);
    XSync(u, False);
    return r == AlreadyGrabbed;
  }
  // The application's middle shows its green on the screen.
  bool applicationShows() {
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(user->dpy(), app->window(), DefaultRootWindow(user->dpy()), kAppW / 2, kAppH / 2, &x, &y,
                          &child);
    return user->pixel(x, y) == kGreen;
  }
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = 20s) {
    return WaitFor(done, [&] { app->pump(); }, timeout);
  }
  // Holds a button for `ms` of wall-clock time.
  void hold(unsigned button, int ms) {
    user->button(button, true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    waitFor([&] { return std::chrono::steady_clock::now() >= until; });
    user->button(button, false);
  }
  bool iconShown() {
    return !WindowsNamed(user->dpy(), "Orvanta").empty() || (wm && !ClientsNamed(user->dpy(), "Orvanta").empty());
  }
  // A short right click at (x, y), known as one once its 500 ms have passed.
  void shortRightClick(int x, int y) {
    user->moveTo(x, y);
    hold(3, 80);
    std::this_thread::sleep_for(700ms);
  }
  // Closes the program's icon window as a window manager's close button does.
  void closeTheIcon() {
    Display* dpy = user->dpy();
    const Window icon = WindowsNamed(dpy, "Orvanta").front();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = icon;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, icon, False, NoEventMask, &e);
    XFlush(dpy);
  }
  std::pair<int, int> pointer() {
    Window r, c;
    int x, y, wx, wy;
    unsigned m;
    XQueryPointer(user->dpy(), DefaultRootWindow(user->dpy()), &r, &c, &x, &y, &wx, &wy, &m);
    return {x, y};
  }

  xtest_env::XServer server;
  std::unique_ptr<WindowManager> wm;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::TestApp> app;
  std::unique_ptr<xtest_env::User> user;
  bool ok = false;
};

// The presentations the program's scenarios run in: no compositing manager,
// xcompmgr, and picom.
struct Presentation {
  const char* name;
  bool compositor;
  xtest_env::CompositorKind kind = xtest_env::CompositorKind::Xcompmgr;
};
inline void PrintTo(const Presentation& p, std::ostream* os) { *os << p.name; }
inline const Presentation kPresentations[] = {
    {"NoCompositor", false}, {"Compositor", true}, {"Picom", true, xtest_env::CompositorKind::Picom}};
inline std::string PresentationName(const ::testing::TestParamInfo<Presentation>& info) { return info.param.name; }

// Starts the program on the desktop with "Short Right Click" bound to `tool`
// (and the settings' lines `more`) and waits until its icon is there (under
// a window manager: iconified) and its grab is armed.
inline bool StartWithTrigger(Desktop& desk, const Program& program, xtest_env::Child& child, int tool,
                             const std::string& more = {}) {
  program.writeSettings("Trigger [151]=" + std::to_string(tool) + "\n" + more);
  if (!program.start(child) || !desk.waitFor([&] { return desk.iconShown(); })) return false;
  std::this_thread::sleep_for(300ms);  // the grab is armed at start-up
  return true;
}

// A tool's scenario in each presentation: the desktop and the program on it.
class ToolScenario : public ::testing::TestWithParam<Presentation> {
 protected:
  void startWith(int tool, Program::Layout layout = Program::Xdg, const std::string& more = {},
                 bool windowManager = false) {
    desk = std::make_unique<Desktop>(GetParam().compositor, GetParam().kind, std::vector<std::string>{}, windowManager);
    ASSERT_TRUE(desk->ok);
    program = std::make_unique<Program>(desk->server.name(), layout);
    ASSERT_TRUE(StartWithTrigger(*desk, *program, child, tool, more));
  }
  unsigned long at(int x, int y) { return desk->user->pixel(x, y); }
  bool waitFor(const std::function<bool()>& done) { return desk->waitFor(done); }

  std::unique_ptr<Desktop> desk;
  std::unique_ptr<Program> program;
  xtest_env::Child child;
};

}  // namespace program_env
