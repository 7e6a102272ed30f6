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
#include <string>
#include <thread>

#include "support/temp_dir.h"
#include "xenv.h"

namespace program_env {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using xtest_env::WaitFor;

constexpr unsigned long kGreen = 0x00C000;
constexpr int kAppX = 100, kAppY = 100, kAppW = 400, kAppH = 250;

// The program, copied into a directory of its own so that it starts with
// fresh settings and writes them there.
struct Program {
  explicit Program(const std::string& display) : display(display) {
    fs::copy_file(TOOLBOX_PROGRAM, dir / "toolbox");
  }
  bool start(xtest_env::Child& child) const { return child.start({dir / "toolbox"}, display); }
  // Settings the program reads at its start: lines of its settings section.
  void writeSettings(const std::string& lines) const {
    std::ofstream(dir / "Orvantix.ini") << "[Orvantix]\n" << lines;
  }
  std::string display;
  orvanta::testing::TempDir dir;
};

using xtest_env::WindowsNamed;

// Answers the program's message box with Return until the program ends,
// false when it never does. On a loaded machine the box can appear a moment
// before it takes the keys, so the key is pressed again while it is there.
// Keys go to the window under the pointer: no window manager gives the focus.
inline bool AnswerTheBoxUntilItEnds(xtest_env::User& user, xtest_env::Child& program, const std::function<void()>& pump) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (Window w : WindowsNamed(user.dpy(), "Orvanta")) {
      XWindowAttributes a;
      if (!XGetWindowAttributes(user.dpy(), w, &a) || a.width <= 32) continue;  // an icon
      user.moveTo(a.x + a.width / 2, a.y + a.height / 2);
    }
    user.key(XK_Return, true);
    user.key(XK_Return, false);
    if (WaitFor([&] { return !program.running(); }, pump, 2s)) return true;
  }
  return false;
}

class Desktop {
 public:
  explicit Desktop(bool compositor) {
    if (!server.ok()) return;
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(server.name());
      if (!comp->ok()) return;
    }
    app = std::make_unique<xtest_env::TestApp>(server.name(), kAppX, kAppY, kAppW, kAppH, kGreen);
    user = std::make_unique<xtest_env::User>(server.name());
    ok = app->ok() && user->dpy() && waitFor([&] { return app->exposed(); });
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
  bool iconShown() { return !WindowsNamed(user->dpy(), "Orvanta").empty(); }
  std::pair<int, int> pointer() {
    Window r, c;
    int x, y, wx, wy;
    unsigned m;
    XQueryPointer(user->dpy(), DefaultRootWindow(user->dpy()), &r, &c, &x, &y, &wx, &wy, &m);
    return {x, y};
  }

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::TestApp> app;
  std::unique_ptr<xtest_env::User> user;
  bool ok = false;
};

}  // namespace program_env
