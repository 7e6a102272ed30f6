// The tour's driver on a private X server: a screenshot shows the pointer
// where it is, and a picture that is not what its step must show fails the
// tour, naming the step.
#include <gtest/gtest.h>

#include <QImage>

#include <X11/extensions/Xfixes.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "program_fixture.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct Played {
  int status = -1;
  std::string said;
};

// Plays a script with the driver on the server, screenshots into dir.
Played Play(const std::string& display, const orvanta::testing::TempDir& dir, const std::string& script) {
  std::ofstream(dir / "steps") << script;
  xtest_env::Child driver;
  xtest_env::ChildOptions options;
  options.errorFile = dir / "said";
  driver.start({"/bin/sh", "-c", std::string("exec '") + TOUR_DRIVER + "' '" + dir.path() + "' < '" + (dir / "steps") + "'"},
               display, options);
  Played run;
  run.status = driver.wait(60s);
  run.said = e2e::ReadFile(dir / "said");
  return run;
}

TEST(TourDriver, AWrongPictureFailsTheTourNamingItsStep) {
  xtest_env::XServer server;  // a black screen
  ASSERT_TRUE(server.ok());
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir,
                       "step 01-black\nmove 100 100\nshot\nexpect color 10 10 000000\n"
                       "step 02-must-be-white\nshot\nexpect color 10 10 FFFFFF\nexpect count FF0000 0 0 50 50 1\n"
                       "step 03-pointer\nmove 20 30\nexpect pointer 20 31\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said,
            "tour: step 02-must-be-white: the pixel at (10, 10) is 000000, not FFFFFF\n"
            "tour: step 02-must-be-white: 0 pixels of FF0000 in (0, 0)-(50, 50), fewer than 1\n"
            "tour: step 03-pointer: the pointer is at (20, 30), not (20, 31)\n"
            "tour: 3 check(s) failed\n");
  EXPECT_TRUE(fs::exists(dir / "01-black.png")) << "every screenshot is still written";
  EXPECT_TRUE(fs::exists(dir / "02-must-be-white.png"));
}

TEST(TourDriver, ScreenshotsShowThePointerWhereItIs) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir,
                       "step 01-here\nmove 100 100\nwait 100\nshot\nexpect same 01-here 0 0 640 480\n"
                       "step 02-there\nmove 300 200\nwait 100\nshot\nexpect same 01-here 0 0 640 480\n");
  ASSERT_EQ(run.status, 0) << run.said;
  const QImage here(QString::fromStdString(dir / "01-here.png")), there(QString::fromStdString(dir / "02-there.png"));
  ASSERT_FALSE(here.isNull() || there.isNull());
  const auto drawn = [](const QImage& image, int x0, int y0) {
    int n = 0;
    for (int y = y0; y < y0 + 16; ++y)
      for (int x = x0 - 8; x < x0 + 16; ++x) n += (image.pixel(x, y) & 0xFFFFFF) != 0;
    return n;
  };
  EXPECT_GT(drawn(here, 100, 100), 10) << "the pointer drawn at (100, 100)";
  EXPECT_EQ(drawn(here, 300, 200), 0);
  EXPECT_GT(drawn(there, 300, 200), 10) << "and then at (300, 200)";
  EXPECT_EQ(drawn(there, 100, 100), 0);
}

// The pointer's picture is checked by its size and hot spot: the root
// window's own pointer passes as it is and fails as anything else.
TEST(TourDriver, ThePointersPictureIsCheckedBySizeAndHotSpot) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::User user(server.name());
  user.moveTo(100, 100);
  XFixesCursorImage* shown = nullptr;
  ASSERT_TRUE(xtest_env::WaitFor([&] { return (shown = XFixesGetCursorImage(user.dpy())) != nullptr; }, [] {}));
  const std::string actual = std::to_string(shown->width) + " " + std::to_string(shown->height) + " " +
                             std::to_string(shown->xhot) + " " + std::to_string(shown->yhot);
  const std::string said = "the pointer's picture is " + std::to_string(shown->width) + " x " +
                           std::to_string(shown->height) + " at (" + std::to_string(shown->xhot) + ", " +
                           std::to_string(shown->yhot) + "), not 32 x 32 at (31, 11)";
  XFree(shown);
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir,
                          "step 01-root\nshot\nexpect cursor " + actual + "\nstep 02-hand\nshot\nexpect cursor 32 32 31 11\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said, "tour: step 02-hand: " + said + "\ntour: 1 check(s) failed\n");
}

// An "until" waits for what comes later and fails, naming the step, on what
// never comes.
TEST(TourDriver, UntilWaitsForWhatComesAndFailsOnWhatNeverDoes) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::TestApp app(server.name(), 0, 0, 100, 100, 0xFF0000);
  ASSERT_TRUE(app.ok());
  std::thread later([&] {
    std::this_thread::sleep_for(800ms);
    app.setColor(0x0000FF);
  });
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir,
                          "step 01-blue-comes\nuntil color 10 10 0000FF\nshot\nexpect color 10 10 0000FF\n"
                          "step 02-green-never\npatience 1\nuntil color 10 10 00FF00\n");
  later.join();
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said,
            "tour: step 02-green-never: never came within 1 s: the pixel at (10, 10) is 0000FF, not 00FF00\n"
            "tour: 1 check(s) failed\n");
}

TEST(TourDriver, TypeGivesEveryCharacterWithShiftWhereItNeedsIt) {
  xtest_env::XServer server;
  ASSERT_TRUE(server.ok());
  xtest_env::TestApp app(server.name(), 0, 0, 100, 100, 0xFF0000);
  ASSERT_TRUE(app.ok());
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir, "type aB1_$z\n");
  ASSERT_EQ(run.status, 0) << run.said;
  EXPECT_TRUE(xtest_env::WaitFor([&] { return app.typed() == "aB1_$z"; }, [&] { app.pump(); })) << app.typed();
}

// The checks of a window, of a colour's span and of a saved picture hold of
// the right thing and fail on a wrong one, each saying what it found.
TEST(TourDriver, WindowSpanAndBitmapChecksSayWhatTheyFound) {
  xtest_env::XServer server;  // a black screen
  ASSERT_TRUE(server.ok());
  xtest_env::TestApp app(server.name(), 20, 0, 100, 10, 0xFF0000);
  ASSERT_TRUE(app.ok());
  orvanta::testing::TempDir dir;
  // A 24-bit bitmap of 4 x 3 black pixels but a white one at (2, 1); rows
  // bottom up, each padded to 4 bytes.
  std::string pixels;
  for (int y = 2; y >= 0; --y) {
    for (int x = 0; x < 4; ++x) pixels += x == 2 && y == 1 ? std::string(3, '\xff') : std::string(3, '\0');
  }
  auto le = [](std::uint32_t v, int n) {
    std::string b;
    for (int i = 0; i < n; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
    return b;
  };
  const std::string header = "BM" + le(54 + static_cast<std::uint32_t>(pixels.size()), 4) + le(0, 4) + le(54, 4) +
                             le(40, 4) + le(4, 4) + le(3, 4) + le(1, 2) + le(24, 2) + le(0, 4) +
                             le(static_cast<std::uint32_t>(pixels.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 8);
  const std::string file = dir / "slide.bmp";
  std::ofstream(file, std::ios::binary) << header << pixels;
  const Played run = Play(server.name(), dir,
                          "step 01-red-bar\nshot\n"
                          "expect window test application\nexpect no-window test application\n"
                          "expect window nothing of that name\n"
                          "expect width FF0000 0 0 640 10 100 100\nexpect width FF0000 0 0 640 10 101 200\n"
                          "expect bitmap " + file + " 4 3\nexpect bitmap " + file + " 4 4\n"
                          "expect bitmap " + (dir / "gone.bmp") + " 4 3\n"
                          "expect bitmap-same " + file + " 01-red-bar 0 0 2 3 200 200\n"
                          "expect bitmap-same " + file + " 01-red-bar 0 0 4 3 200 200\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said,
            "tour: step 01-red-bar: a window \"test application\" is shown\n"
            "tour: step 01-red-bar: no window \"nothing of that name\" is shown\n"
            "tour: step 01-red-bar: FF0000 spans 100 columns in (0, 0)-(640, 10), not 101 to 200\n"
            "tour: step 01-red-bar: " + file + " is a 24-bit picture of 4 x 3, not a 24-bit picture of 4 x 4\n"
            "tour: step 01-red-bar: " + (dir / "gone.bmp") + " is missing, not a 24-bit picture of 4 x 3\n"
            "tour: step 01-red-bar: (0, 0)-(4, 3) of " + file +
            " is not step 01-red-bar's from (200, 200) (1 pixels differ)\n"
            "tour: 6 check(s) failed\n");
}

// A "reach" ends with the pointer where it was sent, also while it nudges it
// for a check that never holds.
TEST(TourDriver, ReachLeavesThePointerWhereItWasSent) {
  xtest_env::XServer server;  // a black screen
  ASSERT_TRUE(server.ok());
  orvanta::testing::TempDir dir;
  const Played run = Play(server.name(), dir,
                          "step 01-there\nreach 50 60 pointer 50 60\n"
                          "step 02-never-white\npatience 2\nreach 70 80 color 10 10 FFFFFF\nexpect pointer 70 80\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.said,
            "tour: step 02-never-white: never came within 2 s: the pixel at (10, 10) is 000000, not FFFFFF\n"
            "tour: 1 check(s) failed\n");
}

}  // namespace
