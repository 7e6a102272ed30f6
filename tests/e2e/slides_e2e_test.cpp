// The slide shows of the real program over a test application on a private
// X server, without a compositing manager, under xcompmgr and under picom: the centred slide, the
// steps forward and back, ink going with the slide, the desktop given back
// at the end, and the automatic show's clock.
#include <gtest/gtest.h>

#include <signal.h>

#include <X11/Xproto.h>

#include <QImage>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "program_env.h"

namespace {

using namespace program_env;
using namespace std::chrono_literals;

constexpr unsigned long kGrey = 0x808080;  // standard colour 14: BackColor 13
constexpr unsigned long kCyan = 0x00FFFF, kYellow = 0xFFFF00, kRed = 0xFF0000;
constexpr int kPenPosition = 1;

// One record of the slide list file as it lies on the disk.
std::string Record(const std::string& name, int activeTool, int backColor, bool fit = false) {
  std::string r(95, '\0');
  r.replace(0, name.size(), name);
  r[9] = static_cast<char>(activeTool & 0xFF);
  r[10] = static_cast<char>((activeTool >> 8) & 0xFF);
  r[11] = static_cast<char>(backColor & 0xFF);
  r[94] = static_cast<char>(fit ? 1 : 0);
  return r;
}

class Slides : public ::testing::TestWithParam<Presentation> {
 protected:
  // Two slides of 320 x 200 on grey, the second starting the Pen (or the
  // tool at secondTool_); the
  // settings' lines, then the show started at (x, y) by a short right click
  // or, with `doubleClick`, a right double click.
  void startWith(const std::string& settings, bool doubleClick = false, int x = 300, int y = 400) {
    desk = std::make_unique<Desktop>(GetParam().compositor, GetParam().kind, std::vector<std::string>{},
                                     windowManager_);
    ASSERT_TRUE(desk->ok);
    program = std::make_unique<Program>(desk->server.name(), Program::Portable);
    const fs::path slides = program->dir.path() + "/Slides";
    fs::create_directories(slides);
    for (auto [name, colour] : {std::pair{"one", kCyan}, std::pair{"two", kYellow}}) {
      QImage image(320, 200, QImage::Format_RGB888);
      image.fill(static_cast<unsigned>(colour));
      ASSERT_TRUE(image.save(QString::fromStdString((slides / (std::string(name) + ".bmp")).string()), "BMP"));
    }
    std::ofstream(slides / "Slideshw.ini", std::ios::binary)
        << Record("NumSlids", 2, 0) << Record("one", 0, 13) << Record("two", secondTool_, 13);
    program->writeSettings(settings);
    ASSERT_TRUE(program->start(child));
    ASSERT_TRUE(desk->waitFor([&] { return desk->iconShown(); }));
    std::this_thread::sleep_for(300ms);  // the grab is armed at start-up
    desk->user->moveTo(x, y);
    // A compositor may show the application a moment after it is mapped (a
    // window manager puts it where it likes).
    ASSERT_TRUE(waitFor([&] {
      int ax = 0, ay = 0;
      Window child_ = None;
      XTranslateCoordinates(desk->user->dpy(), desk->app->window(), DefaultRootWindow(desk->user->dpy()), 0, 0, &ax,
                            &ay, &child_);
      return at(ax + kAppW / 2, ay + kAppH / 2) == kGreen;
    }));
    before = desk->user->pixels(0, 0, 640, 480);
    ASSERT_FALSE(before.empty());
    pressed = std::chrono::steady_clock::now();
    // Timed by the server: a busy machine cannot make two clicks of one.
    if (doubleClick)
      desk->user->clicks(3, {80, 100, 80});
    else
      desk->user->clicks(3, {80});
    std::this_thread::sleep_for(700ms);  // a short click is known once its 500 ms have passed
  }
  unsigned long at(int x, int y) { return desk->user->pixel(x, y); }
  bool waitFor(const std::function<bool()>& done) { return desk->waitFor(done); }
  void key(KeySym k) {
    desk->user->key(k, true);
    desk->user->key(k, false);
  }
  // The slide of this colour stands centred on its grey background.
  bool showing(unsigned long colour) {
    return at(320, 240) == colour && at(160, 140) == colour && at(479, 339) == colour && at(159, 140) == kGrey &&
           at(480, 340) == kGrey && at(0, 0) == kGrey && at(639, 479) == kGrey;
  }
  bool givenBack() { return desk->user->pixels(0, 0, 640, 480) == before; }
  // The whole screen is the slide of this colour on its grey background:
  // nothing else (no ink, no toolbar, no application) shows.
  bool onlyTheSlide(unsigned long colour) {
    const std::vector<unsigned long> screen = desk->user->pixels(0, 0, 640, 480);
    if (screen.size() != 640u * 480u) return false;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= 160 && x < 480 && y >= 140 && y < 340;
        if (screen[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] != (inside ? colour : kGrey))
          return false;
      }
    return true;
  }
  // During a show the toolbar lies in the top-left corner: a long right
  // click calls it up, a left click on its k-th button (from 1) chooses.
  void chooseOnTheToolbar(int k) {
    std::this_thread::sleep_for(700ms);  // the last click is told from a double click
    desk->hold(3, 1200);
    ASSERT_TRUE(waitFor([&] { return at(42, 12) != kGrey; })) << "the toolbar over the slide";
    desk->user->moveTo(12 + (k - 1) * 24, 12);
    desk->hold(1, 80);
  }

  // Capture Screen chosen on the toolbar during a manual show: the name
  // dialog comes above the slide with the keyboard, the file holds the
  // slide alone, and the show goes on with the slide up.
  void captureDuringTheShow() {
    // The default toolbar with Capture Screen (position 65) after Countdown.
    std::string settings = "Trigger [153]=54\n";
    for (int p = 1; p <= 72; ++p) {
      const bool on = p == 1 || p == 4 || p == 7 || p == 11 || p == 29 || p == 41 || p == 45 || p == 65 || p == 70 || p == 71;
      settings += "ToolBit [" + std::to_string(p) + "]=" + (on ? "1" : "0") + "\n";
    }
    startWith(settings, true);
    ASSERT_TRUE(waitFor([&] { return onlyTheSlide(kCyan); })) << "the show's first slide";
    chooseOnTheToolbar(8);
    Display* dpy = desk->user->dpy();
    auto dialog = [&]() -> Window {
      for (Window w : xtest_env::WindowsNamed(dpy, "Enter slide name")) return w;
      for (Window w : xtest_env::ClientsNamed(dpy, "Enter slide name")) {
        XWindowAttributes a;
        if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable) return w;
      }
      return None;
    };
    ASSERT_TRUE(waitFor([&] { return dialog() != None; })) << "the name dialog";
    // On view above the slide: its middle shows neither the slide nor its
    // background (a window manager may still be placing it).
    EXPECT_TRUE(waitFor([&] {
      const xtest_env::XErrorTrap trap(dpy);
      int dx = 0, dy = 0;
      Window child_ = None;
      XWindowAttributes a;
      const Window w = dialog();
      if (!w || !XGetWindowAttributes(dpy, w, &a) ||
          !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &dx, &dy, &child_))
        return false;
      const unsigned long v = at(dx + a.width / 2, dy + a.height / 4);
      return v != kCyan && v != kGrey;
    })) << "the dialog shows above the slide";
    std::this_thread::sleep_for(200ms);
    for (KeySym k : {XK_s, XK_h, XK_o, XK_w, XK_Return}) key(k);  // no click: the dialog has the keyboard
    const fs::path file = program->dir.path() + "/Slides/show.bmp";
    ASSERT_TRUE(waitFor([&] { return fs::exists(file) && dialog() == None; })) << "the file";
    std::this_thread::sleep_for(200ms);
    QImage saved(QString::fromStdString(file.string()));
    ASSERT_EQ(saved.width(), 640);
    ASSERT_EQ(saved.height(), 480);
    int wrong = 0;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) {
        const bool inside = x >= 160 && x < 480 && y >= 140 && y < 340;
        wrong += (saved.pixel(x, y) & 0xFFFFFFu) != (inside ? kCyan : kGrey);
      }
    EXPECT_EQ(wrong, 0) << "the file holds the slide and nothing of the toolbar or the dialog";
    EXPECT_TRUE(waitFor([&] { return onlyTheSlide(kCyan); })) << "the slide is up again, whole";
    desk->hold(1, 80);
    EXPECT_TRUE(waitFor([&] { return showing(kYellow); })) << "the show goes on";
    child.stop();
  }

  std::unique_ptr<Desktop> desk;
  std::unique_ptr<Program> program;
  xtest_env::Child child;
  std::vector<unsigned long> before;
  std::chrono::steady_clock::time_point pressed;  // the right press that started the show
  bool windowManager_ = false;
  int secondTool_ = kPenPosition;
};

TEST_P(Slides, TheManualShowStepsTakesInkAwayAndGivesTheDesktopBack) {
  // A short right click is left free for the show's step back.
  startWith("Trigger [153]=54\n", true);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "the show opens on its first slide, centred";
  desk->hold(1, 80);
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); })) << "a left press goes forward";

  // The second slide started the Pen: a stroke over the background.
  desk->user->moveTo(50, 60);
  desk->user->button(1, true);
  std::this_thread::sleep_for(100ms);
  for (int x = 60; x <= 200; x += 10) {
    desk->user->moveTo(x, 60);
    std::this_thread::sleep_for(15ms);
  }
  desk->user->button(1, false);
  ASSERT_TRUE(waitFor([&] { return at(120, 60) == kRed; })) << "the pen draws on the slide";
  desk->hold(3, 80);  // leaves the pen: back to the show
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(at(120, 60), kRed) << "leaving the pen keeps its ink";
  key(XK_Left);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan) && at(120, 60) == kGrey; })) << "Left: back, and the ink is gone";
  // The first slide starts no tool, so the show itself hears the next
  // click: held 80 ms as the server times it, a short one once its 500 ms
  // have passed. Back from the first wraps to the last, starting nothing.
  desk->user->clicks(3, {80});
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); })) << "a short right click goes back";
  key(XK_Right);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "Right: forward, from the last to the first";

  // During a show the toolbar lies in the top-left corner; "Stop
  // Slideshow" is its last button, after the nine defaults.
  std::this_thread::sleep_for(700ms);
  desk->hold(3, 1200);
  ASSERT_TRUE(waitFor([&] { return at(42, 12) != kGrey; })) << "the toolbar over the slide";
  desk->user->moveTo(12 + 9 * 24, 12);
  desk->hold(1, 80);
  EXPECT_TRUE(waitFor([&] { return givenBack(); })) << "the show's end gives the desktop back, pixel for pixel";
  child.stop();
}

// The one window of the program that shows the slide: mapped above
// everything, of the screen's size and depth (the program's overlay under a
// compositor has 32 bits a pixel; a compositor's own window is the server's).
Window SlideWindow(Display* dpy) {
  const xtest_env::XErrorTrap trap(dpy);
  Window root = None, parent = None, *children = nullptr;
  unsigned n = 0;
  std::vector<Window> found;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) return None;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable && a.override_redirect &&
        a.c_class == InputOutput && a.width == 640 && a.height == 480 && a.depth == DefaultDepth(dpy, DefaultScreen(dpy)) &&
        xtest_env::ClientBase(children[i]) != 0)
      found.push_back(children[i]);
  }
  if (children) XFree(children);
  return found.size() == 1 ? found.front() : None;
}

// What a request writes into `window`: "put x,y wxh" for an image (shared
// or not), the request's name for any other drawing; nothing for a request
// that leaves the window's pixels alone. The program runs on this machine:
// its requests come in this machine's byte order.
std::optional<std::string> WriteInto(Window window, int shmOpcode, const unsigned char* r, std::size_t bytes) {
  auto u16 = [&](std::size_t at) { return at + 2 <= bytes ? r[at] | (r[at + 1] << 8) : -1; };
  auto u32 = [&](std::size_t at) {
    return at + 4 <= bytes ? XID{r[at]} | XID{r[at + 1]} << 8 | XID{r[at + 2]} << 16 | XID{r[at + 3]} << 24 : XID{0};
  };
  auto put = [&](int x, int y, int w, int h) {
    return "put " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" + std::to_string(h);
  };
  const int major = r[0];
  if (major == shmOpcode && r[1] == 3 /* ShmPutImage */ && u32(4) == window)
    return put(u16(24), u16(26), u16(20), u16(22));
  if (major == X_PutImage && u32(4) == window) return put(u16(16), u16(18), u16(12), u16(14));
  if ((major == X_CopyArea || major == X_CopyPlane) && u32(8) == window) return "copy " + std::to_string(major);
  if ((major == X_ClearArea || (major >= X_PolyPoint && major <= X_PolyFillArc) ||
       (major >= X_PolyText8 && major <= X_ImageText16)) &&
      u32(4) == window)
    return "draw " + std::to_string(major);
  return std::nullopt;
}

// Each step of a show is one transfer: the program sends the slide's window
// one put of the whole window and nothing else, so the screen goes from one
// slide to the next without a black or half-painted frame between them.
// Seen in the requests the X server gets, through its RECORD extension.
TEST_P(Slides, EachStepIsOnePutOfTheWholeSlide) {
  secondTool_ = 0;  // no tool: the keys step on
  startWith("Trigger [153]=54\n", true);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "the show's first slide";
  Display* dpy = desk->user->dpy();
  const Window slide = SlideWindow(dpy);
  ASSERT_NE(slide, None) << "one window of the screen's size shows the slide";
  int shm = 0, event = 0, error = 0;
  ASSERT_TRUE(XQueryExtension(dpy, "MIT-SHM", &shm, &event, &error));
  std::vector<std::string> writes;
  xtest_env::RequestRecorder recorder(desk->server.name(), [&](XID, const unsigned char* request, std::size_t bytes) {
    if (std::optional<std::string> w = WriteInto(slide, shm, request, bytes)) writes.push_back(*w);
  });
  ASSERT_TRUE(recorder.ok()) << "the server records requests";
  struct Step {
    KeySym key;
    unsigned long colour;
  };
  for (const Step& step : {Step{XK_Right, kYellow}, Step{XK_Left, kCyan}, Step{XK_Down, kYellow}, Step{XK_Up, kCyan}}) {
    std::this_thread::sleep_for(300ms);  // what the last step sent after its slide showed is in, too
    recorder.poll();
    writes.clear();
    key(step.key);
    ASSERT_TRUE(waitFor([&] {
      recorder.poll();
      return showing(step.colour);
    })) << XKeysymToString(step.key);
    std::this_thread::sleep_for(300ms);
    recorder.poll();
    EXPECT_EQ(writes, std::vector<std::string>{"put 0,0 640x480"}) << XKeysymToString(step.key);
  }
  child.stop();
}

TEST_P(Slides, TheAutomaticShowKeepsTimeAndARightPressEndsIt) {
  startWith("Trigger [151]=72\nOption  [72]=2\n");
  // The screen may show a slide late (a compositor under load), never
  // early: the show starts after the press that asked for it, and each slide
  // stands its 2 s, so the second cannot be seen sooner than 2 s after the
  // press, nor the first again sooner than 4 s.
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "from the first slide";
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); }));
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, 2000ms) << "not before its delay";
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "round again";
  EXPECT_GE(std::chrono::steady_clock::now() - pressed, 4000ms);
  desk->hold(3, 80);
  EXPECT_TRUE(waitFor([&] { return givenBack(); })) << "a right press ends it and gives the desktop back";
  child.stop();
}

// The slide lies above every application: what one paints below it never
// shows through (without a compositor the server clips it, with one the
// slide's window is composited above it), and once the show ends the
// application shows as it painted itself meanwhile.
TEST_P(Slides, AnApplicationRepaintingUnderTheSlideStaysHidden) {
  constexpr unsigned long kBlue = 0x0000FF;
  startWith("Trigger [151]=72\nOption  [72]=2\n");
  ASSERT_TRUE(waitFor([&] { return onlyTheSlide(kCyan); })) << "the automatic show's first slide";
  desk->app->setColor(kBlue);  // drawn by the server when this returns
  if (!GetParam().compositor) {
    EXPECT_TRUE(onlyTheSlide(kCyan)) << "the repaint is clipped by the slide at once";
  }
  // The next slide shows only after the repaint: a compositor has made its
  // frames with the application's new pixels by then.
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); }));
  EXPECT_TRUE(onlyTheSlide(kYellow)) << "nothing of the application shows through";
  desk->hold(3, 80);  // a right press ends the automatic show
  std::vector<unsigned long> expected = before;
  for (int y = kAppY; y < kAppY + kAppH; ++y)
    for (int x = kAppX; x < kAppX + kAppW; ++x) expected[static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)] = kBlue;
  EXPECT_TRUE(waitFor([&] { return desk->user->pixels(0, 0, 640, 480) == expected; }))
      << "the desktop comes back with the application as it is now";
  child.stop();
}

// Ink over a slide, then Clear Screen from the toolbar: the slide is whole
// again, with nothing of the ink or the toolbar left.
TEST_P(Slides, ClearScreenDuringAShowGivesTheSlideBack) {
  startWith("Trigger [153]=54\n", true);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); }));
  desk->hold(1, 80);
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); })) << "the second slide starts the Pen";
  // A stroke across the slide and its background.
  desk->user->moveTo(100, 240);
  desk->user->button(1, true);
  std::this_thread::sleep_for(100ms);
  for (int x = 110; x <= 400; x += 10) {
    desk->user->moveTo(x, 240);
    std::this_thread::sleep_for(15ms);
  }
  desk->user->button(1, false);
  ASSERT_TRUE(waitFor([&] { return at(130, 240) == kRed && at(300, 240) == kRed; })) << "ink on the slide";
  desk->hold(3, 80);  // leaves the pen
  chooseOnTheToolbar(8);  // Clear Screen, the eighth of the defaults
  EXPECT_TRUE(waitFor([&] { return onlyTheSlide(kYellow); })) << "the slide is back, pixel for pixel";
  child.stop();
}

TEST_P(Slides, ACaptureDuringTheShowTakesTheSlideAndTheShowGoesOn) { captureDuringTheShow(); }

// The session ends during a show that a trigger started: the show ends
// first, so the toolbar is saved as the show found it ("Stop Slideshow"
// and "Manual Slideshow" both off it).
TEST_P(Slides, EndingTheProgramDuringAShowSavesTheToolbarItFound) {
  startWith("Trigger [153]=54\n", true);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); }));
  child.signal(SIGTERM);
  EXPECT_EQ(child.wait(30s), 0);
  ASSERT_EQ(e2e::KeysIn(program->settingsFile()), e2e::kCompleteSettingsKeys);
  const auto keys = e2e::SettingsKeys(program->settingsFile());
  EXPECT_EQ(keys.at("ToolBit [72]"), "0") << "Stop Slideshow";
  EXPECT_EQ(keys.at("ToolBit [69]"), "0") << "Manual Slideshow";
  EXPECT_EQ(keys.at("ToolBit [70]"), "1") << "Clear Screen, as before";
}

// Under a window manager the dialog is a managed window: it still comes
// above the slide and has the keyboard.
class SlidesUnderAWindowManager : public Slides {
 protected:
  SlidesUnderAWindowManager() { windowManager_ = true; }
};

TEST_P(SlidesUnderAWindowManager, ACaptureDuringTheShowTakesTheSlideAndTheShowGoesOn) { captureDuringTheShow(); }

INSTANTIATE_TEST_SUITE_P(Presentations, SlidesUnderAWindowManager, ::testing::ValuesIn(kPresentations),
                         PresentationName);

// The session ends in the middle of a show and takes the X server with it:
// the program saves its settings and ends with status 0, and the toolbar it
// saves is the one the show found ("Manual Slideshow" and "Stop Slideshow",
// catalogue positions 69 and 72, both off it, as the show's own swap is not
// kept).
TEST_P(Slides, TheServerEndingDuringAShowSavesTheToolbarTheShowFound) {
  startWith("Trigger [153]=54\n", true);
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); }));
  desk->user.reset();
  desk->app.reset();
  desk->server.stop();
  EXPECT_EQ(child.wait(30s), 0);
  const auto keys = e2e::SettingsKeys(program->settingsFile());
  EXPECT_EQ(static_cast<int>(keys.size()), e2e::kCompleteSettingsKeys);
  EXPECT_EQ(keys.count("ToolBit [69]") ? keys.at("ToolBit [69]") : "missing", "0");
  EXPECT_EQ(keys.count("ToolBit [72]") ? keys.at("ToolBit [72]") : "missing", "0");
  EXPECT_EQ(keys.count("Trigger [153]") ? keys.at("Trigger [153]") : "missing", "54");
}

INSTANTIATE_TEST_SUITE_P(Presentations, Slides, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
