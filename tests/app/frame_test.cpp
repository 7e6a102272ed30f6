// The program's frame on the simulated desktop: start-up, the two faces of
// the main window, OK and closing.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/frame.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "platform/user/instance.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/temp_dir.h"

namespace orvanta::app {
namespace {

namespace user = platform::user;

// A configuration screen that keeps what it is given and hands back what
// the test put in it.
class FakeScreen : public ConfigurationFace {
 public:
  void Show() override { shown = true; }
  void Hide() override { shown = false; }
  bool Shown() const override { return shown; }
  void WriteRecord(const ScreenRecord& r) override { record = r; }
  ScreenRecord ReadRecord() const override { return record; }
  void UpdateControlStates(bool hooks) override { controlsEnabled = hooks; }
  void SetControlText(int id, const std::string& text) override { texts[id] = text; }
  void SetEnabled(bool e) override { enabled = e; }
  void RepaintToolList() override { ++toolListRepaints; }
  void ShowAbout() override { ++abouts; }

  bool shown = false, controlsEnabled = false, enabled = true;
  int toolListRepaints = 0, abouts = 0;
  ScreenRecord record;
  std::map<int, std::string> texts;
};

HookLibrary Library() { return {SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS}; }

class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    ptrhooks::ResetLibraryState();
    frame.MakeConfiguration = [this](user::Hwnd) {
      auto s = std::make_unique<FakeScreen>();
      screen = s.get();
      return s;
    };
    frame.Ended = [this] { ended = true; };
  }
  std::string settingsFile() const { return dir.path() + "/Orvantix.ini"; }

  platform::sim::Desktop desk;
  orvanta::testing::TempDir dir;
  Frame frame{Library()};
  FakeScreen* screen = nullptr;
  bool ended = false;
};

TEST_F(FrameTest, AFreshStartRunsAsAnIconWithTheHooksAndTheDefaultToolbar) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  EXPECT_TRUE(desk.mainIconShown());
  EXPECT_TRUE(frame.HooksInstalled);
  EXPECT_EQ(desk.interest(), platform::HookInterest::RightButton);
  EXPECT_EQ(frame.Tables.ToolbarCount(), 9);
  EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/Slides")) << "the default slide directory is made";
  EXPECT_EQ(screen->texts[kButtonChangeDirectory], "&Change Directory - slides");
  // A long right click calls up the toolbar.
  desk.moveAt(0, {300, 200});
  desk.pressAt(10, platform::sim::Button::Right);
  desk.releaseAt(700, platform::sim::Button::Right);
  desk.advance(800);
  EXPECT_EQ(frame.Tables.CurrentTool, kToolbarTool);
}

TEST_F(FrameTest, AMissingPlatformPieceIsToldAndEndsTheStart) {
  desk.setPlatformCheck("The X server lacks XTest.");
  EXPECT_FALSE(frame.Start(dir.path() + "/"));
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "The X server lacks XTest.");
  EXPECT_EQ(desk.boxes()[0].owner, 0u) << "start-up messages have no owner";
  EXPECT_FALSE(desk.mainIconShown());
  EXPECT_FALSE(frame.HooksInstalled);
}

TEST_F(FrameTest, ASecondInstanceIsRefusedAndTheFirstGoesOn) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  Frame second(Library());
  EXPECT_FALSE(second.Start(dir.path() + "/"));
  ASSERT_FALSE(desk.boxes().empty());
  EXPECT_EQ(desk.boxes().back().text, "The program is already active.");
  EXPECT_EQ(desk.boxes().back().caption, "Orvanta");
  EXPECT_TRUE(frame.HooksInstalled);
}

TEST_F(FrameTest, ClosingTheIconSavesTheSettingsAndEnds) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  frame.Tables.ToolCatalogue[5].Hidden = 0;  // a change made outside OK is not membership
  desk.chooseClose();
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(user::IsWindow(frame.MainWindow));
  ASSERT_TRUE(std::filesystem::exists(settingsFile()));
  EXPECT_EQ(desk.interest(), platform::HookInterest::None) << "the hooks are gone";
}

TEST_F(FrameTest, EndOfSessionSavesTheSettingsToo) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  user::PostMessage(frame.MainWindow, user::WM_ENDSESSION, 1, 0);
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
}

// An end asked for from outside (an end signal) at three moments.
TEST_F(FrameTest, AnEndBeforeAnythingWasReadStopsTheStartWithNothingToSave) {
  EXPECT_FALSE(frame.RequestEnd()) << "nothing to save: the caller may end the process at once";
  EXPECT_FALSE(frame.Start(dir.path() + "/"));
  EXPECT_TRUE(frame.Interrupted);
  EXPECT_FALSE(desk.mainIconShown());
  EXPECT_FALSE(std::filesystem::exists(settingsFile()));
}

// An end before the settings were read ends the process at once; the claim's
// file goes with it, as at a clean end.
TEST_F(FrameTest, AnEndWithNothingToSaveLetsTheClaimGoAtOnce) {
  const std::string lock = user::InstanceLockPath("orvanta");
  desk.setPlatformCheck("The X server lacks XTest.");  // a box after the claim, before the settings
  bool held = false, refused = false;
  desk.whileBoxShown = [&](const platform::sim::ShownBox&) {
    held = std::filesystem::exists(lock);
    refused = !frame.RequestEnd();
    frame.ReleaseClaim();
  };
  EXPECT_FALSE(frame.Start(dir.path() + "/"));
  EXPECT_TRUE(held) << "the claim was held while the box was up";
  EXPECT_TRUE(refused) << "nothing to save: the caller ends the process";
  EXPECT_FALSE(std::filesystem::exists(lock));
}

TEST_F(FrameTest, AnEndDuringTheStartAfterTheSettingsWereReadEndsItOnceItCanWithTheSettingsSaved) {
  desk.failBitmapsFrom(640 * 480);  // a box during the window's set-up, after the settings were read
  bool asked = false;
  desk.whileBoxShown = [&](const platform::sim::ShownBox&) { asked = asked || frame.RequestEnd(); };
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  EXPECT_TRUE(asked) << "the request is taken: the settings are there to save";
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
}

TEST_F(FrameTest, AnEndWhileRunningClosesTheProgramAsTheSessionsEndDoes) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  frame.Tables.TriggerTool(151) = 43;
  EXPECT_TRUE(frame.RequestEnd());
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_FALSE(user::IsWindow(frame.MainWindow));
  Frame next(Library());
  ptrhooks::ResetLibraryState();
  ASSERT_TRUE(next.Start(dir.path() + "/"));
  EXPECT_EQ(next.Tables.TriggerTool(151), 43);
}

// A save that fails at the end is told with its reason; nothing is written.
TEST_F(FrameTest, ASaveThatFailsAtTheEndIsToldWithItsReason) {
  std::vector<std::string> lines;
  frame.LogLine = [&](const std::string& line) { lines.push_back(line); };
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  std::filesystem::remove_all(dir.path());  // the program's folder went away under it
  desk.chooseClose();
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_EQ(lines, std::vector<std::string>{"cannot save the settings to " + settingsFile() +
                                            ": No such file or directory; the file on disk is left as it was"});
}

TEST_F(FrameTest, ConfigurationComesUpFromTheIconAndOkChecksTheToolCount) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  desk.chooseConfiguration();
  desk.settle();
  ASSERT_TRUE(screen->shown);
  EXPECT_FALSE(desk.mainIconShown());
  EXPECT_EQ(screen->record.ToolSelection.size(), 9u) << "the screen was filled";

  struct Row {
    int tools;
    const char* refusal;  // null: accepted
  };
  for (const Row r : {Row{0, "At least one tool must be included on the toolbar."},
                      Row{26, "The toolbar cannot hold more than 25 tools."}, Row{25, nullptr}}) {
    screen->record.ToolSelection.clear();
    for (int i = 0; i < r.tools; ++i) screen->record.ToolSelection.insert(i);
    const auto boxes = desk.boxes().size();
    user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
    if (r.refusal) {
      ASSERT_EQ(desk.boxes().size(), boxes + 1);
      EXPECT_EQ(desk.boxes().back().text, r.refusal);
      EXPECT_EQ(desk.boxes().back().owner, frame.MainWindow);
      EXPECT_TRUE(screen->shown) << "the screen stays open";
      EXPECT_EQ(frame.Tables.ToolbarCount(), 9) << "nothing applied";
    } else {
      EXPECT_EQ(desk.boxes().size(), boxes);
      EXPECT_FALSE(screen->shown);
      EXPECT_TRUE(desk.mainIconShown());
      EXPECT_EQ(frame.Tables.ToolbarCount(), 25);
    }
  }
}

TEST_F(FrameTest, ATriggerWhileConfiguringWarnsInsteadOfStarting) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  desk.chooseConfiguration();
  desk.settle();
  user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerLongClick, 0);
  desk.settle();
  EXPECT_EQ(frame.Tables.CurrentTool, kIdleTool);
  ASSERT_FALSE(desk.boxes().empty());
  EXPECT_EQ(desk.boxes().back().text, "Cannot activate tools while the\rconfiguration screen is displayed!");
}

TEST_F(FrameTest, WithoutMemoryForTheToolsTheyStayOffUntilDefaultsAndOk) {
  desk.failBitmapsFrom(640 * 480);  // the screen copies cannot be made
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  EXPECT_FALSE(frame.HooksInstalled);
  EXPECT_EQ(frame.Config.ToolsOK, 0);
  ASSERT_FALSE(desk.boxes().empty());
  EXPECT_EQ(desk.boxes().back().text.rfind("Warning:\r\rCould not reserve enough memory for Tools!", 0), 0u);
  EXPECT_FALSE(screen->controlsEnabled);
  desk.failBitmapsFrom(0);
  desk.chooseConfiguration();
  desk.settle();
  frame.Config.ToolsOK = 1;  // what Defaults does
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
  EXPECT_TRUE(frame.HooksInstalled);
  EXPECT_TRUE(screen->controlsEnabled);
}

TEST_F(FrameTest, SettingsWrittenAtExitAreReadAtTheNextStart) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  frame.Tables.TriggerTool(151) = 43;
  frame.Tables.TriggerTool(152) = 0;
  desk.chooseClose();
  desk.settle();
  ptrhooks::ResetLibraryState();
  Frame next(Library());
  ASSERT_TRUE(next.Start(dir.path() + "/"));
  EXPECT_EQ(next.Tables.TriggerTool(151), 43);
  EXPECT_EQ(next.Tables.TriggerTool(152), 0);
}

// Choosing the toolbar's trigger changes the bindings the tool list marks,
// so the list is repainted; a choice of the same name as before too, a
// notification other than a selection change not at all.
TEST_F(FrameTest, TheToolbarTriggerChoiceRepaintsTheToolList) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  screen->record.TriggerChoice = "Right + Left";
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kTriggerList | (CBN_SETFOCUS << 16), 0);
  EXPECT_EQ(screen->toolListRepaints, 0);
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kTriggerList | (CBN_SELCHANGE << 16), 0);
  EXPECT_EQ(screen->toolListRepaints, 1);
  EXPECT_EQ(frame.Tables.TriggerTool(154), kToolbarTool);
}

TEST_F(FrameTest, TheAboutButtonOpensTheAboutDialog) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandAbout | (BN_CLICKED << 16), 0);
  EXPECT_EQ(screen->abouts, 1);
}

// A slide of one colour in the program's slide directory, before the start.
void WriteSlide(const std::string& dir, const std::string& name, platform::ColorRef colour) {
  namespace bitmaps = platform::bitmaps;
  std::filesystem::create_directories(dir + "/Slides");
  bitmaps::Dib dib = bitmaps::Dib::Create(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) dib.setPixel(x, y, colour);
  ASSERT_TRUE(bitmaps::BitmapSaveFile(dib, dir + "/Slides/" + name + ".bmp"));
}

// Preview shows the Slideshow list's selection first, else the Captured
// list's, full screen over the configuration screen until a press.
TEST_F(FrameTest, PreviewShowsTheSelectedSlideUntilAPress) {
  WriteSlide(dir.path(), "inshow", 0x00FF00);
  WriteSlide(dir.path(), "kept", 0x0000FF);
  ASSERT_TRUE(frame.Start(dir.slashed()));
  desk.chooseConfiguration();
  desk.settle();
  const platform::ColorRef before = desk.pixel(320, 240);
  struct Row {
    const char* name;
    int show, captured;
    platform::ColorRef centre;  // 0xFFFFFFFF: no preview
  };
  for (const Row& r : {Row{"both selected: the show's", 0, 0, 0x00FF00}, Row{"captured only", -1, 0, 0x0000FF},
                       Row{"none selected: nothing", -1, -1, 0xFFFFFFFF}}) {
    screen->record.ShowNames = {"inshow"};
    screen->record.CapturedNames = {"kept"};
    screen->record.ShowSelection = r.show;
    screen->record.CapturedSelection = r.captured;
    user::SendMessage(frame.MainWindow, user::WM_COMMAND, kButtonPreview | (BN_CLICKED << 16), 0);
    if (r.centre == 0xFFFFFFFF) {
      EXPECT_EQ(frame.Tables.CurrentTool, kIdleTool) << r.name;
      EXPECT_EQ(desk.pixel(320, 240), before) << r.name;
      continue;
    }
    EXPECT_EQ(frame.Tables.CurrentTool, kSlidePreviewTool) << r.name;
    EXPECT_EQ(desk.pixel(320, 240), r.centre) << r.name;
    user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, ptrhooks::kPreviewPress, 0);
    desk.settle();
    EXPECT_EQ(frame.Tables.CurrentTool, kIdleTool) << r.name;
    EXPECT_EQ(desk.pixel(320, 240), before) << r.name;
  }
}

// Ending the program during a manual show ends the show first: the toolbar
// saved is the one it found, without "Stop Slideshow".
TEST_F(FrameTest, AnEndDuringASlideShowSavesTheToolbarTheShowFound) {
  WriteSlide(dir.path(), "one", 0x00FF00);
  ASSERT_TRUE(frame.Start(dir.slashed()));
  frame.Slides.ShowNames = {"one"};
  frame.Slides.CapturedNames = {};
  frame.Slides.TakeOverLists();
  frame.Tables.TriggerTool(151) = kManualSlideshowTool;
  user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, 151, 0);
  desk.settle();
  ASSERT_TRUE(frame.Tables.SlideshowActive);
  EXPECT_EQ(desk.pixel(320, 240), 0x00FF00u) << "the show is on its first slide";
  desk.chooseClose();
  desk.settle();
  EXPECT_FALSE(frame.Tables.SlideshowActive);
  ptrhooks::ResetLibraryState();
  Frame next(Library());
  ASSERT_TRUE(next.Start(dir.slashed()));
  auto hidden = [&](int tool) {
    return next.Tables.ToolCatalogue[static_cast<std::size_t>(next.Tables.CataloguePositionOf(tool))].Hidden;
  };
  EXPECT_EQ(hidden(kStopSlideshowTool), 1);
  EXPECT_EQ(hidden(kManualSlideshowTool), 1) << "it was not on the toolbar before the show";
}

// The slide delay dialog reports Idle to the hook library while it is open.
TEST_F(FrameTest, TheSlideDelayDialogReportsIdleWhileOpen) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  frame.Tables.CurrentTool = kManualSlideshowTool;
  int reported = -1;
  desk.duringNextDialog([&] { reported = ptrhooks::State().CurrentTool; });
  desk.typeIntoDialog(std::string("12"));
  EXPECT_EQ(frame.AskSlideDelay(kAutoSlideshowTool), 12);
  EXPECT_EQ(reported, kIdleTool);
  EXPECT_FALSE(frame.Dispatcher->DialogBusy);
}

}  // namespace
}  // namespace orvanta::app
