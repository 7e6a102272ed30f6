// The sounds, the custom pointer and Clear Screen with the real program on a
// private X server: what the sound device was given (SDL's disk audio
// driver writes it to a file), the bells the server rang, the pointer the
// server shows, and the screen's pixels.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/extensions/Xfixes.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <iterator>

#include "program_env.h"

namespace {

using namespace program_env;

constexpr int kXcLeftPtr = 68;

// The bells the server rings, as XKB reports them to a listener.
class Bells {
 public:
  explicit Bells(const std::string& display) {
    int major = XkbMajorVersion, minor = XkbMinorVersion, error = 0;
    dpy_ = XkbOpenDisplay(const_cast<char*>(display.c_str()), &event_, &error, &major, &minor, nullptr);
    if (dpy_) XkbSelectEvents(dpy_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    if (dpy_) XSync(dpy_, False);
  }
  ~Bells() {
    if (dpy_) XCloseDisplay(dpy_);
  }
  bool ok() const { return dpy_ != nullptr; }
  int count() {
    while (XPending(dpy_)) {
      XEvent e;
      XNextEvent(dpy_, &e);
      if (e.type == event_ && reinterpret_cast<XkbAnyEvent*>(&e)->xkb_type == XkbBellNotify) ++rung_;
    }
    return rung_;
  }

 private:
  Display* dpy_ = nullptr;
  int event_ = 0;
  int rung_ = 0;
};

// The pointer the server shows now: its size, hot spot and pixels.
struct Shown {
  int width = 0, height = 0, xhot = 0, yhot = 0;
  std::vector<unsigned long> pixels;
  bool operator==(const Shown&) const = default;
};
Shown ShownPointer(Display* dpy) {
  Shown s;
  XFixesCursorImage* image = XFixesGetCursorImage(dpy);
  if (!image) return s;
  s = {image->width, image->height, image->xhot, image->yhot, {}};
  for (int i = 0; i < image->width * image->height; ++i) s.pixels.push_back(image->pixels[i] & 0xFFFFFFFFul);
  XFree(image);
  return s;
}

// The whole screen's pixels as 0xRRGGBB.
std::vector<unsigned long> ScreenPixels(Display* dpy) {
  std::vector<unsigned long> out;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, xtest_env::XServer::kWidth,
                            xtest_env::XServer::kHeight, AllPlanes, ZPixmap);
  if (!image) return out;
  for (int y = 0; y < xtest_env::XServer::kHeight; ++y)
    for (int x = 0; x < xtest_env::XServer::kWidth; ++x) out.push_back(XGetPixel(image, x, y) & 0xFFFFFFul);
  XDestroyImage(image);
  return out;
}

// Once the program has ended, every window that shows the standard arrow
// shows the arrow the program put back, a cursor made by a client that is
// gone. The server still shows it, but the security extension refuses to
// hand out its picture (XFixesGetCursorImage fails), so the desk's server
// runs without that extension, and the tests can see the pointer after the end.
const std::vector<std::string> kServerArgs = {"-extension", "SECURITY"};

// The desk: an X server (with a compositing manager where asked), the test
// application in green, whose pointer is the standard arrow named as cursor
// themes name it, the presenter's hand and a bell listener.
class Desk : public Desktop {
 public:
  explicit Desk(bool compositor = false, xtest_env::CompositorKind kind = xtest_env::CompositorKind::Xcompmgr)
      : Desktop(compositor, kind, kServerArgs) {
    if (!ok) return;
    ok = false;
    bells = std::make_unique<Bells>(server.name());
    if (!bells->ok()) return;
    Display* d = user->dpy();
    arrow_ = XCreateFontCursor(d, kXcLeftPtr);
    XFixesSetCursorName(d, arrow_, "left_ptr");
    XDefineCursor(d, app->window(), arrow_);
    XSync(d, False);
    ok = true;
  }
  ~Desk() {
    if (arrow_) XFreeCursor(user->dpy(), arrow_);
  }
  void sleep(std::chrono::milliseconds ms) {
    const auto until = std::chrono::steady_clock::now() + ms;
    waitFor([&] { return std::chrono::steady_clock::now() >= until; });
  }
  // Starts the program and waits for its icon and its grab.
  bool start(const Program& program, xtest_env::Child& child) {
    if (!program.start(child)) return false;
    if (!waitFor([&] { return !WindowsNamed(user->dpy(), "Orvanta").empty(); })) return false;
    sleep(300ms);
    return true;
  }
  Shown cursor() { return ShownPointer(user->dpy()); }
  // The pointer over the application: the standard arrow while it is not replaced.
  Shown overTheApp() {
    user->moveTo(300, 200);
    return pointerAfter({});
  }
  // Whether the toolbar's strip shows on the black root at (px, py), its first button's middle.
  bool stripOnRoot(int px, int py) {
    for (int x = px - 11; x < px + 9 * 24; x += 3)
      if (user->pixel(x, py) != 0) return true;
    return false;
  }
  // Waits until the pointer shown is not `before` and returns it.
  Shown pointerAfter(const Shown& before) {
    Shown now;
    waitFor([&] {
      now = cursor();
      return now.width > 0 && !(now == before);
    });
    return now;
  }

  std::unique_ptr<Bells> bells;

 private:
  ::Cursor arrow_ = 0;
};

// ---- the sounds ----

using Bytes = std::vector<unsigned char>;

// An 8-bit mono wave of 8000 samples a second, no sample of which is 8-bit
// silence (0x80), so that it can be told from the silence around it.
Bytes ToneSamples() {
  Bytes s;
  for (int i = 0; i < 4000; ++i) s.push_back(static_cast<unsigned char>(0x81 + i % 127));
  return s;
}
std::string WaveFile(const Bytes& samples) {
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  const auto size = static_cast<std::uint32_t>(samples.size());
  return "RIFF" + le(36 + size, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) + le(8000, 4) +
         le(1, 2) + le(8, 2) + "data" + le(size, 4) + std::string(samples.begin(), samples.end());
}

Bytes ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Holds(const Bytes& output, const Bytes& part) {
  return std::search(output.begin(), output.end(), part.begin(), part.end()) != output.end();
}

struct SoundRow {
  const char* name;
  const char* text;  // the tool's Text; "@" stands for the wave's path, "@data" for its name in the data directory
  const char* driver;
  bool plays;
};
void PrintTo(const SoundRow& r, std::ostream* os) { *os << r.name; }

class PlaySoundOnX : public ::testing::TestWithParam<SoundRow> {};

// A short right click bound to Play Sound 1: the wave's samples reach the
// device, or the bell rings once.
TEST_P(PlaySoundOnX, PlaysTheWaveOrRingsTheBellOnce) {
  const SoundRow& r = GetParam();
  Desk d;
  ASSERT_TRUE(d.ok);
  orvanta::testing::TempDir sounds;
  const std::string wave = sounds.write("tone.wav", WaveFile(ToneSamples()));
  const std::string output = sounds / "device.raw";
  std::string text = r.text;
  Program program(d.server.name());
  if (text == "@") text = wave;
  if (text == "@data") {
    fs::create_directories(program.dir / "data/orvanta");
    fs::copy_file(wave, program.dir / "data/orvanta/tone.wav");
    text = "tone.wav";
  }
  program.writeSettings("Trigger [151]=60\nText    [60]=" + text + "\n");
  // SDL's own variables, as DISPLAY is Xlib's; the program inherits them.
  setenv("SDL_AUDIODRIVER", r.driver, 1);
  setenv("SDL_DISKAUDIOFILE", output.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  xtest_env::Child child;
  ASSERT_TRUE(d.start(program, child));
  unsetenv("SDL_AUDIODRIVER");

  d.user->moveTo(300, 200);
  d.hold(3, 100);
  if (r.plays) {
    EXPECT_TRUE(d.waitFor([&] { return Holds(ReadAll(output), ToneSamples()); })) << "the device played the wave";
  } else {
    EXPECT_TRUE(d.waitFor([&] { return d.bells->count() >= 1; })) << "the bell rang";
  }
  d.sleep(700ms);
  EXPECT_EQ(d.bells->count(), r.plays ? 0 : 1);
  EXPECT_TRUE(WindowsNamed(d.user->dpy(), "Orvanta").size() == 1) << "no message box, only the icon";
  EXPECT_EQ(d.app->count(ButtonPress, 3), 0u) << "the trigger's click was the program's";
  EXPECT_TRUE(child.running());
}

INSTANTIATE_TEST_SUITE_P(Files, PlaySoundOnX,
                         ::testing::Values(SoundRow{"Wave", "@", "disk", true},
                                           SoundRow{"RelativeNameInTheDataDirectory", "@data", "disk", true},
                                           SoundRow{"EmptyText", "", "disk", false},
                                           SoundRow{"Missing", "/nonexistent/tone.wav", "disk", false},
                                           SoundRow{"NoAudioDevice", "@", "no-such-driver", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the custom pointer ----

// Custom Cursor bound to a short right click, the pointer over an
// application that shows the standard arrow: eleven uses walk the cycle,
// the tenth brings the desktop's own arrow back, and the end puts it back.
// The program with Custom Cursor bound to the short right click.
class CustomCursorTrigger : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(d.ok);
    program.writeSettings("Trigger [151]=78\n");
    ASSERT_TRUE(d.start(program, child));
  }
  Desk d;
  Program program{d.server.name()};
  xtest_env::Child child;
};

TEST_F(CustomCursorTrigger, ElevenUsesWalkTheCycleAndTheEndRestoresTheArrow) {
  const Shown arrow = d.overTheApp();
  ASSERT_GT(arrow.width, 0);

  struct Hot {
    int x, y;
  };
  const Hot hot[] = {{31, 11}, {0, 15}, {0, 0}, {31, 11}, {1, 7}, {10, 14}, {10, 0}, {9, 1}, {0, 0}};
  Shown last = arrow;
  for (int use = 1; use <= 11; ++use) {
    SCOPED_TRACE("use " + std::to_string(use));
    d.hold(3, 100);
    const Shown now = d.pointerAfter(last);
    if (use == 10) {
      EXPECT_EQ(now, arrow) << "the original arrow";
    } else {
      const Hot h = hot[use == 11 ? 0 : use - 1];
      EXPECT_EQ(now.width, 32);
      EXPECT_EQ(now.height, 32);
      EXPECT_EQ(now.xhot, h.x);
      EXPECT_EQ(now.yhot, h.y);
    }
    last = now;
    d.sleep(300ms);
  }
  EXPECT_EQ(d.app->count(ButtonPress, 3), 0u);
  child.stop();  // SIGTERM
  EXPECT_TRUE(d.waitFor([&] { return d.cursor() == arrow; })) << "the end puts the standard arrow back";
}

enum class End { Close, Kill };
class CustomCursorEnd : public CustomCursorTrigger, public ::testing::WithParamInterface<End> {};

// Closing the icon's window puts the arrow back; a killed program leaves its
// picture, which the next start repairs.
TEST_P(CustomCursorEnd, LeavesTheStandardArrow) {
  const Shown arrow = d.overTheApp();
  d.hold(3, 100);
  const Shown custom = d.pointerAfter(arrow);
  ASSERT_EQ(custom.xhot, 31);

  if (GetParam() == End::Close) {
    d.closeTheIcon();
    ASSERT_TRUE(d.waitFor([&] { return !child.running(); }));
    EXPECT_TRUE(d.waitFor([&] { return d.cursor() == arrow; }));
    return;
  }
  ::kill(child.pid(), SIGKILL);
  ASSERT_TRUE(d.waitFor([&] { return !child.running(); }));
  d.sleep(300ms);
  EXPECT_EQ(d.cursor(), custom) << "a killed program's picture stays";
  xtest_env::Child next;
  ASSERT_TRUE(d.start(program, next));
  EXPECT_TRUE(d.waitFor([&] { return d.cursor() == arrow; })) << "the next start repairs it";
  next.stop();
  EXPECT_EQ(d.cursor(), arrow) << "an end without a use leaves the arrow";
}

INSTANTIATE_TEST_SUITE_P(Ends, CustomCursorEnd, ::testing::Values(End::Close, End::Kill),
                         [](const auto& info) { return std::string(info.param == End::Close ? "Close" : "Kill"); });

// Over the open toolbar, on the bare root window (whose own pointer is the
// server's X), the pointer is the desktop's arrow; a click on Custom Cursor
// keeps the toolbar and the pointer over it shows the new picture.
TEST(CustomCursorOnX, OnTheToolbarThePointerShowsTheNewPicture) {
  Desk d;
  ASSERT_TRUE(d.ok);
  // Custom Cursor joins the default toolbar as its eighth button.
  Program program(d.server.name());
  program.writeSettings("ToolBit [64]=1\n");
  xtest_env::Child child;
  ASSERT_TRUE(d.start(program, child));
  const Shown arrow = d.overTheApp();
  const int px = 150, py = 420;  // below the application: the strip lies on the root window
  d.user->moveTo(px, py);
  const Shown root = d.pointerAfter(arrow);
  d.hold(3, 1200);
  ASSERT_TRUE(d.waitFor([&] { return d.stripOnRoot(px, py); })) << "the toolbar shows at the pointer";
  EXPECT_TRUE(d.waitFor([&] { return d.cursor() == arrow; })) << "over the toolbar the desktop's arrow, not the root's";

  const int button = 8;
  d.user->moveTo(px - 12 + button * 24 - 12, py);
  d.hold(1, 100);
  const Shown now = d.pointerAfter(arrow);
  EXPECT_EQ(now.width, 32);
  EXPECT_EQ(now.xhot, 31);
  EXPECT_EQ(now.yhot, 11);
  EXPECT_FALSE(now == root);
  d.sleep(300ms);
  EXPECT_TRUE(d.stripOnRoot(px, py)) << "the toolbar stays";
  child.stop();
  EXPECT_TRUE(d.waitFor([&] {
    d.user->moveTo(300, 200);
    return d.cursor() == arrow;
  }));
}

// ---- Clear Screen ----

class ClearScreenOnX : public ::testing::TestWithParam<Presentation> {};

// A pen stroke, a drag box and a stamp's copy over the application, then
// Clear Screen from the toolbar: the screen holds the application's pixels
// and nothing else.
TEST_P(ClearScreenOnX, LeavesTheApplicationsPixelsOnly) {
  Desk d(GetParam().compositor, GetParam().kind);
  ASSERT_TRUE(d.ok);
  Program program(d.server.name());
  // A short right click: Box [Drag]; a right double click: Box [Solid], a stamp.
  program.writeSettings("Trigger [151]=6\nTrigger [153]=50\n");
  xtest_env::Child child;
  ASSERT_TRUE(d.start(program, child));
  const std::vector<unsigned long> before = ScreenPixels(d.user->dpy());
  // The left button held from one point to another in ten moves.
  auto drag = [&](int x0, int y0, int x1, int y1) {
    d.user->moveTo(x0, y0);
    d.user->button(1, true);
    d.sleep(100ms);
    for (int k = 1; k <= 10; ++k) {
      d.user->moveTo(x0 + (x1 - x0) * k / 10, y0 + (y1 - y0) * k / 10);
      d.sleep(15ms);
    }
    d.sleep(100ms);
    d.user->button(1, false);
  };
  const int px = 250, py = 200;
  d.user->moveTo(px, py);
  d.hold(3, 1200);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(px + 30, py) != kGreen; })) << "the toolbar";
  d.hold(1, 100);  // the pen, the first button, lies under the pointer
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(px + 30, py) == kGreen; })) << "the toolbar is gone";
  drag(150, 150, 350, 150);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(250, 150) == 0xFF0000; })) << "a red stroke";
  d.hold(3, 100);  // the pen ends
  d.sleep(700ms);  // longer than a double click takes

  d.user->moveTo(300, 260);
  d.hold(3, 100);  // Box [Drag], once the click is told from a double click
  ASSERT_TRUE(d.waitFor([&] { return d.programHoldsThePointer(); })) << "Box [Drag] waits for its drag";
  drag(200, 250, 400, 320);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(300, 250) != kGreen && d.user->pixel(200, 285) != kGreen; }))
      << "a box";
  d.hold(3, 100);  // the box tool ends
  d.sleep(700ms);

  // Box [Solid] floats at the pointer; a click leaves a red copy, which stays
  // when the stamp moves on and when it ends.
  d.user->moveTo(420, 100);
  d.hold(3, 80);
  d.sleep(100ms);
  d.hold(3, 80);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(440, 110) == 0xFF0000; })) << "the floating box";
  d.hold(1, 50);
  d.sleep(400ms);  // the drop's flash
  d.user->moveTo(420, 380);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(440, 390) == 0xFF0000; })) << "the box moved on";
  d.hold(3, 100);  // the stamp ends
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(440, 390) != 0xFF0000; })) << "the floating box goes";
  ASSERT_EQ(d.user->pixel(440, 110), 0xFF0000u) << "the copy stays";
  d.sleep(700ms);

  // The toolbar again, the pen's button under the pointer; Clear Screen is the eighth.
  d.user->moveTo(px, py);
  d.hold(3, 1200);
  ASSERT_TRUE(d.waitFor([&] { return d.user->pixel(px + 30, py) != kGreen; }));
  d.user->moveTo(px - 12 + 8 * 24 - 12, py);
  d.hold(1, 100);
  EXPECT_TRUE(d.waitFor([&] { return ScreenPixels(d.user->dpy()) == before; })) << "only the application's pixels";
  child.stop();
}

INSTANTIATE_TEST_SUITE_P(Presentations, ClearScreenOnX, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
