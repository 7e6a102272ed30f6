// The configuration screen's buttons, double clicks and edit dialogs, through
// the frame's message table on the simulated desktop, with a fake screen
// whose dialogs the tests play.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <tuple>

#include "app/frame.h"
#include "platform/sim/desktop.h"
#include "platform/user/dialogs.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/settings_file.h"
#include "support/temp_dir.h"
#include "tests/app/fake_screen.h"

namespace orvanta::app {
namespace {

namespace user = platform::user;
namespace fs = std::filesystem;

// These are tool ids, not list lines: the trigger table holds them and Tables.Record is indexed by
// them. The keystroke test also uses the five ids after kKeystroke1, 80 to 84.
constexpr int kPen = 2, kTick = 18, kPlaySound1 = 60, kAutoSlideshow = 72, kKeystroke1 = 79, kKeystrokeEsc = 92;
// Control ids of the configuration screen, sent in the low word of a WM_COMMAND. They are unsigned
// so that command() can combine them with a notification code; kDirectory is also the key 120
// under which the fake screen keeps that button's text.
enum : unsigned { kDelete = 102, kDefaults = 103, kCaptured = 104, kHelp = 106, kShow = 108, kTools = 109, kDirectory = 120 };

// Opening the stream truncates, so touching an existing path gives it fresh content. The parent
// directory must already exist, because the stream creates only the file and a failure to open
// goes unreported.
void Touch(const std::string& path, const std::string& content = "BM") {
  std::ofstream out(path, std::ios::binary);
  out << content;
}

// Writes just a 12-byte RIFF/WAVE header, which the simulated desktop accepts as a playable sound,
// and hands the path back so that a test can create and name the file in one expression.
std::string Wave(const std::string& path) {
  // The explicit length is needed because the size field contains zero bytes: a plain C string
  // would stop after the 0x24, at 5 bytes instead of 4 + 4 + 4 = 12.
  Touch(path, std::string("RIFF\x24\x00\x00\x00WAVE", 12));
  return path;
}

// Each test gets a started frame whose configuration screen is already shown. Tests put the
// presenter's choices into screen->record, install callbacks that play the dialogs, send commands
// to the main window and then read the frame's tables, the library state and the desktop's logs.
class ScreenCommands : public ::testing::Test {
 protected:
  ScreenCommands() {
    // The library state is global to the process, so tools and triggers set by an earlier test
    // would otherwise still be there when the frame starts.
    ptrhooks::ResetLibraryState();
    // The frame receives the owning pointer; the fixture keeps only a raw one to steer the screen.
    // This has to be installed before the configuration is chosen, and screen may be used only as
    // long as the frame keeps the object.
    frame.MakeConfiguration = [this](user::Hwnd) {
      auto s = std::make_unique<FakeScreen>();
      screen = s.get();
      return s;
    };
    frame.Ended = [this] { ended = true; };
    // The slides are put in place before Start, so that the frame finds four of them; the Esc test
    // reads slide record 0 without having arranged a show first.
    fs::create_directories(slides());
    for (const char* name : {"intro", "talk", "end", "extra"}) Touch(slides() + "/" + name + ".bmp");
    EXPECT_TRUE(frame.Start(dir.slashed()));
    // Choosing the configuration only takes effect once the desktop has settled; until then the
    // factory above may not have run and screen may still be null.
    desk.chooseConfiguration();
    desk.settle();
    EXPECT_TRUE(screen->shown);
  }
  std::string slides() const { return dir.path() + "/Slides"; }
  // Packs the id into the low word and the notification code into the high word, so id 109 with
  // code 2 becomes 0x2006D. SendMessage returns after the handler has run, dialogs included;
  // settle() then delivers whatever the handler left in the queue.
  void command(unsigned id, unsigned code = BN_CLICKED) {
    user::SendMessage(frame.MainWindow, user::WM_COMMAND, id | (static_cast<user::WParam>(code) << 16), 0);
    desk.settle();
  }
  // Catalogue positions count from 1 and list lines from 0, hence the subtraction.
  int line(int toolId) const { return frame.Tables.CataloguePositionOf(toolId) - 1; }
  // Opens the tool dialog of a tool by double-clicking its line; the dialog
  // is played by `play`.
  void editTool(int toolId, std::function<bool(const ToolDialogData&)> play) {
    // The line and the dialog callback have to be set before the command, since the handler reads
    // both while it runs. The callback stays installed afterwards, so locals it captures by
    // reference must not be needed by a later tool dialog.
    screen->currentToolLine = line(toolId);
    screen->toolDialog = std::move(play);
    command(kTools, LBN_DBLCLK);
  }

  // The order of these members matters: they are destroyed in reverse, so the frame goes first,
  // while its directory and the simulated desktop still exist.
  platform::sim::Desktop desk;
  orvanta::testing::TempDir dir;
  // The frame reaches the library through these four functions, the real ones, which is why tests
  // can check its effects in ptrhooks::State().
  Frame frame{{SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS}};
  FakeScreen* screen = nullptr;
  bool ended = false;
};

// ---- Defaults, Help ----------------------------------------------------------------

TEST_F(ScreenCommands, DefaultsResetTheSettingsKeepTheArrangedShowAndTellTheLibrary) {
  // The presenter moved the toolbar, switched the tools off, rebound the
  // toolbar and arranged a show, none of it confirmed with OK.
  frame.Config.ToolsOK = 0;
  // Takes the hooks out along with the setting above, so that the checks at the end can tell
  // whether Defaults or OK puts them back.
  frame.DeactivateTools();
  // Any value other than the default 3 would do; it shows that the later 3 comes from the reset
  // and was not simply left alone.
  frame.Tables.Tracking = 7;
  frame.Tables.ClearTriggersFor(kToolbarTool);
  // Moves the toolbar from its default trigger 152, Long Right Click, to 153, so the reset has a
  // binding to bring back.
  frame.Tables.TriggerTool(153) = kToolbarTool;
  screen->record.LocationChoice = "Top Right";
  screen->record.ToolSelection = {0, 1};
  screen->record.ShowNames = {"talk", "intro"};
  screen->record.CapturedNames = {"end", "extra"};
  command(kDefaults);

  EXPECT_EQ(frame.Config.Location, 0);
  EXPECT_EQ(screen->record.LocationChoice, "Cursor");
  EXPECT_EQ(screen->record.TriggerChoice, "Long Right Click");
  EXPECT_EQ(frame.Tables.TriggerTool(152), kToolbarTool);
  EXPECT_EQ(screen->record.ToolSelection.size(), 9u);
  EXPECT_EQ(screen->record.ShowNames, (std::vector<std::string>{"talk", "intro"})) << "the arranged show stays";
  EXPECT_EQ(screen->record.CapturedNames, (std::vector<std::string>{"end", "extra"}));
  // With captured slides present the first captured line is selected and the show has no
  // selection, so that one slide at most is selected over both lists.
  EXPECT_EQ(screen->record.CapturedSelection, 0);
  EXPECT_EQ(screen->record.ShowSelection, -1);
  EXPECT_EQ(ptrhooks::State().Tracking, 3) << "the library has the reset tracking";
  // The library's entries are the trigger numbers less 150: trigger 152 is entry 2, and 151 is
  // entry 1 in the tool dialog test below.
  EXPECT_EQ(ptrhooks::State().Triggers.Entries[2].Tool, kToolbarTool) << "and the reset triggers";
  EXPECT_GT(screen->toolListRepaints, 0);

  // Defaults resets the settings but leaves the hooks out; they come back only when OK is handled.
  EXPECT_FALSE(frame.HooksInstalled);
  user::SendMessage(frame.MainWindow, user::WM_COMMAND, kCommandOk, 0);
  desk.settle();
  EXPECT_TRUE(frame.HooksInstalled) << "OK activates the tools Defaults switched on";
}

// The selection falls back in steps: the first captured slide if there is one, as in the test
// above, otherwise the first line of the show, otherwise -1 in both lists.
TEST_F(ScreenCommands, DefaultsSelectTheShowsFirstLineWithoutCapturedSlidesAndNoneWithoutSlides) {
  screen->record.CapturedNames.clear();
  screen->record.ShowNames = {"talk"};
  command(kDefaults);
  EXPECT_EQ(screen->record.ShowSelection, 0);
  EXPECT_EQ(screen->record.CapturedSelection, -1);
  screen->record.ShowNames.clear();
  command(kDefaults);
  EXPECT_EQ(screen->record.ShowSelection, -1);
  EXPECT_EQ(screen->record.CapturedSelection, -1);
}

TEST_F(ScreenCommands, HelpOpensThePageOrSaysWhyNot) {
  command(kHelp);
  ASSERT_FALSE(desk.helpCalls().empty());
  EXPECT_EQ(desk.helpCalls().back(), std::make_pair(frame.Config.HelpFile, unsigned{user::HELP_INDEX}));
  EXPECT_NE(frame.Config.HelpFile.find("Orvantix.html"), std::string::npos);
  EXPECT_TRUE(desk.boxes().empty());

  // From here the desktop reports that help cannot be opened, so the same button must bring up a
  // box naming the file, owned by the main window.
  desk.setHelpOpens(false);
  command(kHelp);
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "The help page " + frame.Config.HelpFile + " could not be opened.");
  EXPECT_EQ(desk.boxes()[0].owner, frame.MainWindow);
}

// ---- Delete ------------------------------------------------------------------------------

TEST_F(ScreenCommands, DeleteAsksThenRemovesTheFileAndTheLine) {
  // One deletion: the lists and selections before, the answer given, and what must remain. A
  // selection of -1 means that no line of that list is selected.
  struct Row {
    const char* name;
    std::vector<std::string> show, captured;
    int showSelected, capturedSelected;
    int answer;  // to the question
    std::vector<std::string> showAfter, capturedAfter;
    int showSelectedAfter, capturedSelectedAfter;
    const char* deleted;  // null: no file goes
  };
  // After a deletion the selection keeps its index, so the next line moves under it (1 was talk,
  // then is end), unless the last line went: with three lines, 2 becomes 1. A list that becomes
  // empty ends at -1.
  const Row rows[] = {
      {"LastShowLineSelectsTheNewLast", {"intro", "talk", "end"}, {"extra"}, 2, -1, user::IDYES,
       {"intro", "talk"}, {"extra"}, 1, -1, "end"},
      {"TheCapturedLineWins", {"intro", "talk", "end"}, {"extra"}, 0, 0, user::IDYES,
       {"intro", "talk", "end"}, {}, 0, -1, "extra"},
      {"MiddleLineSelectsTheNext", {"intro", "talk", "end"}, {"extra"}, 1, -1, user::IDYES,
       {"intro", "end"}, {"extra"}, 1, -1, "talk"},
      {"NoKeepsAll", {"intro", "talk", "end"}, {"extra"}, 1, -1, user::IDNO,
       {"intro", "talk", "end"}, {"extra"}, 1, -1, nullptr},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // The files are made anew for each row, because a Yes in the row before has deleted one: the
    // first removes end.bmp, which the second expects to find.
    for (const char* name : {"intro", "talk", "end", "extra"}) Touch(slides() + "/" + name + ".bmp");
    screen->record.ShowNames = r.show;
    screen->record.CapturedNames = r.captured;
    screen->record.ShowSelection = r.showSelected;
    screen->record.CapturedSelection = r.capturedSelected;
    const auto boxes = desk.boxes().size();
    // Answers are queued in advance, since command() does not return until the box has been
    // answered.
    desk.answerNextBox(r.answer);
    command(kDelete);
    ASSERT_EQ(desk.boxes().size(), boxes + 1);
    // The same precedence the handler must follow: a selected captured line is the one asked
    // about, even when a line of the show is selected too.
    const std::string asked = r.capturedSelected >= 0 ? r.captured[static_cast<std::size_t>(r.capturedSelected)]
                                                      : r.show[static_cast<std::size_t>(r.showSelected)];
    EXPECT_EQ(desk.boxes().back().text, "Delete " + asked + " ?");
    EXPECT_EQ(desk.boxes().back().owner, frame.MainWindow);
    EXPECT_EQ(desk.boxes().back().caption, "Orvanta");
    EXPECT_EQ(desk.boxes().back().style, unsigned{user::MB_YESNO | user::MB_ICONQUESTION});
    EXPECT_EQ(screen->record.ShowNames, r.showAfter);
    EXPECT_EQ(screen->record.CapturedNames, r.capturedAfter);
    EXPECT_EQ(screen->record.ShowSelection, r.showSelectedAfter);
    EXPECT_EQ(screen->record.CapturedSelection, r.capturedSelectedAfter);
    // Goes over all four files, so a wrong deletion is caught as well as a missing one. With a
    // null deleted each of them must still exist.
    for (const char* name : {"intro", "talk", "end", "extra"})
      EXPECT_EQ(fs::exists(slides() + "/" + name + ".bmp"), !r.deleted || std::string(name) != r.deleted) << name;
  }
}

TEST_F(ScreenCommands, DeleteWithNoLineSelectedAsksNothing) {
  screen->record.ShowSelection = screen->record.CapturedSelection = -1;
  command(kDelete);
  EXPECT_TRUE(desk.boxes().empty());
}

// A missing file counts as deleted: the goal is reached, so no failure box follows. No answer is
// queued, so the desktop's own reply to the question must lead to the removal.
TEST_F(ScreenCommands, DeleteOfAFileAlreadyGoneRemovesTheLineWithoutAFurtherBox) {
  fs::remove(slides() + "/talk.bmp");
  screen->record.ShowNames = {"intro", "talk"};
  screen->record.ShowSelection = 1;
  screen->record.CapturedSelection = -1;
  command(kDelete);
  EXPECT_EQ(desk.boxes().size(), 1u) << "only the question";
  EXPECT_EQ(screen->record.ShowNames, std::vector<std::string>{"intro"});
}

TEST_F(ScreenCommands, AFileThatCannotBeDeletedOffersRetryAndCancelKeepsTheLine) {
  // Something that is not a file stands where the slide's file was.
  fs::remove(slides() + "/talk.bmp");
  // A directory of the same name makes the deletion fail however often it is retried, which keeps
  // the Retry box coming back until Cancel.
  fs::create_directory(slides() + "/talk.bmp");
  screen->record.ShowNames = {"intro", "talk"};
  screen->record.ShowSelection = 1;
  screen->record.CapturedSelection = -1;
  desk.answerNextBox(user::IDYES);
  desk.answerNextBox(user::IDRETRY);
  desk.answerNextBox(user::IDCANCEL);
  command(kDelete);
  // One question, one failure box answered with Retry, and a second failure box answered with
  // Cancel.
  ASSERT_EQ(desk.boxes().size(), 3u);
  for (std::size_t i : {1u, 2u}) {
    EXPECT_EQ(desk.boxes()[i].text, "talk.bmp could not be deleted.");
    EXPECT_EQ(desk.boxes()[i].style, unsigned{user::MB_RETRYCANCEL | user::MB_ICONEXCLAMATION});
    EXPECT_EQ(desk.boxes()[i].owner, frame.MainWindow);
  }
  EXPECT_EQ(screen->record.ShowNames, (std::vector<std::string>{"intro", "talk"})) << "Cancel keeps the line";
  EXPECT_EQ(screen->record.ShowSelection, 1);

  // A retry once the obstacle is gone deletes the file and the line.
  desk.answerNextBox(user::IDYES);
  // The box count goes from 3 to 5: the question and a single failure box, because the retry
  // succeeds.
  desk.answerNextBox(user::IDRETRY);
  // Runs while a box is up, before its answer takes effect, so the obstacle disappears between the
  // failed attempt and the retry. The low four bits of the style hold the kind of buttons; testing
  // them skips the Yes/No question.
  desk.whileBoxShown = [&](const platform::sim::ShownBox& box) {
    if ((box.style & 0xF) == user::MB_RETRYCANCEL) {
      // fs::remove also takes an empty directory. A real file is then put in its place, so that
      // the retry has something to delete.
      fs::remove(slides() + "/talk.bmp");
      Touch(slides() + "/talk.bmp");
    }
  };
  command(kDelete);
  EXPECT_EQ(desk.boxes().size(), 5u);
  EXPECT_FALSE(fs::exists(slides() + "/talk.bmp"));
  EXPECT_EQ(screen->record.ShowNames, std::vector<std::string>{"intro"});
}

// ---- the tool dialog ---------------------------------------------------------------------

TEST_F(ScreenCommands, TheToolDialogOpensOnTheToolsTriggerAndRestoresTheLinesSelection) {
  // The dialog's choices are the trigger numbers less 150, with 0 for None, so trigger 153 must
  // appear as choice 3, Right Double Click.
  frame.Tables.TriggerTool(153) = kPen;
  const bool selectedBefore = screen->record.ToolSelection.count(line(kPen)) > 0;
  std::optional<ToolDialogData> seen;
  // The data is copied out, because the checks run only after the handler has returned.
  editTool(kPen, [&](const ToolDialogData& d) {
    seen = d;
    return false;  // Esc
  });
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->TriggerNames, (std::vector<std::string>{"None", "Short Right Click", "Long Right Click",
                                                          "Right Double Click", "Right + Left"}));
  EXPECT_EQ(seen->Chosen, 3);
  EXPECT_FALSE(seen->Custom) << "the pen has no setting of its own";
  EXPECT_EQ(frame.Tables.TriggerTool(153), kPen) << "Esc changes nothing";
  EXPECT_EQ(screen->record.ToolSelection.count(line(kPen)) > 0, !selectedBefore)
      << "the fake's selection is what the double click's press left; the handler turns it back";
  EXPECT_GT(screen->toolListRepaints, 0);
}

TEST_F(ScreenCommands, TheToolDialogsOkBindsAsksBeforeTakingAnotherToolsTriggerAndTellsTheLibrary) {
  // One press of OK in the pen's dialog while another tool, or none, holds trigger 151, Short
  // Right Click.
  struct Row {
    const char* name;
    int holderOf151;  // 0: unbound
    const char* choice;
    int answer;  // to the overwrite question; 0: none asked
    const char* question;
    bool closes;
    int pen151;  // whether trigger 151 ends up with the pen (1) or the holder (0)
  };
  const Row rows[] = {
      {"TicksTriggerYes", kTick, "Short Right Click", user::IDYES, "Overwrite trigger for Tick ?", true, 1},
      {"TicksTriggerNo", kTick, "Short Right Click", user::IDNO, "Overwrite trigger for Tick ?", false, 0},
      {"UnboundTrigger", 0, "Short Right Click", 0, nullptr, true, 1},
      {"None", kTick, "None", 0, nullptr, true, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Each row starts with the pen on 154 and nowhere else. That old trigger shows whether OK was
    // carried through: it must be released when the dialog closes and kept when it stays open.
    frame.Tables.ClearTriggersFor(kPen);
    frame.Tables.TriggerTool(151) = static_cast<std::uint8_t>(r.holderOf151);
    frame.Tables.TriggerTool(154) = kPen;
    const auto boxes = desk.boxes().size();
    // An answer is queued only where a question is expected; one left over would be taken by a
    // later row's box.
    if (r.answer) desk.answerNextBox(r.answer);
    std::optional<bool> closed;
    editTool(kPen, [&](const ToolDialogData& d) {
      // OnOk reports whether the dialog may close. It returns false when the presenter refuses to
      // overwrite a trigger, and the play passes that on as the dialog's own result.
      closed = d.OnOk(r.choice);
      return *closed;
    });
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, r.closes);
    ASSERT_EQ(desk.boxes().size(), boxes + (r.question ? 1 : 0));
    if (r.question) {
      EXPECT_EQ(desk.boxes().back().text, r.question);
      EXPECT_EQ(desk.boxes().back().owner, 0u);
      EXPECT_EQ(desk.boxes().back().style, unsigned{user::MB_YESNO | user::MB_ICONEXCLAMATION});
    }
    // In the row that chooses None, Tick has to keep 151: giving up the pen's trigger must not
    // touch another tool's.
    EXPECT_EQ(frame.Tables.TriggerTool(151), r.pen151 ? kPen : r.holderOf151);
    if (r.closes) {
      EXPECT_NE(frame.Tables.TriggerTool(154), kPen) << "a tool has one trigger";
      if (r.pen151) {
        EXPECT_EQ(frame.Tables.TriggerOf(kTick), kNoTrigger) << "Tick's mark goes";
      }
    } else {
      EXPECT_EQ(frame.Tables.TriggerTool(154), kPen) << "No changes nothing";
    }
    // After the first row the library's entry 1 holds the pen, so the second row passes only if
    // the entry follows the table back to Tick although OK was refused.
    EXPECT_EQ(ptrhooks::State().Triggers.Entries[1].Tool, frame.Tables.TriggerTool(151)) << "the library was told";
  }
}

TEST_F(ScreenCommands, TakingTheToolbarsTriggerLeavesTheToolbarWithNone) {
  desk.answerNextBox(user::IDYES);
  editTool(kPen, [&](const ToolDialogData& d) { return d.OnOk("Long Right Click"); });
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "Overwrite trigger for the TOOLBAR ?");
  EXPECT_EQ(frame.Tables.TriggerTool(152), kPen);
  EXPECT_EQ(screen->triggerLine, 0);
  EXPECT_EQ(screen->record.TriggerChoice, "None");
  EXPECT_EQ(frame.Tables.TriggerIndexOf(kToolbarTool), 0);
}

// The close message arrives while the handler is still inside the dialog. The frame has to ask the
// dialog to end and put off its own end until the handler has returned, since the handler still
// uses the frame and the screen.
TEST_F(ScreenCommands, AnEndAskedForDuringADialogEndsItAndComesAfterwards) {
  editTool(kPen, [&](const ToolDialogData&) {
    user::SendMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
    EXPECT_FALSE(ended) << "nothing is destroyed under the dialog";
    EXPECT_EQ(screen->dialogsEnded, 1);
    return false;
  });
  desk.settle();
  EXPECT_TRUE(ended);
}

// ---- sounds --------------------------------------------------------------------------------

TEST_F(ScreenCommands, ASoundToolsCustomButtonChoosesAWaveFile) {
  const std::string sounds = dir.path() + "/sounds";
  fs::create_directories(sounds);
  const std::string first = Wave(sounds + "/bell.wav");
  frame.Tables.Record(kPlaySound1).Text = first;
  // Names of 98 and 99 bytes in the same folder.
  const std::string fits = sounds + "/" + std::string(98 - sounds.size() - 5, 'a') + ".wav";
  const std::string tooLong = sounds + "/" + std::string(99 - sounds.size() - 5, 'a') + ".wav";
  ASSERT_EQ(fits.size(), 98u);
  ASSERT_EQ(tooLong.size(), 99u);
  // A path that fits but whose content cannot be played, which separates the length check from the
  // attempt to play.
  Touch(fits, "not a wave");

  struct Row {
    const char* name;
    std::string answer;  // empty: cancel
    std::string textAfter;
    int boxes, beeps;
    bool plays;
  };
  // The rows build on one another: the third stores the 98-byte path, and the last starts from it
  // and returns to the first sound.
  const Row rows[] = {
      {"Cancel", "", first, 0, 0, false},
      {"TooLongForTheSettings", tooLong, first, 1, 0, false},
      {"UnplayableIsKeptWithABeep", fits, fits, 0, 1, false},
      {"PlayedOnce", first, first, 0, 0, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // Copied into a string, because the record's text is overwritten while the dialog runs and the
    // old path is still needed to check what the dialog opened on.
    const std::string before(frame.Tables.Record(kPlaySound1).Text.view());
    const auto boxes = desk.boxes().size(), beeps = desk.beeps().size(), played = desk.sounds().size();
    const auto dialogs = desk.fileDialogs().size();
    desk.answerNextFileDialog(r.answer);
    editTool(kPlaySound1, [&](const ToolDialogData& d) {
      EXPECT_TRUE(d.Custom);
      // An arbitrary dialog handle, passed to show that the file dialog does not take it as its
      // owner, unlike the keystroke dialog.
      d.OnCustom(0xFFFE0042u);
      return false;
    });
    ASSERT_EQ(desk.fileDialogs().size(), dialogs + 1);
    const user::OpenFileName& asked = desk.fileDialogs().back();
    EXPECT_EQ(asked.owner, frame.MainWindow) << "a tool's sound dialog belongs to the main window";
    EXPECT_EQ(asked.title, "Orvanta");
    EXPECT_EQ(asked.filter, "Wave Files|*.wav");
    EXPECT_EQ(asked.defaultExt, "wav");
    EXPECT_TRUE(asked.mustExist);
    EXPECT_EQ(asked.path, before);
    EXPECT_EQ(asked.initialDir, sounds) << "the dialog opens where the sound lies";
    EXPECT_EQ(frame.Tables.Record(kPlaySound1).Text.view(), r.textAfter);
    EXPECT_EQ(desk.boxes().size(), boxes + static_cast<std::size_t>(r.boxes));
    if (r.boxes) {
      EXPECT_EQ(desk.boxes().back().text, "The path " + tooLong +
                                              " is too long: a sound's path may have at most 98 characters.");
    }
    EXPECT_EQ(desk.beeps().size(), beeps + static_cast<std::size_t>(r.beeps));
    if (r.beeps) {
      EXPECT_EQ(desk.beeps().back(), 0u);
    }
    // A sound is tried once, and only if it was accepted: a cancelled dialog or a path that is too
    // long must reach neither the player nor the settings.
    const bool tried = !r.answer.empty() && r.boxes == 0;
    EXPECT_EQ(desk.sounds().size(), played + (tried ? 1u : 0u));
    if (tried) {
      EXPECT_EQ(desk.sounds().back(), std::make_pair(r.answer, r.plays));
    }
  }
}

// With an empty path there is no folder to start from, so the expectation depends on the machine:
// the system's sound folder where it exists, otherwise the home directory.
TEST_F(ScreenCommands, ASoundDialogWithoutACurrentSoundOpensAmongTheSystemsSoundsOrAtHome) {
  frame.Tables.Record(kPlaySound1).Text = "";
  editTool(kPlaySound1, [&](const ToolDialogData& d) {
    d.OnCustom(0);
    return false;
  });
  ASSERT_EQ(desk.fileDialogs().size(), 1u);
  const std::string expected = fs::is_directory("/usr/share/sounds") ? "/usr/share/sounds" : std::getenv("HOME");
  EXPECT_EQ(desk.fileDialogs()[0].initialDir, expected);
  EXPECT_EQ(desk.fileDialogs()[0].owner, frame.MainWindow);
}

// ---- the keystroke and slide delay dialogs -------------------------------------------------

TEST_F(ScreenCommands, CustomConfigIsOfferedExactlyToToolsWithASettingOfTheirOwn) {
  const struct {
    int tool;
    bool custom;
  } rows[] = {{kPen, false}, {kPlaySound1, true}, {kAutoSlideshow, true}, {kKeystroke1, true}, {kKeystrokeEsc, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.tool);
    // Optional, so that a dialog that never opened fails the assertion instead of passing as one
    // without a setting.
    std::optional<bool> custom;
    editTool(r.tool, [&](const ToolDialogData& d) {
      custom = d.Custom;
      return false;
    });
    ASSERT_TRUE(custom);
    EXPECT_EQ(*custom, r.custom);
  }
}

// The presenter's part in a keystroke dialog: OK with each text in turn
// (the check boxes set as given before the last), Esc when none is taken.
struct KeystrokePlay {
  std::vector<std::string> typed;
  bool shift, control, alt;
};

// A keystroke is stored as the key's index in the name table plus 10000 for Shift, 5000 for
// Control and 1000 for Alt. So 11012 is Shift+Alt and key 12, "b", and 5067 is Control and key 67,
// "page down".
TEST_F(ScreenCommands, TheKeystrokeDialogShowsTheCodeAndStoresAKnownKeyName) {
  constexpr user::Hwnd kToolDialog = 0xFFFE0042u, kKeystrokeDialog = 0xFFFE0043u;
  struct Row {
    const char* name;
    int tool;
    int before;
    bool shift, control, alt;  // shown when it opens
    const char* field;         // the field's first text
    KeystrokePlay play;
    const char* refused;  // the box of an unknown name; null: none
    int after;
  };
  // Names match regardless of case and trailing blanks. An unknown name is refused in a box and
  // the dialog stays open. Code 11099 has key 99, beyond the last index 83, so its field opens
  // empty; leaving with Esc must keep the code rather than store 11000 or 0.
  const Row rows[] = {
      {"OkUnchanged", kKeystroke1, 11012, true, false, true, "b", {{"b"}, true, false, true}, nullptr, 11012},
      {"F5", kKeystroke1 + 1, 11012, true, false, true, "b", {{"F5"}, true, false, true}, nullptr, 11052},
      {"CaseAndTrailingBlanksAndControl", kKeystroke1 + 2, 0, false, false, false, "none",
       {{"PAGE down  "}, false, true, false}, nullptr, 5067},
      {"UnknownThenKnown", kKeystroke1 + 3, 1001, false, false, true, "0", {{"F13", "click rb"}, false, false, false},
       "There is no key named F13.", 83},
      {"UnknownThenEscKeepsACodeOutsideTheTable", kKeystroke1 + 4, 11099, true, false, true, "",
       {{"F13"}, false, false, false}, "There is no key named F13.", 11099},
      {"EscKeepsTheCode", kKeystroke1 + 5, 6048, false, true, true, "f1", {{}, false, false, false}, nullptr, 6048},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    // For a keystroke tool the record's Height field holds the key code. The largest used here,
    // 11099, fits its 16 bits.
    frame.Tables.Record(r.tool).Height = static_cast<std::int16_t>(r.before);
    const auto boxes = desk.boxes().size();
    std::optional<KeystrokeDialogData> seen;
    screen->keystrokeDialog = [&](KeystrokeDialogData& d) {
      // Taken before the play changes the check boxes, so seen holds what the dialog opened with.
      seen = d;
      for (const std::string& text : r.play.typed) {
        // Compares addresses, not contents, so it picks the last text by its place even if the
        // same text was typed twice.
        if (&text == &r.play.typed.back()) {
          d.Shift = r.play.shift;
          d.Control = r.play.control;
          d.Alt = r.play.alt;
        }
        // The play stops at the first text OnOk accepts. If none is accepted Ok is never set here,
        // which the handler treats as Esc, so the changed check boxes must not reach the record.
        if (d.OnOk(text, kKeystrokeDialog)) {
          d.Ok = true;
          return;
        }
      }
    };
    editTool(r.tool, [&](const ToolDialogData& d) {
      d.OnCustom(kToolDialog);
      return false;
    });
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->Owner, kToolDialog) << "it opens over the tool dialog";
    EXPECT_EQ(std::make_tuple(seen->Shift, seen->Control, seen->Alt), std::make_tuple(r.shift, r.control, r.alt));
    EXPECT_EQ(seen->Text, r.field);
    ASSERT_EQ(seen->KeyNames.size(), 84u);
    EXPECT_EQ(seen->KeyNames[0], "none");
    EXPECT_EQ(seen->KeyNames[12], "b");
    EXPECT_EQ(seen->KeyNames[67], "page down") << "unpadded, in lower case";
    EXPECT_EQ(seen->KeyNames[83], "click rb");
    ASSERT_EQ(desk.boxes().size(), boxes + (r.refused ? 1 : 0));
    if (r.refused) {
      EXPECT_EQ(desk.boxes().back().text, r.refused);
      // The refusal belongs to the keystroke dialog on top, not to the tool dialog beneath it.
      EXPECT_EQ(desk.boxes().back().owner, kKeystrokeDialog);
    }
    EXPECT_EQ(frame.Tables.Record(r.tool).Height, r.after);
  }
  // What the settings file keeps.
  const std::string settings = frame.Config.SettingsFile;
  // The settings are read after the frame has ended. Each row used a tool id of its own, so all
  // the codes are still there to be compared.
  user::SendMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
  desk.settle();
  ASSERT_TRUE(ended);
  const auto keys = orvanta::testing::SettingsKeys(settings);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(keys.at("Height  [" + std::to_string(r.tool) + "]"), std::to_string(r.after));
  }
}

// Two dialogs are open, one inside the other. The end must unwind through both before anything is
// destroyed, and the code stays 11012 because the play never sets Ok.
TEST_F(ScreenCommands, AnEndDuringTheKeystrokeDialogEndsBothDialogsAndComesAfterwards) {
  frame.Tables.Record(kKeystroke1).Height = 11012;
  screen->keystrokeDialog = [&](KeystrokeDialogData&) {
    user::SendMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
    EXPECT_FALSE(ended) << "nothing is destroyed under the dialogs";
    // The keystroke dialog has not returned yet, and one request to end has already reached the
    // screen.
    EXPECT_EQ(screen->dialogsEnded, 1);
  };
  editTool(kKeystroke1, [&](const ToolDialogData& d) {
    d.OnCustom(0xFFFE0042u);
    EXPECT_FALSE(ended);
    return false;
  });
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_EQ(frame.Tables.Record(kKeystroke1).Height, 11012);
}

// The rows share one record, so each opens on the delay the row before left: the refused letters
// and Esc keep the 12, and 60 then replaces it.
TEST_F(ScreenCommands, TheAutoSlideshowsCustomConfigAsksForTheDelayAndTheSettingsKeepIt) {
  const struct {
    const char* name;
    std::vector<std::optional<std::string>> typed;  // nullopt: Esc
    const char* refused;
    int after;
  } rows[] = {
      {"Twelve", {"12"}, nullptr, 12},
      {"LettersRefusedThenEsc", {"abc", std::nullopt}, "Invalid character in SlideTime", 12},
      {"Sixty", {"60"}, nullptr, 60},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    const int before = frame.Tables.Record(kAutoSlideshow).Option;
    const auto dialogs = desk.fieldDialogs().size(), boxes = desk.boxes().size();
    for (const auto& t : r.typed) desk.typeIntoDialog(t);
    std::optional<int> toolWhileOpen;
    // Looks at the library from inside the dialog, since its current tool may change again once
    // the dialog has closed.
    desk.duringNextDialog([&] { toolWhileOpen = ptrhooks::State().CurrentTool; });
    editTool(kAutoSlideshow, [&](const ToolDialogData& d) {
      d.OnCustom(0xFFFE0042u);
      return false;
    });
    // A refused entry leaves the same dialog open, so two typed texts still count as one dialog.
    ASSERT_EQ(desk.fieldDialogs().size(), dialogs + 1);
    EXPECT_EQ(desk.fieldDialogs().back().caption, "Enter slide delay");
    EXPECT_EQ(desk.fieldDialogs().back().text, std::to_string(before));
    EXPECT_EQ(toolWhileOpen, kIdleTool) << "the library leaves the dialog its keys";
    ASSERT_EQ(desk.boxes().size(), boxes + (r.refused ? 1 : 0));
    if (r.refused) {
      EXPECT_EQ(desk.boxes().back().text, r.refused);
    }
    EXPECT_EQ(frame.Tables.Record(kAutoSlideshow).Option, r.after);
  }
  const std::string settings = frame.Config.SettingsFile;
  user::SendMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
  desk.settle();
  ASSERT_TRUE(ended);
  EXPECT_EQ(orvanta::testing::SettingsKeys(settings).at("Option  [72]"), "60");
}

TEST_F(ScreenCommands, AnEndDuringTheSlideDelayDialogEndsItAndTheToolDialogFirst) {
  // A valid delay is waiting to be typed, so the 5 checked at the end shows that the close won
  // over the input.
  desk.typeIntoDialog("30");
  desk.duringNextDialog([&] {
    user::SendMessage(frame.MainWindow, user::WM_CLOSE, 0, 0);
    EXPECT_FALSE(ended);
  });
  editTool(kAutoSlideshow, [&](const ToolDialogData& d) {
    d.OnCustom(0xFFFE0042u);
    desk.settle();  // the end stays pending while the tool dialog is up
    EXPECT_FALSE(ended) << "nothing is destroyed under the tool dialog";
    EXPECT_EQ(screen->dialogsEnded, 1) << "the tool dialog is ended too";
    return false;
  });
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_EQ(frame.Tables.Record(kAutoSlideshow).Option, 5) << "the delay dialog ended as Esc does";
}

// ---- the slide dialog ---------------------------------------------------------------------

TEST_F(ScreenCommands, TheSlideDialogOpensOnTheSlidesRecordAndStoresWhatWasChosen) {
  // The show is intro, talk; the captured slides end, extra.
  screen->record.ShowNames = {"intro", "talk"};
  screen->record.CapturedNames = {"end", "extra"};
  screen->record.ShowSelection = -1;
  screen->record.CapturedSelection = 1;
  // Brings the frame's slide order in line with the lists just put on the screen, without which
  // FindSlide would go by the order from the start.
  frame.ReadScreen();
  const int extra = frame.Slides.FindSlide("extra");
  // Records are numbered from 0 through the show and on into the captured slides: intro 0, talk 1,
  // end 2, extra 3.
  ASSERT_EQ(extra, 3);
  slides::SlideRecord r = frame.Slides.GetSlideRecord(extra);
  r.BackColor = 2;
  // The dialog offers 44 tools, 0 to 43, so 50 has no line to be shown on.
  r.ActiveTool = 50;
  r.PlaySound = 1;
  frame.Slides.PutSlideRecord(extra, r);

  std::optional<SlideDialogData> seen;
  screen->slideDialog = [&](SlideDialogData& d) {
    seen = d;
    d.BackColor = 15;  // white
    d.ActiveTool = 4;
    d.PlaySound = false;
    d.FitToScreen = true;
    d.Ok = true;
  };
  command(kCaptured, LBN_DBLCLK);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->ToolNames.size(), 44u);
  EXPECT_EQ(seen->ToolNames[1], "Pen");
  EXPECT_EQ(seen->BackColor, 2);
  EXPECT_EQ(seen->ActiveTool, 0) << "a tool outside 0..43 starts at 0";
  EXPECT_TRUE(seen->PlaySound);
  EXPECT_FALSE(seen->FitToScreen);
  const slides::SlideRecord after = frame.Slides.GetSlideRecord(extra);
  EXPECT_EQ(after.BackColor, 15);
  EXPECT_EQ(after.ActiveTool, 4);
  EXPECT_EQ(after.PlaySound, 0);
  EXPECT_EQ(after.FitToScreen, 1);
}

// The two parts of the dialog behave differently: a colour from the list and a sound picked with
// the select button count even after Esc, while the check boxes are stored only with OK.
TEST_F(ScreenCommands, EscKeepsTheCheckBoxesButTakesTheListsAndTheChosenSound) {
  const std::string bell = Wave(dir.path() + "/bell.wav");
  slides::SlideRecord r = frame.Slides.GetSlideRecord(0);
  const std::string name(slides::SlideRecordName(r));
  r.BackColor = -3;
  r.PlaySound = 1;
  r.FitToScreen = 0;
  frame.Slides.PutSlideRecord(0, r);
  screen->record.ShowNames = {name};
  screen->record.CapturedNames.clear();
  for (const char* n : {"intro", "talk", "end", "extra"})
    if (name != n) screen->record.CapturedNames.push_back(n);
  screen->record.ShowSelection = 0;
  desk.answerNextFileDialog(bell);
  std::optional<SlideDialogData> seen;
  screen->slideDialog = [&](SlideDialogData& d) {
    seen = d;
    // Opens the file dialog at once, over the handle given here; the queued answer must already be
    // waiting.
    d.OnSelect(0xFFFE0001u);
    d.BackColor = 5;
    d.PlaySound = false;
    d.FitToScreen = true;
    d.Ok = false;  // Esc
  };
  command(kShow, LBN_DBLCLK);
  ASSERT_TRUE(seen);
  EXPECT_EQ(seen->BackColor, 0) << "a negative colour starts at 0";
  ASSERT_EQ(desk.fileDialogs().size(), 1u);
  EXPECT_EQ(desk.fileDialogs()[0].title, "Select sound for slide");
  EXPECT_EQ(desk.fileDialogs()[0].owner, 0xFFFE0001u);
  const slides::SlideRecord after = frame.Slides.GetSlideRecord(0);
  EXPECT_EQ(after.BackColor, 5);
  EXPECT_EQ(after.PlaySound, 1);
  EXPECT_EQ(after.FitToScreen, 0);
  EXPECT_EQ(slides::SlideRecordSoundFile(after), bell);
}

TEST_F(ScreenCommands, ASlideSoundLongerThanItsFieldChangesNothing) {
  // The 80 letters alone exceed the limit of 79, so the path is too long wherever the temporary
  // directory lies. The file is a playable wave, which leaves its length as the only reason to
  // refuse it.
  const std::string longName = dir.path() + "/" + std::string(80, 's') + ".wav";
  Wave(longName);
  // Puts end at the first place, so the double click edits record 0, the one read back below.
  screen->record.ShowSelection = 0;
  screen->record.ShowNames = {"end"};
  screen->record.CapturedNames = {"extra", "intro", "talk"};
  desk.answerNextFileDialog(longName);
  screen->slideDialog = [&](SlideDialogData& d) { d.OnSelect(0); };
  command(kShow, LBN_DBLCLK);
  EXPECT_EQ(slides::SlideRecordSoundFile(frame.Slides.GetSlideRecord(0)), "");
  ASSERT_EQ(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes()[0].text, "The path " + longName + " is too long: a sound's path may have at most 79 characters.");
}

TEST_F(ScreenCommands, ADoubleClickWithoutASelectedLineOpensNothing) {
  screen->record.ShowSelection = screen->record.CapturedSelection = -1;
  bool opened = false;
  screen->slideDialog = [&](SlideDialogData&) { opened = true; };
  // The assignment is also the return value, so a dialog opened by mistake is noted and closes at
  // once.
  screen->toolDialog = [&](const ToolDialogData&) { return opened = true; };
  command(kShow, LBN_DBLCLK);
  command(kCaptured, LBN_DBLCLK);
  screen->currentToolLine = -1;
  command(kTools, LBN_DBLCLK);
  EXPECT_FALSE(opened);
}

// ---- the directory dialog ------------------------------------------------------------------

TEST_F(ScreenCommands, TheDirectoryDialogListsRealShortDirectoriesAndSwitchesToAKnownOne) {
  // Beside Slides, only this entry qualifies: ninechars has more than eight letters, and the
  // others are hidden, a link and a plain file.
  fs::create_directory(dir.path() + "/TALKS");
  fs::create_directory(dir.path() + "/ninechars");
  fs::create_directory(dir.path() + "/.hidden");
  fs::create_directory_symlink(dir.path() + "/TALKS", dir.path() + "/link");
  Touch(dir.path() + "/afile");
  Touch(dir.path() + "/TALKS/one.bmp");
  std::optional<DirectoryDialogData> seen;
  bool closed = false;
  screen->directoryDialog = [&](const DirectoryDialogData& d) {
    seen = d;
    closed = d.OnOk("TALKS");
    return closed;
  };
  // Counted before the command, to show afterwards that choosing an existing directory did not
  // make a second one.
  const auto entries = std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator());
  command(kDirectory);
  ASSERT_TRUE(seen);
  auto names = seen->Names;
  // The order in which a directory is read is unspecified, so the names are sorted before they are
  // compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"slides", "talks"}));
  EXPECT_EQ(seen->Text, "SLIDES") << "the slide directory's name as the settings have it";
  EXPECT_TRUE(closed);
  EXPECT_EQ(frame.Slides.SlideDirName, "talks");
  // The name is kept in lower case, but the path uses the spelling found on disk. On a
  // case-sensitive file system a path ending in talks would name a different directory.
  EXPECT_EQ(frame.Slides.SlideDir, dir.path() + "/TALKS");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), entries) << "nothing created";
  EXPECT_EQ(screen->texts[120], "&Change Directory - talks");
  EXPECT_EQ(screen->record.CapturedNames, std::vector<std::string>{"one"}) << "the new directory's slides";
  EXPECT_TRUE(fs::exists(slides() + "/Slideshw.ini")) << "the old directory's list was saved";
}

TEST_F(ScreenCommands, TheDirectoryDialogRefusesBadNamesAndCreatesNewOnes) {
  Touch(dir.path() + "/taken");  // a file where the directory would go
  struct Row {
    const char* name;
    const char* text;
    const char* box;  // null: none
    bool closes;
  };
  // Names may have one to eight characters; letters, digits, an underscore and a dollar sign pass,
  // a hyphen does not. The accepted row comes last, because the refused ones expect the directory
  // still to be SLIDES.
  const Row rows[] = {
      {"Hyphen", "talks-1", "Invalid character in new directory name!", false},
      {"Empty", "", "Invalid character in new directory name!", false},
      {"NineLetters", "abcdefghi", "Invalid character in new directory name!", false},
      {"Uncreatable", "taken", "The directory taken could not be created.", false},
      {"New", "New_$1", nullptr, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const auto boxes = desk.boxes().size();
    std::optional<bool> closed;
    // Stores OnOk's result for the checks and returns the same value, so the dialog closes only
    // when the name was taken.
    screen->directoryDialog = [&](const DirectoryDialogData& d) { return *(closed = d.OnOk(r.text)); };
    command(kDirectory);
    ASSERT_TRUE(closed);
    EXPECT_EQ(*closed, r.closes);
    ASSERT_EQ(desk.boxes().size(), boxes + (r.box ? 1 : 0));
    if (r.box) {
      EXPECT_EQ(desk.boxes().back().text, r.box);
      EXPECT_EQ(frame.Slides.SlideDirName, "SLIDES") << "nothing changed";
    }
  }
  // New_$1 is put into lower case before use, both in the stored name and in the directory created
  // on disk.
  EXPECT_EQ(frame.Slides.SlideDirName, "new_$1");
  EXPECT_TRUE(fs::is_directory(dir.path() + "/new_$1"));
  EXPECT_EQ(desk.boxes()[0].owner, 0u);
  EXPECT_EQ(desk.boxes()[0].style, unsigned{user::MB_OK | user::MB_ICONEXCLAMATION});
}

// Saving the slides also applies the tool lines selected on the screen, but an empty selection is
// passed over and the default nine tools stay. Three selected lines are taken at once, without OK.
TEST_F(ScreenCommands, SavingTheSlidesAppliesOnlyAToolSelectionOkWouldTake) {
  screen->record.ToolSelection.clear();
  user::SendMessage(frame.MainWindow, UM_SLIDESSAVE, 0, 0);
  EXPECT_EQ(frame.Tables.ToolbarCount(), 9) << "an empty toolbar is never saved";
  screen->record.ToolSelection = {0, 1, 2};
  user::SendMessage(frame.MainWindow, UM_SLIDESSAVE, 0, 0);
  EXPECT_EQ(frame.Tables.ToolbarCount(), 3);
}

}  // namespace
}  // namespace orvanta::app
