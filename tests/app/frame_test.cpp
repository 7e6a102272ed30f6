// The program's frame on the simulated desktop: start-up, the two faces of
// the main window, OK and closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "app/frame.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "platform/user/instance.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/temp_dir.h"
#include "tests/app/fake_screen.h"

namespace orvanta::app {
namespace {

namespace user = platform::user;

// Drives a Frame on a simulated desktop and checks what a user, the disk and the hook library
// would see. The fixture supplies a temporary program directory, a desktop and a frame whose
// configuration screen is a FakeScreen. A test prepares files or desktop behaviour, calls Start,
// then sends window messages or picks from the icon, lets posted work run with settle, and
// compares tables, screen record, message boxes and files. State saved at the end is checked
// either in the files themselves or by starting a second Frame on the same directory, after the
// hook library's shared state has been reset.
HookLibrary Library() { return {SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS}; }

// Members are destroyed in reverse order of declaration, so the frame goes first, while the
// temporary directory and the simulated desktop still exist. Keep desk and dir declared before
// frame.
class FrameTest : public ::testing::Test {
 protected:
  FrameTest() {
    // The hook library's state lives outside the Frame object and survives from one test to the
    // next within the process, so it is cleared before Start can look at it.
    ptrhooks::ResetLibraryState();
    frame.MakeConfiguration = [this](user::Hwnd) {
      auto s = std::make_unique<FakeScreen>();
      // The unique_ptr moves on to the caller, so the fixture keeps a raw pointer to reach the
      // fake. It must be taken before the return, while s still owns the object.
      screen = s.get();
      return s;
    };
    frame.Ended = [this] { ended = true; };
  }
  std::string settingsFile() const { return dir.path() + "/Orvantix.ini"; }
  // The settings file's keys and their values, as written.
  std::map<std::string, std::string> settingsKeys() const {
    std::ifstream in(settingsFile());
    std::map<std::string, std::string> keys;
    // Lines are split at the first '=' and keys keep their trailing spaces: "ToolsOK =0" gives the
    // key "ToolsOK " with the value "0". Lines without '=', such as the section header, are
    // skipped, a repeated key keeps its last value, and a missing file gives an empty map.
    for (std::string line; std::getline(in, line);)
      if (const auto eq = line.find('='); eq != std::string::npos) keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
  }
  void writeSettings(const std::string& lines) const {
    // Replaces the whole file, so call it once and before Start. The temporary stream is closed at
    // the end of the statement, which puts the text on disk before the frame reads it. The caller
    // supplies the line ends.
    std::ofstream(settingsFile()) << "[Orvantix]\n" << lines;
  }
  // An empty bitmap file at relative, its directory made if needed.
  void bitmap(const std::string& relative) const {
    const std::filesystem::path path = dir.path() + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    // Two bytes are enough because the store accepts a slide by its regular file and does not open
    // it. A failed ASSERT leaves this helper, not the calling test.
    ASSERT_TRUE(std::ofstream(path) << "BM");
  }
  std::string bytesOf(const std::string& relative) const {
    // A file that cannot be opened gives an empty string, which listedSlides turns into an empty
    // list and listedShowCount into -1.
    std::ifstream in(dir.path() + "/" + relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void restore() {
    // Start must have succeeded first: it is what puts the icon there and makes the screen, and
    // screen is null until then.
    desk.chooseConfiguration();
    desk.settle();
    ASSERT_TRUE(screen->shown);
  }
  void closeWindow() {
    // Posts the close straight to the main window, so it also works while the configuration screen
    // is open and there is no icon to choose Close from.
    user::PostMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
    desk.settle();
    ASSERT_TRUE(ended);
  }
  // The names of the slide list file's records after its header, in order.
  std::vector<std::string> listedSlides() const {
    const std::string bytes = bytesOf("Slides/Slideshw.ini");
    std::vector<std::string> names;
    // Starts at 95 to step over the header and stops before a partial record. With three slides
    // the file has 380 bytes and names are read at 95, 190 and 285. Reading by c_str relies on the
    // zero that ends the name inside its record.
    for (std::size_t at = 95; at + 95 <= bytes.size(); at += 95) names.emplace_back(bytes.c_str() + at);
    return names;
  }
  int listedShowCount() const {
    const std::string bytes = bytesOf("Slides/Slideshw.ini");
    // Bytes 9 and 10 of the header are its ActiveTool field, which holds the show count with the
    // low byte first: 2 and 0 give 2, 2 and 1 give 258. The casts keep bytes above 127 from
    // turning negative. A file too short for a header gives -1.
    return bytes.size() < 95 ? -1 : static_cast<unsigned char>(bytes[9]) | static_cast<unsigned char>(bytes[10]) << 8;
  }

  platform::sim::Desktop desk;
  orvanta::testing::TempDir dir;
  Frame frame{Library()};
  // Not owned: it points into the object handed to the frame, and stays null until the frame asks
  // for its configuration screen.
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
  // The directory on disk is "Slides", but the button shows the name in lower case.
  EXPECT_EQ(screen->texts[kButtonChangeDirectory], "&Change Directory - slides");
  // A long right click calls up the toolbar.
  desk.moveAt(0, {300, 200});
  // The press lasts from 10 to 700 on the simulated clock, long enough to count as the long click.
  // The times are given by the test, so nothing really waits.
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
  // The library state is deliberately not reset here, because the first frame is still running on
  // it. The last check shows that the refused start did not take the first frame's hooks away.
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
  // A wParam of 1 says that the session really is ending; with 0 the message would report that the
  // end was called off.
  user::PostMessage(frame.MainWindow, user::WM_ENDSESSION, 1, 0);
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(std::filesystem::exists(settingsFile()));
}

// An end asked for from outside (an end signal) at three moments.
TEST_F(FrameTest, AnEndBeforeAnythingWasReadStopsTheStartWithNothingToSave) {
  // The refusal does not forget the request: the later Start sees it, returns false and sets
  // Interrupted before an icon or a settings file appears.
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
  // Runs inside Start, while the message box is up, and plays the part of the caller: it asks for
  // the end, is told there is nothing to save, and lets the claim go. The results are kept in
  // flags and checked once Start has returned.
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
  // The short circuit stops asking once a request has been taken, so further boxes neither repeat
  // it nor overwrite the result.
  desk.whileBoxShown = [&](const platform::sim::ShownBox&) { asked = asked || frame.RequestEnd(); };
  // Start still succeeds although the end was requested during it; the closing itself happens when
  // the queued messages run in settle.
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
  // Puts the library back to how a new process would find it. It has to happen before next.Start,
  // but may come after the Frame object is made.
  ptrhooks::ResetLibraryState();
  ASSERT_TRUE(next.Start(dir.path() + "/"));
  EXPECT_EQ(next.Tables.TriggerTool(151), 43);
}

// A save that fails at the end is told with its reason; nothing is written.
TEST_F(FrameTest, ASaveThatFailsAtTheEndIsToldWithItsReason) {
  std::vector<std::string> lines;
  // Set before Start so that no line is missed. The comparison below covers the whole vector, so a
  // second log line would fail the test as well.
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
  // The order matters: a refused OK leaves the screen open and the nine default tools in place for
  // the next row, while the accepted row closes the screen and so must come last.
  for (const Row r : {Row{0, "At least one tool must be included on the toolbar."},
                      Row{26, "The toolbar cannot hold more than 25 tools."}, Row{25, nullptr}}) {
    screen->record.ToolSelection.clear();
    for (int i = 0; i < r.tools; ++i) screen->record.ToolSelection.insert(i);
    // Counting the boxes first lets a row demand exactly one new box, or none, whatever earlier
    // rows have shown.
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
  // Posted as the hook library would report a long click. The tool must stay idle, and the warning
  // box is the sole visible effect checked.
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
  // A match at position 0 means the text starts with this warning; whatever follows it is left
  // unchecked.
  EXPECT_EQ(desk.boxes().back().text.rfind("Warning:\r\rCould not reserve enough memory for Tools!", 0), 0u);
  EXPECT_FALSE(screen->controlsEnabled);
  // Lifts the failure, so that the OK below can make the screen copies and install the hooks.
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
  // Zero leaves the trigger without a tool. It is checked along with 151 because a cleared binding
  // has to survive the file too, instead of falling back to a default.
  frame.Tables.TriggerTool(152) = 0;
  desk.chooseClose();
  desk.settle();
  ptrhooks::ResetLibraryState();
  Frame next(Library());
  ASSERT_TRUE(next.Start(dir.path() + "/"));
  EXPECT_EQ(next.Tables.TriggerTool(151), 43);
  EXPECT_EQ(next.Tables.TriggerTool(152), 0);
}

// ---- the slide lists' focus rule ------------------------------------------------

struct FocusCase {
  const char* name;
  std::vector<std::string> captured, show;
  // The control's number, unsigned because the test joins it with the notification code into one
  // message parameter.
  unsigned focused;          // the list that gains the focus
  int capturedSelection;     // afterwards
  int showSelection;         //
  // Empty when the focus must stay where it is.
  std::vector<int> focusTo;  // where the focus was moved
};

class SlideListFocus : public FrameTest, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(SlideListFocus, MovesTheSelectionAndTheFocusAsTheRuleSays) {
  const FocusCase& c = GetParam();
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.CapturedNames = c.captured;
  screen->record.ShowNames = c.show;
  // A list with lines starts with its first line selected, so when both have lines the rule must
  // visibly clear one selection: -1 means none.
  screen->record.CapturedSelection = c.captured.empty() ? -1 : 0;
  screen->record.ShowSelection = c.show.empty() ? -1 : 0;
  // The high 16 bits carry the notification code and the low 16 bits the control's number.
  user::PostMessage(frame.MainWindow, user::WM_COMMAND, (LBN_SETFOCUS << 16) | c.focused, 0);
  desk.settle();
  EXPECT_EQ(screen->record.CapturedSelection, c.capturedSelection);
  EXPECT_EQ(screen->record.ShowSelection, c.showSelection);
  // The fake just records focus requests and sends no notification back, so an unwanted pass
  // between two empty lists shows up as an extra entry here, not as an endless loop.
  EXPECT_EQ(screen->focus, c.focusTo);
}

// The row names become part of the test names, which googletest limits to letters, digits and
// underscores; hence no spaces in them.
INSTANTIATE_TEST_SUITE_P(
    Rows, SlideListFocus,
    ::testing::Values(FocusCase{"CapturedWithLinesTakesTheSelection", {"b"}, {"a"}, kCapturedList, 0, -1, {}},
                      FocusCase{"ShowWithLinesTakesTheSelection", {"b"}, {"a"}, kShowList, -1, 0, {}},
                      FocusCase{"EmptyCapturedPassesTheFocusOn", {}, {"a"}, kCapturedList, -1, 0, {kShowList}},
                      FocusCase{"EmptyShowPassesTheFocusOn", {"b"}, {}, kShowList, 0, -1, {kCapturedList}},
                      // With both lists empty the focus stays where it is:
                      // passed on, it would come back at once, without end.
                      FocusCase{"BothEmptyKeepTheFocus", {}, {}, kCapturedList, -1, -1, {}},
                      FocusCase{"BothEmptyKeepTheFocusToo", {}, {}, kShowList, -1, -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the main window's slide messages ----------------------------------------------

TEST_F(FrameTest, SlidesReloadReadsTheDirectoryFillsTheScreenAndAppliesTheFocusRule) {
  bitmap("Slides/a.bmp");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.ShowNames = {"a"};
  screen->record.CapturedNames = {};
  // Writes "a" into the list file as the show. The reload reads that file again, so without this
  // step "a" would come back as a captured slide.
  user::SendMessage(frame.MainWindow, UM_SLIDESSAVE, 0, 0);
  bitmap("Slides/b.bmp");  // a capture has just written it
  // Forgets the text set at start-up, so the caption checked below must come from the reload.
  screen->texts.clear();
  user::PostMessage(frame.MainWindow, UM_SLIDESRELOAD, 0, 0);
  desk.settle();
  EXPECT_EQ(screen->texts[kButtonChangeDirectory], "&Change Directory - slides");
  EXPECT_EQ(screen->record.ShowNames, std::vector<std::string>{"a"});
  EXPECT_EQ(screen->record.CapturedNames, std::vector<std::string>{"b"});
  // The Captured list, as if it had just gained the focus: it has a line,
  // so the Slideshow list loses its selection.
  EXPECT_EQ(screen->record.CapturedSelection, 0);
  EXPECT_EQ(screen->record.ShowSelection, -1);

  // With no captured slide the focus goes to the Slideshow list.
  std::filesystem::remove(dir.path() + "/Slides/b.bmp");
  user::PostMessage(frame.MainWindow, UM_SLIDESRELOAD, 0, 0);
  desk.settle();
  // The list holds a single entry, which also proves that the first reload, with a captured slide
  // present, moved no focus.
  EXPECT_EQ(screen->focus, std::vector<int>{kShowList});
}

TEST_F(FrameTest, SlidesSaveTakesOverTheListsAndTheToolSelection) {
  for (const char* name : {"a", "b", "c"}) bitmap("Slides/" + std::string(name) + ".bmp");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.ShowNames = {"c", "a"};
  screen->record.CapturedNames = {"b"};
  screen->record.ToolSelection = {0, 4};
  user::SendMessage(frame.MainWindow, UM_SLIDESSAVE, 0, 0);
  EXPECT_EQ(listedSlides(), (std::vector<std::string>{"c", "a", "b"}));
  EXPECT_EQ(listedShowCount(), 2);
  EXPECT_EQ(frame.Tables.ToolbarCount(), 2);
  EXPECT_EQ(frame.Tables.ToolCatalogue[1].Hidden, 0);
  EXPECT_EQ(frame.Tables.ToolCatalogue[5].Hidden, 0);
  EXPECT_EQ(frame.Tables.ToolCatalogue[2].Hidden, 1);
}

TEST_F(FrameTest, OkWritesTheSlideListsAsTheScreenShowsThem) {
  for (const char* name : {"a", "b", "c"}) bitmap("Slides/" + std::string(name) + ".bmp");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  // There is no list file yet, so the three bitmaps found in the directory come in as captured
  // slides, sorted by name.
  EXPECT_EQ(screen->record.CapturedNames, (std::vector<std::string>{"a", "b", "c"}));
  screen->record.ShowNames = {"b", "c"};
  screen->record.CapturedNames = {"a"};
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
  EXPECT_EQ(listedSlides(), (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(listedShowCount(), 2);
  EXPECT_EQ(frame.Slides.ShowCount, 2);
}

TEST_F(FrameTest, ResettingTheSettingsRefreshesTheScreen) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.LocationChoice = "Center";
  screen->record.ToolSelection = {0};
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
  restore();
  // Confirms that both settings really differ from the defaults before the reset; otherwise the
  // checks after it would pass without a reset having done anything.
  ASSERT_EQ(screen->record.ToolSelection, std::set<int>{0});
  ASSERT_EQ(screen->record.LocationChoice, "Center");
  const ScreenInfo info{frame.ScreenWidth, frame.ScreenHeight, frame.Monochrome};
  // Works on the frame's own settings and tables. No message is sent afterwards, so the refreshed
  // screen record must result from this call itself.
  ASSERT_TRUE(ResetSettings(frame.Config, frame.Tables, info, {}));
  EXPECT_EQ(screen->record.ToolSelection.size(), 9u) << "the default toolbar";
  EXPECT_EQ(screen->record.LocationChoice, "Cursor");
  EXPECT_EQ(screen->record.TriggerChoice, "Long Right Click");
}

// ---- closing: what is saved ------------------------------------------------------

TEST_F(FrameTest, EscOnTheScreenReadsItFirstSoTheChosenLocationIsKept) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.LocationChoice = "Center";
  screen->record.ToolSelection = {0, 1, 2};  // not OK'd: membership stays
  closeWindow();
  const auto keys = settingsKeys();
  EXPECT_EQ(keys.at("Location"), "5");
  int onToolbar = 0;
  // Counts the toolbar bits written as "1" over the whole catalogue. A missing key makes at()
  // throw, which fails the test instead of counting as 0.
  for (int pos = 1; pos <= LastPosition; ++pos) onToolbar += keys.at(SettingsKey(kToolBitKey, pos)) == "1";
  EXPECT_EQ(onToolbar, 9) << "closing neither checks nor changes the toolbar's membership";
}

TEST_F(FrameTest, ClosingFromTheIconKeepsTheToolbarsMembership) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  screen->record.ToolSelection = {0, 1, 2, 3};
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
  ASSERT_TRUE(desk.mainIconShown());
  // What the hidden screen still holds is not the presenter's choice.
  screen->record.ToolSelection = {7};
  screen->record.LocationChoice = "Center";
  desk.chooseClose();
  desk.settle();
  ASSERT_TRUE(ended);
  const auto keys = settingsKeys();
  for (int pos = 1; pos <= 8; ++pos) EXPECT_EQ(keys.at(SettingsKey(kToolBitKey, pos)), pos <= 4 ? "1" : "0") << pos;
  // The default location; "5" here would mean that "Center" was taken from the hidden screen.
  EXPECT_EQ(keys.at("Location"), "0");
}

TEST_F(FrameTest, ToolsOffInTheFileStayOffAndAreWrittenBack) {
  writeSettings("ToolsOK =0\n");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  EXPECT_FALSE(frame.HooksInstalled);
  EXPECT_EQ(desk.interest(), platform::HookInterest::None);
  desk.chooseClose();
  desk.settle();
  // The key is padded with a space in the file, and settingsKeys keeps it.
  EXPECT_EQ(settingsKeys().at("ToolsOK "), "0");
}

TEST_F(FrameTest, TheScreenShowsTheToolbarsRealTrigger) {
  // Tool 43 on trigger 151, with 152 cleared, is the toolbar on the short click. The screen must
  // derive its choice from these bindings and not show the default "Long Right Click".
  writeSettings("Trigger [151]=43\nTrigger [152]=0\n");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  restore();
  EXPECT_EQ(screen->record.TriggerChoice, "Short Right Click");
}

TEST_F(FrameTest, SlidesComeFromTheConfiguredDirectory) {
  bitmap("Talks/intro.bmp");
  writeSettings("Dir     =talks\n");
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  // The setting says "talks" and the directory is "Talks": the path takes the spelling found on
  // disk, while the button further down shows the lower-case name.
  EXPECT_EQ(frame.Slides.SlideDir, dir.path() + "/Talks");
  ASSERT_EQ(frame.Slides.Slides.size(), 1u);
  EXPECT_EQ(frame.Slides.Slides[0].Name, "intro");
  EXPECT_EQ(screen->texts[kButtonChangeDirectory], "&Change Directory - talks");
}

// Closing puts the desktop's standard arrow back after any number of uses
// of Custom Cursor, and leaves the arrow alone when it was never used.
class ExitAfterCustomCursor : public FrameTest, public ::testing::WithParamInterface<int> {};

TEST_P(ExitAfterCustomCursor, LeavesTheStandardArrow) {
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  frame.Tables.TriggerTool(ptrhooks::kTriggerShortClick) = kCustomCursorTool;
  for (int use = 0; use < GetParam(); ++use) {
    user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerShortClick, 0);
    desk.settle();
  }
  // The tenth use brings the standard arrow back by itself, so it is replaced after 1 and 11 uses
  // but not after 0 or 10. The cases thus cover closing from both states.
  EXPECT_EQ(desk.arrowReplacement() != nullptr, GetParam() % 10 != 0) << "the state before closing";
  desk.chooseClose();
  desk.settle();
  ASSERT_TRUE(ended);
  EXPECT_EQ(desk.arrowReplacement(), nullptr);
  EXPECT_FALSE(user::StandardArrowReplaced());
  if (GetParam() == 0) {
    EXPECT_EQ(desk.arrowRequests(), 0) << "the arrow was never touched";
  }
}

INSTANTIATE_TEST_SUITE_P(Uses, ExitAfterCustomCursor, ::testing::Values(0, 1, 10, 11),
                         [](const auto& info) { return std::to_string(info.param) + "Uses"; });

TEST_F(FrameTest, ASettingsFileTooLargeIsToldAndNeverWritten) {
  ASSERT_TRUE(std::ofstream(settingsFile()) << "[Orvantix]\nLocation=3\n");
  // 16 << 20 is 16777216 bytes, and one more makes 16777217. The file grows behind its readable
  // first lines, so Location staying 0 and not 3 shows that the contents were not used.
  std::filesystem::resize_file(settingsFile(), (std::uintmax_t{16} << 20) + 1);
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  ASSERT_FALSE(desk.boxes().empty());
  EXPECT_EQ(desk.boxes()[0].text, SettingsTooLargeMessage(settingsFile()));
  EXPECT_EQ(desk.boxes()[0].owner, 0u);
  EXPECT_EQ(frame.Config.Location, 0) << "the defaults";
  desk.chooseClose();
  desk.settle();
  // The unchanged size shows that closing did not replace the file with a normal, much smaller
  // one.
  EXPECT_EQ(std::filesystem::file_size(settingsFile()), (std::uintmax_t{16} << 20) + 1);
}

// ---- the display --------------------------------------------------------------

struct DisplayCase {
  const char* name;
  // Planes times bits per pixel gives the depth. A colour count of -1 stands for more colours than
  // the count can tell, so the count alone must not decide: -1 is below 2, yet that display has 32
  // bits.
  int colors, planes, bitsPerPixel;
  bool monochrome;
};

class FrameDisplay : public FrameTest, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(FrameDisplay, MonochromeIsAtMostTwoColoursInOneBit) {
  const DisplayCase& c = GetParam();
  desk.setDisplayCaps(c.colors, c.planes, c.bitsPerPixel);
  ASSERT_TRUE(frame.Start(dir.path() + "/"));
  EXPECT_EQ(frame.Monochrome, c.monochrome);
  // The highlighter's default colour is the one thing that depends on it.
  EXPECT_EQ(frame.Tables.Record(8).Color, c.monochrome ? 13 : 3);
}

INSTANTIATE_TEST_SUITE_P(Rows, FrameDisplay,
                         ::testing::Values(DisplayCase{"TwoColoursOneBit", 2, 1, 1, true},
                                           DisplayCase{"TwoColoursEightBits", 2, 1, 8, false},
                                           DisplayCase{"SixteenColoursOneBit", 16, 1, 1, false},
                                           DisplayCase{"TwoColoursTwoPlanes", 2, 2, 1, false},
                                           DisplayCase{"TrueColour", -1, 1, 32, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// Choosing the toolbar's trigger changes the bindings the tool list marks,
// so the list is repainted; a choice of the same name as before too, a
// notification other than a selection change not at all.
TEST_F(FrameTest, TheToolbarTriggerChoiceRepaintsTheToolList) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  screen->record.TriggerChoice = "Right + Left";
  // A focus notification from the same control must be ignored, although the choice in the record
  // has already changed.
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kTriggerList | (CBN_SETFOCUS << 16), 0);
  EXPECT_EQ(screen->toolListRepaints, 0);
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kTriggerList | (CBN_SELCHANGE << 16), 0);
  EXPECT_EQ(screen->toolListRepaints, 1);
  // The new binding is taken from the name in the screen's record: "Right + Left" is trigger 154.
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
  // Writes a real bitmap, unlike the fixture's two-byte files, because these slides are drawn.
  // With one colour throughout, the pixel at the screen's centre identifies the slide however it
  // is scaled or placed.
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
  // Taken with the configuration screen up, to prove later that the end of a preview restores what
  // was there.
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
    // The marker lies outside the 24-bit colours used for slides. Nothing was opened in this row,
    // so there is no preview to end and the press is skipped.
    if (r.centre == 0xFFFFFFFF) {
      EXPECT_EQ(frame.Tables.CurrentTool, kIdleTool) << r.name;
      EXPECT_EQ(desk.pixel(320, 240), before) << r.name;
      continue;
    }
    EXPECT_EQ(frame.Tables.CurrentTool, kSlidePreviewTool) << r.name;
    EXPECT_EQ(desk.pixel(320, 240), r.centre) << r.name;
    // Ends the preview as the hook library would report a press. The next row depends on it, since
    // it expects to begin with an idle tool.
    user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, ptrhooks::kPreviewPress, 0);
    desk.settle();
    EXPECT_EQ(frame.Tables.CurrentTool, kIdleTool) << r.name;
    EXPECT_EQ(desk.pixel(320, 240), before) << r.name;
  }
}

// Ending the program during a manual show, by closing it or by losing the
// display, saves the toolbar the show found, without "Stop Slideshow".
class EndDuringAShow : public FrameTest {
 protected:
  void startShow() {
    WriteSlide(dir.path(), "one", 0x00FF00);
    ASSERT_TRUE(frame.Start(dir.slashed()));
    frame.Slides.ShowNames = {"one"};
    frame.Slides.CapturedNames = {};
    // A bitmap found at start-up joins the captured slides, which leaves the show empty.
    // Rebuilding the store from these lists makes "one" the show's first slide.
    frame.Slides.TakeOverLists();
    frame.Tables.TriggerTool(151) = kManualSlideshowTool;
    user::PostMessage(frame.MainWindow, ptrhooks::UM_HOOKEVENT, 151, 0);
    desk.settle();
    ASSERT_TRUE(frame.Tables.SlideshowActive);
    EXPECT_EQ(desk.pixel(320, 240), 0x00FF00u) << "the show is on its first slide";
  }
  // What a later start reads of the two tools' places on the toolbar.
  void expectSavedToolbarWithoutTheShow() {
    // The first frame must have given up its claim before this is called, by closing or through
    // ReleaseClaim, or the new frame would be refused as a second instance.
    ptrhooks::ResetLibraryState();
    Frame next(Library());
    ASSERT_TRUE(next.Start(dir.slashed()));
    auto hidden = [&](int tool) {
      // The tool number is first turned into its catalogue position, because the catalogue is
      // indexed by position and not by tool. Hidden is 1 for a tool that is off the toolbar.
      return next.Tables.ToolCatalogue[static_cast<std::size_t>(next.Tables.CataloguePositionOf(tool))].Hidden;
    };
    EXPECT_EQ(hidden(kStopSlideshowTool), 1);
    EXPECT_EQ(hidden(kManualSlideshowTool), 1) << "it was not on the toolbar before the show";
  }
};

TEST_F(EndDuringAShow, ClosingEndsTheShowFirst) {
  startShow();
  desk.chooseClose();
  desk.settle();
  EXPECT_FALSE(frame.Tables.SlideshowActive);
  expectSavedToolbarWithoutTheShow();
}

TEST_F(EndDuringAShow, ALostDisplaySavesWhatTheShowFound) {
  startShow();
  frame.DisplayLost();  // nothing can be drawn: the process ends right after the save
  // The frame object still exists here, where a real process would be gone, so its claim is
  // released by hand to let the next start through.
  frame.ReleaseClaim();
  expectSavedToolbarWithoutTheShow();
}

// The slide delay dialog reports Idle to the hook library while it is open.
TEST_F(FrameTest, TheSlideDelayDialogReportsIdleWhileOpen) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  frame.Tables.CurrentTool = kManualSlideshowTool;
  int reported = -1;
  // AskSlideDelay does not return until the dialog is done, so both the look at the library's
  // state and the typed text must be arranged beforehand.
  desk.duringNextDialog([&] { reported = ptrhooks::State().CurrentTool; });
  desk.typeIntoDialog(std::string("12"));
  EXPECT_EQ(frame.AskSlideDelay(kAutoSlideshowTool), 12);
  EXPECT_EQ(reported, kIdleTool);
  EXPECT_FALSE(frame.Dispatcher->DialogBusy);
}

}  // namespace
}  // namespace orvanta::app
