// The simulated screen: repainting, our pop-up windows, display settings,
// failing bitmaps, and the services with a face.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/gdi/dc.h"
#include "platform/sim/desktop.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"
#include "support/temp_dir.h"

namespace platform {
namespace {

using namespace user;

// Drives the simulated screen through the drawing, window and dialog functions, then checks the
// outcome from the desktop's side: its pixels, the box around what the program drew, and its
// records of boxes, beeps and file dialogs. One hatched application window gives the drawing tests
// something to cover and restore. Answers to boxes and file dialogs are scripted before the call
// that uses them.
class Screen : public ::testing::Test {
 protected:
  sim::Desktop desk;
  // Must stay below desk, because members are initialised in order of declaration and this one
  // calls it.
  Hwnd app = desk.addApplication({"Page", {100, 100, 400, 300}, 0x00FFFF, gdi::HS_DIAGCROSS, {"text"}});
};

TEST_F(Screen, InvalidatingRepaintsEveryWindowAndRemovesOurDrawing) {
  // Sampled rather than written as a constant, since the hatch decides which colour this pixel
  // has.
  const ColorRef before = desk.pixel(200, 200);
  EXPECT_EQ(desk.ownedBox(), Rect{}) << "applications paint the live desktop";
  {
    auto dc = GetDC(0);
    ASSERT_TRUE(dc);
    gdi::PatBlt(*dc, 150, 150, 100, 100, gdi::BLACKNESS);
  }
  EXPECT_EQ(desk.pixel(200, 200), 0u);
  // Right and bottom are exclusive: 150 + 100 = 250.
  EXPECT_EQ(desk.ownedBox(), (Rect{150, 150, 250, 250}));
  InvalidateScreen();
  EXPECT_EQ(desk.pixel(200, 200), before);
  EXPECT_EQ(desk.ownedBox(), Rect{});
  EXPECT_EQ(desk.repaints(), 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 480);
}

TEST_F(Screen, PopupsLieAboveApplicationsAndLeaveNothingWhenGone) {
  const ColorRef under = desk.pixel(160, 160);
  // The window is 100 by 50 pixels, so the fill below covers it completely.
  const Hwnd popup = CreateWindowObject({WindowKind::Popup, "", {150, 150, 250, 200}}, {});
  {
    auto dc = GetDC(popup);
    ASSERT_TRUE(dc);
    // Coordinates are relative to the window. Drawing while it is hidden goes into the window's
    // own picture, which appears when it is shown.
    gdi::PatBlt(*dc, 0, 0, 100, 50, gdi::WHITENESS);
  }
  EXPECT_EQ(desk.pixel(160, 160), under) << "not shown yet";
  ShowWindow(popup, SW_SHOWNA);
  EXPECT_EQ(desk.pixel(160, 160), 0xFFFFFFu);
  EXPECT_EQ(GetActiveWindow(), app) << "showing a pop-up never activates it";
  {
    auto dc = GetDC(popup);
    // Covers screen pixels 160 to 164 both ways, so (162, 162) turns black.
    gdi::PatBlt(*dc, 10, 10, 5, 5, gdi::BLACKNESS);  // drawing while shown shows at once
  }
  EXPECT_EQ(desk.pixel(162, 162), 0u);
  InvalidateScreen();
  EXPECT_EQ(desk.pixel(162, 162), 0u) << "a repaint keeps our window's own picture";
  DestroyWindow(popup);
  EXPECT_EQ(desk.pixel(160, 160), under);
  EXPECT_EQ(desk.ownedBox(), Rect{});
}

TEST_F(Screen, DisplayCapabilitiesAndFailingBitmaps) {
  EXPECT_EQ(GetDeviceCaps(BITSPIXEL), 24);
  desk.setDisplayCaps(2, 1, 1);
  EXPECT_EQ(GetDeviceCaps(NUMCOLORS), 2);
  // Colour depth is the product of planes and bits per pixel, here 1 times 1.
  EXPECT_EQ(GetDeviceCaps(PLANES) * GetDeviceCaps(BITSPIXEL), 1);

  // The limit counts pixels and includes the limit itself: 32 * 32 = 1024 passes, 640 * 480 fails.
  desk.failBitmapsFrom(640 * 480);
  EXPECT_TRUE(gdi::CreateCompatibleBitmap(32, 32));
  EXPECT_FALSE(gdi::CreateCompatibleBitmap(640, 480));
  // A limit of 0 makes any size count, and the second argument names the first creation to fail.
  // Both creating functions share that count.
  desk.failBitmapsFrom(0, 2);
  EXPECT_TRUE(gdi::CreateCompatibleBitmap(4, 4));
  EXPECT_FALSE(gdi::CreateCompatibleBitmap(4, 4)) << "the second creation on";
  EXPECT_FALSE(gdi::CreateBitmap(4, 4, 1, 1));
  // Two zeros switch the failures off again, even for a full-screen bitmap.
  desk.failBitmapsFrom(0, 0);
  EXPECT_TRUE(gdi::CreateCompatibleBitmap(640, 480));
}

TEST_F(Screen, MessageBoxesAreAnsweredAsScriptedAndRecorded) {
  // An answer serves one box; the Yes/No box further down falls back to its default.
  desk.answerNextBox(IDNO);
  EXPECT_EQ(MessageBox(0, "Delete?", "Orvanta", MB_YESNO | MB_ICONQUESTION), IDNO);
  EXPECT_EQ(MessageBox(app, "Warning", "Orvanta", MB_OK | MB_ICONEXCLAMATION), IDOK);
  EXPECT_EQ(MessageBox(0, "Again?", "Orvanta", MB_YESNO), IDYES) << "unscripted: the first button";
  ASSERT_EQ(desk.boxes().size(), 3u);
  EXPECT_EQ(desk.boxes()[1].owner, app);
  EXPECT_EQ(desk.boxes()[1].style, MB_OK | MB_ICONEXCLAMATION);
  MessageBeep(1);
  MessageBeep(0);
  EXPECT_EQ(desk.beeps(), (std::vector<unsigned>{1, 0}));

  std::string path;
  EXPECT_FALSE(GetOpenFileName(0, "Sound", "Wave files|*.wav", path)) << "unscripted: cancelled";
  desk.answerNextFileDialog("/tmp/a.wav");
  ASSERT_TRUE(GetOpenFileName(0, "Sound", "Wave files|*.wav", path));
  EXPECT_EQ(path, "/tmp/a.wav");
  // A full request is recorded as asked; the answer replaces its path.
  OpenFileName request{7, "Orvanta", "Wave Files|*.wav", "wav", "/usr/share/sounds", "/x/old.wav", true};
  desk.answerNextFileDialog("/x/new.wav");
  ASSERT_TRUE(GetOpenFileName(request));
  EXPECT_EQ(request.path, "/x/new.wav");
  // The cancelled dialog is recorded too, so the full request is at index 2. Its record keeps the
  // old path, although the answer has overwritten the request.
  ASSERT_EQ(desk.fileDialogs().size(), 3u);
  EXPECT_EQ(desk.fileDialogs()[2].path, "/x/old.wav");
  EXPECT_EQ(desk.fileDialogs()[2].initialDir, "/usr/share/sounds");
  EXPECT_EQ(desk.fileDialogs()[2].defaultExt, "wav");
  EXPECT_EQ(desk.fileDialogs()[2].owner, 7u);
  // Retry/Cancel boxes are cancelled unless scripted.
  EXPECT_EQ(MessageBox(0, "x.bmp could not be deleted.", "Orvanta", MB_RETRYCANCEL), IDCANCEL);
  EXPECT_TRUE(WinHelp("/x/Orvantix.html", HELP_INDEX));
  desk.setHelpOpens(false);
  EXPECT_FALSE(WinHelp("/x/Orvantix.html", HELP_INDEX)) << "scripted: no viewer";
  // Quitting help succeeds even while opening it is scripted to fail.
  EXPECT_TRUE(WinHelp("/x/Orvantix.html", HELP_QUIT));
  desk.setHelpOpens(true);
  TraceLine("1 2");
  // The failed call counts as well as the two that succeeded.
  ASSERT_EQ(desk.helpCalls().size(), 3u);
  EXPECT_EQ(desk.traceLines(), (std::vector<std::string>{"1 2"}));
}

TEST_F(Screen, ScreenshotIsAPng) {
  orvanta::testing::TempDir dir;
  ASSERT_TRUE(desk.savePng(dir / "shot.png"));
  std::ifstream in(dir / "shot.png", std::ios::binary);
  char sig[8] = {};
  in.read(sig, 8);
  // The first byte of a PNG signature is not a letter, so the comparison takes bytes 1 to 3. The
  // array starts zeroed, so a failed read cannot match.
  EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

}  // namespace
}  // namespace platform
