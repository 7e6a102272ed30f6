// Screen capture to slides with the real program over a test application
// on a private X server, with and without a compositing manager: the name
// typed into the dialog with no click, and what the saved file holds.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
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
  void type(const std::string& text) {
    for (char c : text) {
      const KeySym k = XStringToKeysym(std::string(1, c).c_str());
      desk->user->key(k, true);
      desk->user->key(k, false);
    }
    desk->user->key(XK_Return, true);
    desk->user->key(XK_Return, false);
  }
  bool dialogShown() { return !xtest_env::WindowsNamed(desk->user->dpy(), "Enter slide name").empty(); }
  fs::path slide(const std::string& name) const { return fs::path(program->dir.path()) / "Slides" / (name + ".bmp"); }

};

TEST_P(CaptureOnX, CaptureScreenSavesTheScreenUnderTheTypedName) {
  startWith(56, Program::Portable);
  // The screen as it is once a compositor has shown every window.
  ASSERT_TRUE(desk->waitFor([&] { return desk->user->pixel(200, 200) == kGreen; }));
  std::vector<unsigned long> screen = desk->user->pixels(0, 0, 640, 480);
  for (int i = 0; i < 20; ++i) {
    std::this_thread::sleep_for(100ms);
    const auto again = desk->user->pixels(0, 0, 640, 480);
    if (again == screen) break;
    screen = again;
  }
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

INSTANTIATE_TEST_SUITE_P(Presentations, CaptureOnX, ::testing::ValuesIn(kPresentations), PresentationName);

}  // namespace
