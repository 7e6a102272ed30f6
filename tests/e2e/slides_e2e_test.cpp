// The slide shows of the real program over a test application on a private
// X server, without a compositing manager, under xcompmgr and under picom: the centred slide, the
// steps forward and back, ink going with the slide, the desktop given back
// at the end, and the automatic show's clock.
#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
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
  // Two slides of 320 x 200 on grey, the second starting the Pen; the
  // settings' lines, then the show started at (x, y) by a short right click
  // or, with `doubleClick`, a right double click.
  void startWith(const std::string& settings, bool doubleClick = false, int x = 300, int y = 400) {
    desk = std::make_unique<Desktop>(GetParam().compositor, GetParam().kind);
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
        << Record("NumSlids", 2, 0) << Record("one", 0, 13) << Record("two", kPenPosition, 13);
    program->writeSettings(settings);
    ASSERT_TRUE(program->start(child));
    ASSERT_TRUE(desk->waitFor([&] { return desk->iconShown(); }));
    std::this_thread::sleep_for(300ms);  // the grab is armed at start-up
    desk->user->moveTo(x, y);
    // A compositor may show the application a moment after it is mapped.
    ASSERT_TRUE(waitFor([&] { return at(kAppX + kAppW / 2, kAppY + kAppH / 2) == kGreen; }));
    before = desk->user->pixels(0, 0, 640, 480);
    ASSERT_FALSE(before.empty());
    desk->hold(3, 80);
    if (doubleClick) {
      std::this_thread::sleep_for(100ms);
      desk->hold(3, 80);
    }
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

  std::unique_ptr<Desktop> desk;
  std::unique_ptr<Program> program;
  xtest_env::Child child;
  std::vector<unsigned long> before;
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
  key(XK_Right);
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); })) << "Right: forward";
  desk->hold(3, 80);  // leaves the pen the slide started
  std::this_thread::sleep_for(700ms);
  desk->hold(3, 80);  // a short right click after its 500 ms: back
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "a short right click goes back";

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

TEST_P(Slides, TheAutomaticShowKeepsTimeAndARightPressEndsIt) {
  startWith("Trigger [151]=72\nOption  [72]=2\n");
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "from the first slide";
  const auto shown = std::chrono::steady_clock::now();
  ASSERT_TRUE(waitFor([&] { return showing(kYellow); }));
  const auto next = std::chrono::steady_clock::now();
  EXPECT_GE(next - shown, 1500ms) << "not before its delay";
  ASSERT_TRUE(waitFor([&] { return showing(kCyan); })) << "round again";
  EXPECT_GE(std::chrono::steady_clock::now() - next, 1500ms);
  desk->hold(3, 80);
  EXPECT_TRUE(waitFor([&] { return givenBack(); })) << "a right press ends it and gives the desktop back";
  child.stop();
}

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
