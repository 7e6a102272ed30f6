// The dispatcher: triggers, the toolbar's states, the freehand tools, the
// press guard and the collapsing of pending input.
#include <gtest/gtest.h>

#include <optional>
#include <tuple>

#include "platform/user/dialogs.h"
#include "program.h"

namespace orvanta::toolbar {
namespace {

using testing::Program;
namespace user = platform::user;
using namespace ptrhooks;

// Drives the dispatcher by posting the hook library's messages to its main window on a simulated
// desktop, then checks the current tool, the pixels left on the screen and the operations called.
// Events and inputs settle the desktop before they return, so each is fully handled before the
// next; tests about queued input post their messages directly instead. A tool is reached through
// the toolbar, by SelectTool, or by setting CurrentTool, which leaves no toolbar on the screen.
// Tests that only need to know which operation ran replace entries of the dispatcher's Tools with
// recorders.
class Dispatch : public ::testing::Test {
 protected:
  Dispatch() { app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"text"}}); }
  // Calls up the toolbar with a long right click at the pointer.
  void showToolbar(int x = 300, int y = 200) {
    // The trigger message carries no position, so the pointer must be in place before it is
    // posted.
    user::SetCursorPos(x, y);
    p.event(kTriggerLongClick);
    // A fatal assertion in a helper returns from the helper only; the calling test goes on after
    // the failure is recorded.
    ASSERT_EQ(p.tables.CurrentTool, model::kToolbarTool);
  }
  // Chooses a tool on the toolbar with a left press and release over its button.
  void choose(int toolId) {
    // buttonOf gives 0 for a tool that is not on the toolbar, and middleOf(0) would be a point 12
    // pixels left of it, so the check has to come before the click.
    const int k = p.buttonOf(toolId);
    ASSERT_GT(k, 0) << "tool " << toolId << " is on the toolbar";
    // Buttons are 24 pixels wide and counted from 1: button 1 has its middle 12 pixels from the
    // toolbar's left edge, button 3 has it at 3 * 24 - 12 = 60.
    const platform::Point m = p.middleOf(k);
    user::SetCursorPos(m.x, m.y);
    p.event(kLeftPress);
    p.event(kLeftRelease, 1);
  }
  // Presses at the first point, moves through the others and releases at the last. The list must
  // hold at least one point, since the first is read unchecked; with exactly one the stroke is a
  // click without movement.
  void stroke(std::initializer_list<platform::Point> points) {
    auto it = points.begin();
    user::SetCursorPos(it->x, it->y);
    p.event(kLeftPress);
    // Each move is settled before the next is made. Moves posted together would be collapsed into
    // one and the points between would be lost.
    for (++it; it != points.end(); ++it) p.moveTo(it->x, it->y);
    p.event(kLeftRelease, 1);
  }

  // Must stand before p: Program keeps a reference to the desktop, so the desktop has to be built
  // first and destroyed last.
  platform::sim::Desktop desk;
  user::Hwnd app = 0;
  Program p{desk};
};

// Program starts with minimised set to true, which is the icon state; the configuration test below
// covers the other one.
TEST_F(Dispatch, LongRightClickShowsTheToolbarOnlyWhileTheProgramIsAnIcon) {
  showToolbar();
  EXPECT_TRUE(p.tables.ToolRunning);
  EXPECT_FALSE(desk.ownedBox().empty());
}

TEST(DispatchConfiguration, TriggerWhileTheConfigurationScreenIsShownWarns) {
  platform::sim::Desktop desk;
  Program p(desk);
  // The dispatcher asks for this flag through a service each time, so setting it after
  // construction is enough.
  p.minimised = false;
  p.event(kTriggerLongClick);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  ASSERT_EQ(p.messages.size(), 1u);
  EXPECT_EQ(p.messages[0], "Cannot activate tools while the\rconfiguration screen is displayed!");
  EXPECT_EQ(desk.beeps(), (std::vector<unsigned>{1}));
}

TEST_F(Dispatch, RightPressesAndHoldsWalkTheButtons) {
  showToolbar();
  // The starting button is read, not assumed; the expectations below are relative to it.
  const int start = p.toolbar->ToolbarButtonAt();
  p.event(kRightPress);
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), start + 1);
  // A hold steps once per report, but only once it passes 10 counts.
  for (int c = 1; c <= 10; ++c) p.input(kRightHeld, c);
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), start + 1);
  p.input(kRightHeld, 11);
  p.input(kRightHeld, 12);
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), start + 3);
  for (int i = 0; i < 9; ++i) p.event(kRightPress);
  // Button numbers run from 1 to 9, hence the shift by one around the remainder. With start 1 the
  // toolbar stands at 4 before the loop, and (1 + 3 + 9 - 1) % 9 + 1 = 4: nine presses go once
  // round.
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), (start + 3 + 9 - 1) % 9 + 1) << "after the last back to the first";
}

TEST_F(Dispatch, ExitToolbarAndALeftPressOutsideReturnToIdleLeavingNothing) {
  // Every pixel of the 640 by 480 screen is kept, so the comparison after the exit also catches a
  // wrongly restored background.
  const auto before = p.picture();
  showToolbar();
  choose(73);  // Exit Toolbar
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(p.picture(), before);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{});
  showToolbar();
  user::SetCursorPos(600, 450);
  p.event(kLeftPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{});
}

TEST_F(Dispatch, ClearScreenRepaintsAndReturnsToIdle) {
  showToolbar();
  choose(2);
  stroke({{100, 100}, {200, 100}});
  EXPECT_FALSE(desk.ownedBox().empty());
  p.event(kRightPress);  // leave the pen
  showToolbar();
  choose(74);  // Clear Screen
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  // The count runs from the desktop's creation, so 1 also shows that neither the toolbar nor the
  // pen asked for a repaint.
  EXPECT_EQ(desk.repaints(), 1);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{});
}

TEST_F(Dispatch, PenDrawsItsStrokeAndAClickDrawsNothing) {
  showToolbar();
  choose(2);
  EXPECT_EQ(p.tables.CurrentTool, 2);
  // Unlike the toolbar, which runs as soon as it is called up, a drawing tool is current but not
  // running until the left press.
  EXPECT_FALSE(p.tables.ToolRunning) << "the pen waits for a press";
  const auto before = p.picture();
  stroke({{300, 300}});
  EXPECT_EQ(p.picture(), before) << "a click without movement draws nothing";
  stroke({{100, 100}, {200, 100}});
  const platform::ColorRef pen = model::PaletteColor(p.tables.Record(2).Palette, p.tables.Record(2).Color);
  EXPECT_EQ(desk.pixel(150, 100), pen);
  const platform::Rect ink = desk.ownedBox();
  // This holds only because the stroke is horizontal: its box is then exactly as high as the pen
  // is wide.
  EXPECT_EQ(ink.height(), p.tables.Record(2).PenWidth) << "the stroke is the pen's width";
  p.event(kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(Dispatch, HighlighterMasksTheScreen) {
  // Black, white and a colour side by side under one highlighter stroke.
  {
    // The inner block drops this handle to the screen before the stroke begins.
    auto dc = user::GetDC(0);
    platform::gdi::FillRect(*dc, {100, 80, 150, 120}, platform::gdi::GetStockBrush(platform::gdi::BLACK_BRUSH));
    platform::gdi::FillRect(*dc, {200, 80, 250, 120}, platform::gdi::CreateSolidBrush(0x3366CC));
  }
  p.tables.CurrentTool = 4;  // Highlight, without the toolbar
  const platform::ColorRef colour = model::PaletteColor(p.tables.Record(4).Palette, p.tables.Record(4).Color);
  // The stroke runs through the middle of both patches, which reach from y 80 to 120. The probes
  // at x 120, 170 and 220 lie in the black patch, the white page between them and the coloured
  // patch.
  stroke({{90, 100}, {260, 100}});
  EXPECT_EQ(desk.pixel(120, 100), 0u) << "black stays black";
  EXPECT_EQ(desk.pixel(170, 100), colour) << "white takes the colour";
  // The mask works bit by bit: a highlighter of 0x00FFFF, for example, would turn 0x3366CC into
  // 0x0066CC.
  EXPECT_EQ(desk.pixel(220, 100), 0x3366CCu & colour) << "a colour ANDs with it";
}

TEST_F(Dispatch, HighlightKeysStepColourAndWidth) {
  p.tables.CurrentTool = 4;
  EXPECT_EQ(p.tables.Record(4).Color, 10);
  p.input(kKeyPageDown);
  EXPECT_EQ(p.tables.Record(4).Color, 1) << "from 10, outside the six, to the first";
  EXPECT_TRUE(p.layer->SwatchShown);
  p.moveTo(50, 50);
  EXPECT_FALSE(p.layer->SwatchShown) << "a move hides the swatch";
  // Forty presses are more than the 30 widths there are, so the last ones press against the limit.
  for (int i = 0; i < 40; ++i) p.input(kKeyHome);
  EXPECT_EQ(p.tables.Record(4).PenWidth, 30) << "at most MaxPenWidth, no wrap";
  // The width keys have shown the swatch again, so another move is needed to hide it before the
  // screen is checked.
  p.moveTo(60, 60);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{}) << "the swatch put back what it covered";
}

TEST_F(Dispatch, StraightLinesLockToAnAxis) {
  p.tables.CurrentTool = 1;  // Pen [Straight]
  user::SetCursorPos(100, 100);
  p.event(kLeftPress);
  p.moveTo(105, 103);
  EXPECT_EQ(desk.ownedBox(), platform::Rect{}) << "5 right and 3 down: nothing yet";
  // 9 to the right and 4 down passes the threshold of 8 along x, so the stroke becomes horizontal
  // and the pointer is put back to y 100, the row of the press.
  p.moveTo(109, 104);
  EXPECT_EQ(user::GetCursorPos(), (platform::Point{109, 100})) << "held on the line";
  const platform::Rect horizontal = desk.ownedBox();
  // The box's bottom edge is exclusive, so these two bounds together say that row 100 is inked.
  EXPECT_LE(horizontal.top, 100);
  EXPECT_GE(horizontal.bottom, 101);
  EXPECT_LT(horizontal.height(), 10);
  p.moveTo(111, 110);  // 10 down, 2 sideways: turns vertical at the last point
  EXPECT_EQ(user::GetCursorPos(), (platform::Point{109, 110}));
  EXPECT_GT(desk.ownedBox().bottom, 105);
  p.event(kLeftRelease, 1);
}

TEST_F(Dispatch, PressGuardDropsAReleaseWhosePressCameBeforeTheTool) {
  p.event(kLeftPress);  // pressed in Idle
  // The trigger arrives between a press and its release, so the toolbar receives a release without
  // having seen the press.
  showToolbar();        // a trigger made while the button is held
  p.event(kLeftRelease, 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kToolbarTool) << "the release does not choose anything";
}

TEST_F(Dispatch, OnlyTheOldestPendingInputIsActedOn) {
  p.tables.CurrentTool = 2;
  user::SetCursorPos(100, 100);
  p.event(kLeftPress);
  user::SetCursorPos(150, 100);
  // Posted directly, because p.input settles after each message and the five moves would then
  // never wait together.
  for (int i = 0; i < 5; ++i) user::PostMessage(p.mainWindow, UM_HOOKINPUT, kPointerMoved, 0);
  // Read after the press was handled but before the queue runs, so that only the reports caused by
  // the waiting moves are counted.
  const auto before = p.reports;
  desk.settle();
  EXPECT_EQ(p.reports - before, 1) << "one move handled (one state report), four dropped";
  // The dropped moves are taken out of the queue, not left for a later turn.
  EXPECT_EQ(user::QueuedMessages(), 0u);
}

TEST_F(Dispatch, AMoveWaitingBehindAHoldReportIsStillDrawn) {
  p.tables.CurrentTool = 2;
  user::SetCursorPos(100, 100);
  p.event(kLeftPress);
  user::SetCursorPos(180, 100);
  // The hold report is the older message and is the one acted on first. If the move behind it were
  // simply dropped, the line to x 180 would be missing and the probe at x 150 would find no ink.
  user::PostMessage(p.mainWindow, UM_HOOKINPUT, kLeftHeld, 1);
  user::PostMessage(p.mainWindow, UM_HOOKINPUT, kPointerMoved, 0);
  desk.settle();
  EXPECT_EQ(desk.pixel(150, 100), model::PaletteColor(p.tables.Record(2).Palette, p.tables.Record(2).Color))
      << "the move was drawn";
}

TEST_F(Dispatch, TrackingStopsAtItsLimitsAndAlwaysBeeps) {
  // Twelve steps are more than the range from 0 to 10 holds, so the last ones are refused at the
  // limit in either direction.
  for (int i = 0; i < 12; ++i) p.event(kTrackingUp);
  EXPECT_EQ(p.tables.Tracking, 10);
  for (int i = 0; i < 12; ++i) p.event(kTrackingDown);
  EXPECT_EQ(p.tables.Tracking, 0);
  // Parentheses matter here: this is 24 beeps of kind 0, one for each key event, while braces
  // would make a list of the two numbers 24 and 0.
  EXPECT_EQ(desk.beeps(), std::vector<unsigned>(24, 0)) << "the refusal beep every time, never the warning";
}

TEST_F(Dispatch, HoleKeysStepByOneOnAFreshPressThenAccelerate) {
  p.tables.CurrentTool = 32;  // Blank [Hor]
  std::vector<bool> updates;
  // An entry is true only for an update that is not full and keeps the place, so one wrong flag in
  // any call shows in the final comparison.
  p.dispatcher->Tools.HoleUpdate = [&](bool full, bool keepPlace) { updates.push_back(!full && keepPlace); };
  const int start = p.tables.Record(32).Height;
  // As in the long parameter of a Windows key message, bit 30 says that the key was already down
  // and bit 31 that it is being released.
  const long prev = 1L << 30, up = 1L << 31;
  p.input(kKeyDown);  // a fresh press
  EXPECT_EQ(p.tables.Record(32).Height, start + 1);
  for (int i = 0; i < 3; ++i) p.input(kKeyDown, prev);  // the reported auto-repeats
  // The step grows by one with each repeat: 1 for the fresh press, then 2, 3 and 4, which makes 10
  // in all. The release report below adds 5 and brings it to 15.
  EXPECT_EQ(p.tables.Record(32).Height, start + 1 + 2 + 3 + 4);
  p.input(kKeyDown, prev | up);  // a reported release counts as a repeat
  EXPECT_EQ(p.tables.Record(32).Height, start + 1 + 2 + 3 + 4 + 5);
  EXPECT_EQ(updates, std::vector<bool>(5, true)) << "each step is followed by the hole's update in place";
}

// The other tools' rows call their operations; a tool that is not there has
// none, and its events do nothing.
TEST_F(Dispatch, StateTablesCallTheirToolsOperations) {
  std::vector<std::string> calls;
  // Program has already registered the real operations, so these assignments replace them and
  // nothing is drawn by the tools themselves.
  auto& ops = p.dispatcher->Tools;
  ops.StampMove = [&](bool keep) { calls.push_back(keep ? "move keep" : "move"); };
  ops.StampDrop = [&] { calls.push_back("drop"); };
  ops.StampRebuild = [&] { calls.push_back("rebuild"); };
  ops.CountdownAdjust = [&](int s) { calls.push_back("adjust " + std::to_string(s)); };
  ops.DrawClock = [&] { calls.push_back("clock"); };
  ops.CountdownTick = [&] { calls.push_back("tick"); };

  p.tables.CurrentTool = 21;  // Box [Hollow], a stamp
  p.moveTo(100, 100);
  p.event(kLeftPress);
  p.input(kKeyHome);
  // The move gives the first entry. The press gives two, since the stamp is moved with its place
  // kept before it is dropped, and the Home key gives the rebuild.
  EXPECT_EQ(calls, (std::vector<std::string>{"move", "move keep", "drop", "rebuild"}));
  calls.clear();
  p.tables.CurrentTool = 42;  // Countdown
  p.input(kKeyUp);
  p.input(kKeyLeft);
  p.input(kKeyPageDown);
  user::PostMessage(p.mainWindow, user::WM_TIMER, 1, 0);
  desk.settle();
  // Up and Left change the time by 300 and -60, Page Down only redraws the clock, and the timer
  // ticks first and draws afterwards so that the new time is shown.
  EXPECT_EQ(calls, (std::vector<std::string>{"adjust 300", "adjust -60", "clock", "tick", "clock"}));
  p.event(kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << "a right press leaves the tool";

  p.tables.CurrentTool = 9;  // Blank [Raise], whose operations are not there
  p.moveTo(120, 120);
  p.input(kKeyPageDown);
  // This differs from a tool that has no rows at all, which falls back to idle at its first event.
  EXPECT_EQ(p.tables.CurrentTool, 9) << "its events do nothing, they do not end it";
}

TEST_F(Dispatch, CustomCursorOnTheToolbarKeepsTheToolbar) {
  int cycles = 0;
  // A restoring call counts 100 and a stepping call 1, so a total of 1 proves a single call
  // without restore.
  p.dispatcher->Tools.CycleCursor = [&](bool restore) { cycles += restore ? 100 : 1; };
  // Put Custom Cursor on the toolbar, first.
  const int position = p.tables.CataloguePositionOf(78);
  // The catalogue is indexed by position, not by tool number. The change must come before the
  // toolbar is called up, since choose looks for the button there.
  p.tables.ToolCatalogue[static_cast<std::size_t>(position)].Hidden = 0;
  showToolbar();
  choose(78);
  EXPECT_EQ(cycles, 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kToolbarTool);
}

TEST_F(Dispatch, TraceLinesGoToTheConsole) {
  user::PostMessage(p.mainWindow, UM_HOOKTRACE, 7, -3);
  desk.settle();
  // The message's two parameters become one line, separated by two blanks; the second keeps its
  // sign.
  EXPECT_EQ(desk.traceLines(), (std::vector<std::string>{"7  -3"}));
}

// ---- pointer shapes, through the real cursors ---------------------------------------

struct PointerCase {
  // Becomes the end of the test's name, so it must be unique among the rows and made of letters
  // and digits.
  const char* name;
  int tool;
  int waiting, drawing;  // cursor resource ids
};

class DispatchPointer : public Dispatch, public ::testing::WithParamInterface<PointerCase> {};

TEST_P(DispatchPointer, ShowsTheToolsShapeWaitingAndDrawing) {
  const PointerCase& c = GetParam();
  // A null shape stands for the standard arrow, so a cursor that failed to load would make the
  // comparisons below meaningless.
  ASSERT_NE(p.cursor(c.waiting), nullptr) << "the program's cursors are there";
  p.moveTo(200, 200);
  p.dispatcher->SelectTool(c.tool);
  // Shapes are compared by identity. This works because Program loads each cursor id once and
  // hands out the same object afterwards.
  EXPECT_EQ(desk.pointerShape(), p.cursor(c.waiting).get());
  p.event(kLeftPress);
  EXPECT_EQ(desk.pointerShape(), p.cursor(c.drawing).get());
  p.moveTo(260, 240);
  p.event(kLeftRelease, 1);
  EXPECT_EQ(desk.pointerShape(), p.cursor(c.waiting).get());
  p.event(kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(desk.pointerShape(), nullptr) << "the standard arrow again";
}

INSTANTIATE_TEST_SUITE_P(Rows, DispatchPointer,
                         ::testing::Values(PointerCase{"Pen", 2, 2000, 2004}, PointerCase{"PenStraight", 1, 2000, 2004},
                                           PointerCase{"Highlight", 4, 2001, 2005},
                                           PointerCase{"EllipseDrag", 5, 2002, 2006},
                                           PointerCase{"BoxDrag", 6, 2003, 2007}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatch, ClockToolsHideThePointerBehindTheBlankShape) {
  for (const int tool : {8, 42}) {  // Time, Countdown
    p.dispatcher->SelectTool(tool);
    EXPECT_EQ(desk.pointerShape(), p.cursor(2008).get()) << tool;
    p.event(kRightPress);
    EXPECT_EQ(desk.pointerShape(), nullptr) << tool;
  }
}

// ---- timers --------------------------------------------------------------------------

struct TimerCase {
  const char* name;
  int tool;
  // Clock operations come first and slide show steps after them, because the test appends the
  // recorded slide calls at the end.
  std::vector<std::string> calls;  // clock operations and slide show steps
};

class DispatchTimer : public Dispatch, public ::testing::WithParamInterface<TimerCase> {};

TEST_P(DispatchTimer, TimerOneStepsTheToolThatRuns) {
  const TimerCase& c = GetParam();
  std::vector<std::string> calls;
  p.dispatcher->Tools.DrawClock = [&] { calls.push_back("clock"); };
  p.dispatcher->Tools.CountdownTick = [&] { calls.push_back("tick"); };
  p.tables.CurrentTool = static_cast<std::uint8_t>(c.tool);
  user::PostMessage(p.mainWindow, user::WM_TIMER, 1, 0);
  desk.settle();
  for (const std::string& s : p.slideCalls) calls.push_back(s);
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(p.tables.CurrentTool, c.tool) << "a tick changes no tool";
}

// Idle and Pen expect an empty list: a timer message that arrives under a tool without a timed
// step must do nothing.
INSTANTIATE_TEST_SUITE_P(Rows, DispatchTimer,
                         ::testing::Values(TimerCase{"Countdown", 42, {"tick", "clock"}}, TimerCase{"Time", 8, {"clock"}},
                                           TimerCase{"AutoSlideshow", 72, {"next"}}, TimerCase{"Idle", 44, {}},
                                           TimerCase{"Pen", 2, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Dispatch, TimerTwoBringsBackTheArrowShownOnce) {
  p.dispatcher->SelectTool(71);  // Keyboard
  user::SetCursor(p.cursor(2008));
  // ShowCursor returns the new display count, and the pointer is hidden while that is below zero.
  // The loop stops at exactly -1, whatever the count was before.
  while (user::ShowCursor(false) > -1) {
  }
  ASSERT_FALSE(desk.pointerShown());
  user::PostMessage(p.mainWindow, user::WM_TIMER, 2, 0);
  desk.settle();
  EXPECT_EQ(desk.pointerShape(), nullptr);
  EXPECT_TRUE(desk.pointerShown());
  user::PostMessage(p.mainWindow, user::WM_TIMER, 2, 0);
  desk.settle();
  // After the first tick the count is 0, and the second must leave it there, so one hide gives -1.
  // Had the second tick counted up to 1, this would return 0.
  EXPECT_EQ(user::ShowCursor(false), -1) << "shown once, not counted up at every tick";
}

// ---- the slide show, preview, Clear Screen, Capture Area, Countdown -------------------

TEST_F(Dispatch, ManualSlideshowStepsWithTheButtonsAndEscapeEndsTheAutoShow) {
  p.tables.CurrentTool = model::kManualSlideshowTool;
  p.event(kLeftPress);
  p.event(kLeftRelease, 1);
  p.event(kRightPress);
  // The left release adds no entry; only presses step the show.
  EXPECT_EQ(p.slideCalls, (std::vector<std::string>{"next", "previous"}));
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool) << "the buttons step, they do not end the show";

  p.tables.CurrentTool = 72;  // Auto Slideshow
  p.event(kLeftPress);
  EXPECT_EQ(p.tables.CurrentTool, 72) << "a left press does not end it";
  p.input(kKeyEscape);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  p.tables.CurrentTool = 72;
  p.event(kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(Dispatch, PreviewEndsOnlyAtThePreviewPress) {
  p.tables.CurrentTool = model::kSlidePreviewTool;
  // A left press, a right press and Escape each end or step some other tool; here none of them may
  // have an effect.
  p.event(kLeftPress);
  p.event(kRightPress);
  p.input(kKeyEscape);
  EXPECT_EQ(p.tables.CurrentTool, model::kSlidePreviewTool);
  p.event(kPreviewPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(Dispatch, ClearScreenRepaintsOrShowsTheSlideAgainDuringAShow) {
  const int before = desk.repaints();
  p.dispatcher->SelectTool(74);
  EXPECT_EQ(desk.repaints(), before + 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_TRUE(p.slideCalls.empty());

  // This flag is what turns Clear Screen from a repaint into showing the current slide, and it
  // also keeps the show's tool current.
  p.tables.SlideshowActive = true;
  p.tables.CurrentTool = model::kManualSlideshowTool;
  p.dispatcher->SelectTool(74);
  EXPECT_EQ(desk.repaints(), before + 1) << "during a show the slide is shown again instead";
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
  EXPECT_EQ(p.slideCalls, std::vector<std::string>{"current"});
}

TEST_F(Dispatch, CaptureAreaDragsItsBandAndEndsAtTheRelease) {
  std::vector<std::string> calls;
  auto& ops = p.dispatcher->Tools;
  // Start and Stop are looked up by tool number, so only the operations of tool 59 are replaced.
  ops.Start[59] = [&] { calls.push_back("start"); };
  ops.Stop[59] = [&] { calls.push_back("stop"); };
  ops.RubberStep = [&](bool keepAspect, bool ellipse) {
    calls.push_back(std::string("band") + (keepAspect ? " aspect" : "") + (ellipse ? " ellipse" : ""));
  };
  p.dispatcher->SelectTool(59);
  EXPECT_TRUE(calls.empty()) << "it waits for the press";
  p.moveTo(100, 100);
  EXPECT_TRUE(calls.empty()) << "no band before the press";
  p.event(kLeftPress);
  p.moveTo(150, 140);
  p.event(kLeftRelease, 1);
  // One move between press and release gives one band, and the plain word shows that neither the
  // aspect nor the ellipse flag was set.
  EXPECT_EQ(calls, (std::vector<std::string>{"start", "band", "stop"}));
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(Dispatch, CountdownLeftPressAddsFiveMinutes) {
  std::vector<int> adjusted;
  p.dispatcher->Tools.CountdownAdjust = [&](int s) { adjusted.push_back(s); };
  p.tables.CurrentTool = 42;
  p.event(kLeftPress);
  p.input(kKeyDown);
  p.input(kKeyRight);
  // The left press has the same effect as the Up key, 300 seconds; Down takes 300 away and Right
  // adds 60.
  EXPECT_EQ(adjusted, (std::vector<int>{300, -300, 60}));
  EXPECT_EQ(p.tables.CurrentTool, 42);
}

TEST_F(Dispatch, AToolWithoutRowsFallsBackToIdle) {
  for (const int tool : {45, 49, 64, 65}) {
    p.tables.CurrentTool = static_cast<std::uint8_t>(tool);
    // The position changes with the tool number, so the pointer really moves in each round.
    p.moveTo(100 + tool, 100);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << tool;
  }
}

// ---- freehand: straight strokes, keys and the swatch -------------------------------------

// Both straight tools, Pen [Straight] and Highlight [Straight], hold a stroke
// on one axis. From the press at (100, 100), each row's moves in order and
// where the pointer is held, or nothing where the move draws nothing yet.
struct StraightCase {
  const char* name;
  std::vector<platform::Point> moves;
  // Left empty, it makes the test check for an untouched screen instead of a pointer position.
  std::optional<platform::Point> held;  // after the last move; nothing: nothing drawn
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const StraightCase& c, std::ostream* os) { *os << c.name; }

class DispatchStraight : public Dispatch,
                         public ::testing::WithParamInterface<std::tuple<int, StraightCase>> {};

// A stroke takes its axis once it is 8 pixels away along x or y, and vertical wins a tie. Later
// moves are measured from the last drawn point: from (110, 100), a move to (112, 108) is 8 across,
// so the line turns there and the pointer is held at (110, 108). At (112, 107) it is only 7
// across, and the pointer is left where it is.
TEST_P(DispatchStraight, FollowsTheStartTurnAndThresholdRules) {
  const auto& [tool, c] = GetParam();
  p.tables.CurrentTool = static_cast<std::uint8_t>(tool);
  user::SetCursorPos(100, 100);
  p.event(kLeftPress);
  for (const platform::Point m : c.moves) p.moveTo(m.x, m.y);
  if (!c.held) {
    EXPECT_EQ(desk.ownedBox(), platform::Rect{}) << "nothing drawn yet";
  } else {
    EXPECT_EQ(user::GetCursorPos(), *c.held);
    EXPECT_FALSE(desk.ownedBox().empty());
  }
  p.event(kLeftRelease, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, DispatchStraight,
    ::testing::Combine(
        ::testing::Values(1, 3),
        ::testing::Values(
            StraightCase{"SevenAlongAnAxisDrawsNothing", {{107, 103}}, std::nullopt},
            StraightCase{"EightAlongXStartsHorizontal", {{108, 103}}, platform::Point{108, 100}},
            StraightCase{"EightAlongYStartsVertical", {{103, 108}}, platform::Point{100, 108}},
            StraightCase{"EqualWaysStartVertical", {{108, 108}}, platform::Point{100, 108}},
            StraightCase{"HorizontalGoesOnForASmallStep", {{110, 100}, {112, 101}}, platform::Point{112, 100}},
            // Seven across is no turn yet: that move is not drawn.
            StraightCase{"HorizontalIgnoresSevenAcross", {{110, 100}, {112, 107}}, platform::Point{112, 107}},
            StraightCase{"HorizontalTurnsPastSevenAcross", {{110, 100}, {112, 108}}, platform::Point{110, 108}},
            StraightCase{"VerticalTurnsPastSevenAcross", {{100, 110}, {109, 112}}, platform::Point{109, 110}})),
    [](const auto& info) {
      // Each row runs for both tools, so the tool's name goes in front to keep the sixteen test
      // names apart.
      return std::string(std::get<0>(info.param) == 1 ? "Pen" : "Highlight") + std::get<1>(info.param).name;
    });

TEST_F(Dispatch, EachStraightStrokeStartsWithoutAnAxis) {
  p.tables.CurrentTool = 1;
  stroke({{100, 100}, {120, 100}});
  const platform::Rect first = desk.ownedBox();
  // A small step of the next stroke draws nothing: the axis of the last
  // stroke is gone, and a new one needs more than 7 pixels.
  user::SetCursorPos(200, 200);
  p.event(kLeftPress);
  p.moveTo(203, 200);
  // With the horizontal axis still in force, the 3 pixel step would have been drawn at y 200 and
  // would have enlarged the box.
  EXPECT_EQ(desk.ownedBox(), first);
  p.event(kLeftRelease, 1);
}

TEST_F(Dispatch, PageUpStepsThePenColourDownAndPageDownUp) {
  p.tables.CurrentTool = 2;
  p.tables.Record(2).Color = 5;
  p.input(kKeyPageUp);
  EXPECT_EQ(p.tables.Record(2).Color, 4);
  p.input(kKeyPageDown);
  p.input(kKeyPageDown);
  EXPECT_EQ(p.tables.Record(2).Color, 6);
  p.tables.Record(2).Color = 1;
  p.input(kKeyPageUp);
  // The pen goes through all 16 colours and wraps from 1 to 16, while the highlighter keeps to its
  // first six.
  EXPECT_EQ(p.tables.Record(2).Color, 16) << "the colours go round";
}

TEST_F(Dispatch, WidthKeysStepThePenWidth) {
  p.tables.CurrentTool = 2;
  struct Key {
    unsigned code;
    int step;
  };
  for (const Key k : {Key{kKeyUp, 1}, Key{kKeyRight, 1}, Key{kKeyHome, 1}, Key{kKeyDown, -1}, Key{kKeyLeft, -1},
                      Key{kKeyEnd, -1}}) {
    // Set back for every key so that the steps do not add up, and far enough from the limits that
    // none is cut short.
    p.tables.Record(2).PenWidth = 10;
    p.input(k.code);
    EXPECT_EQ(p.tables.Record(2).PenWidth, 10 + k.step) << "key " << k.code;
  }
}

// The swatch shows the colour framed in white when it is dark, in black
// when it is light, with a bar of the pen's width.
TEST_F(Dispatch, TheSwatchFramesItsColourSoThatTheFrameShows) {
  struct Row {
    int colour;
    platform::ColorRef frame;
  };
  for (const Row r : {Row{4, platform::RGB(255, 255, 255)}, Row{13, platform::RGB(255, 255, 255)},
                      Row{10, platform::RGB(0, 0, 0)}, Row{16, platform::RGB(0, 0, 0)}}) {
    p.tables.CurrentTool = 2;
    // Set one too high, since Page Up steps down by one. For colour 16 this briefly stores 17,
    // from which the step must still lead to 16.
    p.tables.Record(2).Color = static_cast<std::uint8_t>(r.colour + 1);
    p.moveTo(100, 100);
    p.input(kKeyPageUp);  // steps to r.colour and shows the swatch at the pointer
    ASSERT_TRUE(p.layer->SwatchShown);
    // The swatch's place is read from the layer, so the test does not depend on where it is put
    // relative to the pointer.
    const int left = p.layer->SwatchLeft, top = p.layer->SwatchTop;
    EXPECT_EQ(desk.pixel(left, top), r.frame) << "colour " << r.colour;
    // The swatch is 32 pixels square, so offsets 0 and 31 are opposite corners of the frame,
    // offset 2 is already inside it and offset 16 lies on the width bar.
    EXPECT_EQ(desk.pixel(left + 31, top + 31), r.frame) << "colour " << r.colour;
    EXPECT_EQ(desk.pixel(left + 2, top + 2), model::StandardColor(r.colour)) << "colour " << r.colour;
    EXPECT_EQ(desk.pixel(left + 16, top + 16), r.frame) << "the width bar, colour " << r.colour;
    // Hides the swatch before the next row, so that the next key press has to show a new one.
    p.moveTo(300, 300);
    EXPECT_FALSE(p.layer->SwatchShown);
  }
}

}  // namespace
}  // namespace orvanta::toolbar
