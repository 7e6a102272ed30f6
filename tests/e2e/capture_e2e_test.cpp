// Screen capture to slides with the real program over a test application
// on a private X server, with and without a compositing manager: the name
// typed into the dialog with no click, and what the saved file holds.
#include <gtest/gtest.h>

#include <signal.h>

#include <X11/Xatom.h>
#include <X11/keysym.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "program_env.h"

namespace {

using namespace program_env;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The pixel (x, y) of a 24-bit bottom-up Windows bitmap file, as 0xRRGGBB; the width and height.
struct Bmp {
  std::string bytes;
  int width = 0, height = 0;
  static std::uint32_t U32(const std::string& b, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
    return v;
  }
  explicit Bmp(const fs::path& path) : bytes(e2e::ReadFile(path)) {
    if (bytes.size() < 54 || bytes.compare(0, 2, "BM") != 0) return;
    width = static_cast<int>(U32(bytes, 18));
    height = static_cast<int>(U32(bytes, 22));
  }
  int bits() const { return static_cast<unsigned char>(bytes[28]); }
  unsigned long at(int x, int y) const {
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
    const std::size_t p = U32(bytes, 10) + stride * static_cast<std::size_t>(height - 1 - y) + 3 * static_cast<std::size_t>(x);
    return (static_cast<unsigned long>(static_cast<unsigned char>(bytes[p + 2])) << 16) |
           (static_cast<unsigned long>(static_cast<unsigned char>(bytes[p + 1])) << 8) |
           static_cast<unsigned char>(bytes[p]);
  }
};

class CaptureOnX : public ToolScenario {
 protected:
  // The keys of `text`, then Return (unless `confirm` is false).
  void type(const std::string& text, bool confirm = true) {
    for (char c : text) {
      const KeySym k = XStringToKeysym(std::string(1, c).c_str());
      desk->user->key(k, true);
      desk->user->key(k, false);
    }
    if (!confirm) return;
    desk->user->key(XK_Return, true);
    desk->user->key(XK_Return, false);
  }
  // On view: a window of its own without a window manager, a client under one.
  bool dialogShown() {
    Display* dpy = desk->user->dpy();
    if (!xtest_env::WindowsNamed(dpy, "Enter slide name").empty()) return true;
    for (Window w : xtest_env::ClientsNamed(dpy, "Enter slide name"))
      if (viewable(w, 0)) return true;
    return false;
  }
  // The program's message box, beside its icon (a small window, iconified
  // under a window manager).
  bool messageShown() {
    Display* dpy = desk->user->dpy();
    std::vector<Window> windows = xtest_env::WindowsNamed(dpy, "Orvanta");
    for (Window w : xtest_env::ClientsNamed(dpy, "Orvanta")) windows.push_back(w);
    for (Window w : windows)
      if (viewable(w, 100)) return true;
    return false;
  }
  bool viewable(Window w, int minWidth) {
    const xtest_env::XErrorTrap trap(desk->user->dpy());
    XWindowAttributes a;
    return XGetWindowAttributes(desk->user->dpy(), w, &a) && a.map_state == IsViewable && a.width >= minWidth;
  }
  fs::path slide(const std::string& name) const { return fs::path(program->dir.path()) / "Slides" / (name + ".bmp"); }
  bool anySlideSaved() const {
    const fs::path dir = fs::path(program->dir.path()) / "Slides";
    if (!fs::exists(dir)) return false;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().extension() == ".bmp") return true;
    return false;
  }
  // The whole screen once it stays the same for a moment (a compositor, a
  // window manager's decorations and the icon have shown themselves).
  std::vector<unsigned long> settledScreen() {
    std::vector<unsigned long> screen = desk->user->pixels(0, 0, 640, 480);
    for (int i = 0; i < 20; ++i) {
      std::this_thread::sleep_for(100ms);
      const auto again = desk->user->pixels(0, 0, 640, 480);
      if (again == screen) break;
      screen = again;
    }
    return screen;
  }
  // The pixels of `file` that differ from `screen` at (left, top) onwards,
  // leaving out the program's icon (it shows what the program is doing).
  std::string differences(const Bmp& file, const std::vector<unsigned long>& screen, int left = 0, int top = 0) {
    Rect icon{};
    for (Window w : xtest_env::WindowsNamed(desk->user->dpy(), "Orvanta")) {
      XWindowAttributes a;
      if (XGetWindowAttributes(desk->user->dpy(), w, &a) && a.width <= 64) icon = {a.x, a.y, a.x + a.width, a.y + a.height};
    }
    int count = 0;
    std::string first;
    for (int y = 0; y < file.height; ++y)
      for (int x = 0; x < file.width; ++x) {
        const int sx = left + x, sy = top + y;
        if (sx >= icon.left && sx < icon.right && sy >= icon.top && sy < icon.bottom) continue;
        const unsigned long want = screen[static_cast<std::size_t>(sy) * 640 + static_cast<std::size_t>(sx)];
        if (file.at(x, y) == want) continue;
        if (count++ < 5) {
          char line[96];
          std::snprintf(line, sizeof line, " (%d, %d) is %06lx, the screen showed %06lx;", sx, sy, file.at(x, y), want);
          first += line;
        }
      }
    return count == 0 ? std::string() : std::to_string(count) + " pixels differ:" + first;
  }
  struct Rect {
    int left, top, right, bottom;
  };
};

TEST_P(CaptureOnX, CaptureScreenSavesTheScreenUnderTheTypedName) {
  startWith(56, Program::Portable);
  // The screen as it is once a compositor has shown every window.
  ASSERT_TRUE(desk->waitFor([&] { return desk->user->pixel(200, 200) == kGreen; }));
  const std::vector<unsigned long> screen = settledScreen();
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); })) << "the name dialog";
  std::this_thread::sleep_for(200ms);
  type("shot1");  // no click: the dialog has the keyboard
  ASSERT_TRUE(desk->waitFor([&] { return fs::exists(slide("shot1")); })) << "the file";
  std::this_thread::sleep_for(200ms);
  const Bmp bmp(slide("shot1"));
  ASSERT_EQ(bmp.width, 640);
  ASSERT_EQ(bmp.height, 480);
  EXPECT_EQ(bmp.bits(), 24);
  // The screen before the click, but where the program's icon lies.
  for (int y = 40; y < 440; y += 7)
    for (int x = 40; x < 600; x += 7)
      ASSERT_EQ(bmp.at(x, y), screen[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)]) << x << ", " << y;
  child.stop();
}

TEST_P(CaptureOnX, CaptureAreaSavesTheDraggedArea) {
  startWith(59, Program::Portable);
  desk->shortRightClick(300, 200);
  desk->user->moveTo(450, 330);
  desk->user->button(1, true);
  for (int i = 1; i <= 6; ++i) {
    desk->user->moveTo(450 - 50 * i, 330 - 30 * i);
    std::this_thread::sleep_for(60ms);
  }
  // The release waits until the outline shows at the last corner.
  // (Under load the last move of a burst can still be missed: then the
  // pointer is nudged and brought back.)
  const unsigned long inverted = 0xFFFFFF ^ kGreen;
  auto atTheCorner = [&] { return desk->user->pixel(150, 250) == inverted && desk->user->pixel(200, 250) == kGreen; };
  for (int attempt = 0; attempt < 5 && !desk->waitFor(atTheCorner, 500ms); ++attempt) {
    desk->user->moveTo(151, 151);
    std::this_thread::sleep_for(60ms);
    desk->user->moveTo(150, 150);
  }
  desk->user->button(1, false);  // (150, 150) to (450, 330)
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); }));
  std::this_thread::sleep_for(200ms);
  type("area");
  ASSERT_TRUE(desk->waitFor([&] { return fs::exists(slide("area")); }));
  std::this_thread::sleep_for(200ms);
  const Bmp bmp(slide("area"));
  EXPECT_EQ(bmp.width, 300);
  EXPECT_EQ(bmp.height, 180);
  EXPECT_EQ(bmp.at(100, 100), kGreen) << "the application at (250, 250)";
  EXPECT_EQ(bmp.at(0, 0), kGreen) << "the outline's corner, given back before the capture";
  EXPECT_NE(bmp.at(0, 0), 0xFFFFFFul ^ bmp.at(1, 1)) << "no inverted outline";
  child.stop();
}

TEST_P(CaptureOnX, CaptureWindowWithoutAWindowManagerSaysSo) {
  startWith(57, Program::Portable);
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return !xtest_env::WindowsNamed(desk->user->dpy(), "Orvanta").empty() &&
                                         xtest_env::WindowsNamed(desk->user->dpy(), "Orvanta").size() >= 2; }))
      << "the message box beside the icon";
  EXPECT_FALSE(dialogShown());
  child.stop();
}

// Capture Screen chosen on the toolbar: the toolbar closes as the screen is
// read, and nothing of it (nor of the dialog) is in the file.
TEST_P(CaptureOnX, CaptureScreenFromTheToolbarHoldsNoToolbarPixel) {
  std::string toolbar;  // Capture Screen and Exit Toolbar only
  for (int p = 1; p <= 72; ++p) toolbar += "ToolBit [" + std::to_string(p) + "]=" + (p == 65 || p == 71 ? "1" : "0") + "\n";
  startWith(0, Program::Portable, toolbar);
  ASSERT_TRUE(desk->waitFor([&] { return desk->user->pixel(200, 200) == kGreen; }));
  const std::vector<unsigned long> screen = settledScreen();
  desk->user->moveTo(300, 200);
  desk->hold(3, 1200);  // a long right click calls up the toolbar at the pointer
  auto toolbarShown = [&] {
    const auto around = desk->user->pixels(270, 185, 60, 30);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 60; ++x)
        if (around[static_cast<std::size_t>(y) * 60 + static_cast<std::size_t>(x)] != kGreen) return true;
    return false;
  };
  ASSERT_TRUE(desk->waitFor(toolbarShown)) << "the toolbar";
  // Its first button, Capture Screen, comes under the pointer.
  desk->hold(1, 100);
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); })) << "the name dialog";
  std::this_thread::sleep_for(200ms);
  type("frombar");
  ASSERT_TRUE(desk->waitFor([&] { return fs::exists(slide("frombar")); })) << "the file";
  std::this_thread::sleep_for(200ms);
  const Bmp bmp(slide("frombar"));
  ASSERT_EQ(bmp.width, 640);
  ASSERT_EQ(bmp.height, 480);
  EXPECT_EQ(bmp.at(300, 200), kGreen) << "the application where the toolbar was";
  EXPECT_EQ(differences(bmp, screen), "") << "the file is the screen before the toolbar came";
  child.stop();
}

// The active window named by a stale _NET_ACTIVE_WINDOW (no window manager
// keeps it) that is no longer on view: nothing of the screen is taken.
TEST_P(CaptureOnX, AnActiveWindowThatIsNotOnViewIsNoWindowToCapture) {
  startWith(57, Program::Portable);
  Display* dpy = desk->user->dpy();
  const Window app = desk->app->window();
  XChangeProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&app), 1);
  XUnmapWindow(dpy, app);
  XSync(dpy, False);
  ASSERT_TRUE(desk->waitFor([&] { return !viewable(app, 0); }));
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return messageShown(); })) << "\"No Window is Active!\"";
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(anySlideSaved());
  child.stop();
}

// The session ends the program while the name dialog waits: the dialog
// ends as Esc does, nothing is saved as a slide, and the program ends as
// always, with its settings written.
TEST_P(CaptureOnX, TheSessionsEndDuringTheNameDialogSavesNoSlide) {
  startWith(56, Program::Portable);
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); })) << "the name dialog";
  type("ab", false);  // typed, never confirmed
  child.signal(SIGTERM);
  EXPECT_EQ(child.wait(30s), 0);
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(anySlideSaved());
  EXPECT_EQ(e2e::KeysIn(program->settingsFile()), e2e::kCompleteSettingsKeys);
}

// While the modal name dialog waits, the program's other windows take no
// input: a close asked of the icon's window is refused, nothing is torn
// down under the dialog, and the name typed is still saved.
TEST_P(CaptureOnX, TheIconsCloseDuringTheNameDialogIsRefused) {
  startWith(56, Program::Portable);
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); })) << "the name dialog";
  std::this_thread::sleep_for(200ms);
  type("ab", false);
  desk->closeTheIcon();  // reaches the program before the keys that follow it
  type("c");
  ASSERT_TRUE(desk->waitFor([&] { return fs::exists(slide("abc")); })) << "the dialog took the rest of the name";
  EXPECT_TRUE(child.running());
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, CaptureOnX, ::testing::ValuesIn(kPresentations), PresentationName);

// ---- under a window manager ----

class CaptureUnderAWindowManager : public CaptureOnX {
 protected:
  // The window manager's frame around the application: the ancestor that is
  // a child of the root window, and where it lies.
  Window frame() {
    Display* dpy = desk->user->dpy();
    Window w = desk->app->window();
    for (;;) {
      Window root = None, parent = None, *children = nullptr;
      unsigned n = 0;
      if (!XQueryTree(dpy, w, &root, &parent, &children, &n)) return None;
      if (children) XFree(children);
      if (parent == root || parent == None) return w;
      w = parent;
    }
  }
  Window active() {
    Display* dpy = desk->user->dpy();
    Atom type;
    int format;
    unsigned long count = 0, after;
    unsigned char* data = nullptr;
    Window w = None;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), XInternAtom(dpy, "_NET_ACTIVE_WINDOW", False), 0, 1, False,
                           XA_WINDOW, &type, &format, &count, &after, &data) == Success && data) {
      if (count == 1 && format == 32) w = static_cast<Window>(*reinterpret_cast<unsigned long*>(data));
      XFree(data);
    }
    return w;
  }
};

// Capture Window takes the active application with the frame its window
// manager drew around it, pixel for pixel as the screen showed it.
TEST_P(CaptureUnderAWindowManager, CaptureWindowHoldsTheWindowWithItsFrame) {
  startWith(57, Program::Portable, {}, true);
  Display* dpy = desk->user->dpy();
  ASSERT_TRUE(desk->waitFor([&] { return active() == desk->app->window(); })) << "the application is active";
  const Window outer = frame();
  ASSERT_NE(outer, desk->app->window()) << "the window manager framed the application";
  XWindowAttributes f;
  ASSERT_TRUE(XGetWindowAttributes(dpy, outer, &f));
  const int fw = f.width + 2 * f.border_width, fh = f.height + 2 * f.border_width;
  int cx = 0, cy = 0;
  Window child_ = None;
  XTranslateCoordinates(dpy, desk->app->window(), DefaultRootWindow(dpy), 0, 0, &cx, &cy, &child_);
  ASSERT_TRUE(desk->waitFor([&] { return desk->user->pixel(cx + kAppW / 2, cy + kAppH / 2) == kGreen; }));
  ASSERT_GE(f.x, 0);
  ASSERT_GE(f.y, 0);
  ASSERT_LE(f.x + fw, 640);
  ASSERT_LE(f.y + fh, 480);
  const std::vector<unsigned long> screen = settledScreen();

  desk->shortRightClick(cx + kAppW / 2, cy + kAppH / 2);
  ASSERT_TRUE(desk->waitFor([&] { return dialogShown(); })) << "the name dialog";
  std::this_thread::sleep_for(200ms);
  type("window");  // no click: the dialog has the keyboard under the window manager too
  ASSERT_TRUE(desk->waitFor([&] { return fs::exists(slide("window")); })) << "the file";
  std::this_thread::sleep_for(200ms);
  const Bmp bmp(slide("window"));
  ASSERT_EQ(bmp.width, fw);
  ASSERT_EQ(bmp.height, fh);
  ASSERT_GT(fh, kAppH) << "a frame with a title bar";
  EXPECT_EQ(bmp.at(cx - f.x + kAppW / 2, cy - f.y + kAppH / 2), kGreen) << "the application inside its frame";
  EXPECT_NE(bmp.at(fw / 2, 2), kGreen) << "the frame's title bar";
  EXPECT_EQ(differences(bmp, screen, f.x, f.y), "") << "the frame as the screen showed it";
  child.stop();
}

// An iconified application is no window to capture: the message, no dialog
// and no file.
TEST_P(CaptureUnderAWindowManager, AnIconifiedWindowIsNoWindowToCapture) {
  startWith(57, Program::Portable, {}, true);
  Display* dpy = desk->user->dpy();
  ASSERT_TRUE(desk->waitFor([&] { return active() == desk->app->window(); }));
  // What a window's minimise button asks of the window manager.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = desk->app->window();
  e.xclient.message_type = XInternAtom(dpy, "WM_CHANGE_STATE", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = IconicState;
  XSendEvent(dpy, DefaultRootWindow(dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
  XFlush(dpy);
  ASSERT_TRUE(desk->waitFor([&] { return !viewable(desk->app->window(), 0); })) << "iconified";
  desk->shortRightClick(300, 200);
  ASSERT_TRUE(desk->waitFor([&] { return messageShown(); })) << "\"No Window is Active!\"";
  EXPECT_FALSE(dialogShown());
  EXPECT_FALSE(anySlideSaved());
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, CaptureUnderAWindowManager, ::testing::ValuesIn(kPresentations),
                         PresentationName);

}  // namespace
