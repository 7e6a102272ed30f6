// The tour's driver on a private X server: a screenshot shows the pointer
// where it is, and a picture that is not what its step must show fails the
// tour, naming the step.
#include <gtest/gtest.h>

#include <QImage>

#include <X11/extensions/Xfixes.h>

#include <filesystem>
#include <fstream>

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

}  // namespace
