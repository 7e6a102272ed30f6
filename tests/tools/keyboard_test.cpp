// The keyboards, the keystroke tools and the click states on the simulated
// desktop: where a press lands on the key grid, what is injected (keys with
// their scan codes, clicks), where the window goes, a held key, and the
// keys' road to the application through the real hooks.
#include "tools/keyboard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/user/resources.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "toolbar/program.h"

// Checks the key table, the press geometry and the window placement as plain data and functions
// first, then drives whole tools on the simulated desktop. In the Keys fixture a test selects a
// tool, hands presses and hold counts straight to the program, and compares the injections made
// since its last mark, the messages the page received and the screen's pixels. HookedKeys installs
// the real hooks on top of that, so there a press starts at the desktop and has to travel through
// the hook library to the dispatcher. The hooks work from the state last reported to them, so
// those tests report again after changing triggers or the current tool.
void RegisterProgramResources();

namespace orvanta::tools {
namespace {

// The program's own pictures, as the program registers them at start-up.
[[maybe_unused]] const bool kResources = [] {
  // Runs while the statics are initialised, ahead of the tests, so the pictures are registered
  // before a test loads one.
  RegisterProgramResources();
  return true;
}();

namespace user = platform::user;
using platform::InjectedInput;
using platform::Point;

// ---- the key table --------------------------------------------------------------

TEST(KeyTable, EveryNameIsPaddedToThirteenCharactersAndTheRowsAreTheKeys) {
  for (const KeyEntry& k : KeyTable) {
    EXPECT_EQ(std::strlen(k.Name), 13u) << k.Name;
    // With the length fixed at 13, a first character that is not a space means the padding can
    // only follow the name, which is what the trimming below relies on.
    EXPECT_NE(k.Name[0], ' ');
  }
  // The number is the index into KeyTable and also the key part of a keystroke code, so moving an
  // entry would change what stored codes send. The digits start at 1 and the letters at 11, which
  // puts Z at 11 + 25 = 36.
  struct Row {
    int number;
    std::string name;
    int vk, scan;
  } rows[] = {{0, "None", 0, 0},          {1, "0", 48, 11},          {10, "9", 57, 10},
              {11, "A", 65, 30},          {36, "Z", 90, 44},         {37, ";", 186, 39},
              {43, "`", 192, 41},         {45, "\\", 220, 43},       {47, "'", 222, 40},
              {58, "F11", 122, 217},      {59, "F12", 123, 218},     {60, "Enter", 13, 28},
              {63, "Right Arrow", 39, 77}, {74, "Spacebar", 32, 57}, {79, "Shift", 16, 54},
              {80, "Control", 17, 29},    {81, "Alt", 18, 56},       {82, "Click LB", 254, 0},
              {83, "Click RB", 255, 0}};
  for (const Row& r : rows) {
    const KeyEntry& k = KeyTable[static_cast<std::size_t>(r.number)];
    std::string name(k.Name);
    // Cuts from just behind the last character that is not a space: "None" ends at index 3, so
    // everything from index 4 goes.
    name.erase(name.find_last_not_of(' ') + 1);
    EXPECT_EQ(name, r.name) << r.number;
    EXPECT_EQ(k.VirtualKey, r.vk) << r.number;
    EXPECT_EQ(k.ScanCode, r.scan) << r.number;
  }
}

// ---- the key grid ----------------------------------------------------------------

TEST(KeyGrid, PressesLandOnKeysAndNeverOnGapsIndentationsOrBeyondTheGrid) {
  // Cells repeat every 30 pixels and take presses on 26 of them: the keyboard's first cell covers
  // x 7 to 32, 33 to 36 is the gap, and the next begins at 37. Each further keyboard row starts 15
  // more to the right (7, 22, 37, 52), while the keypad's rows are not shifted. A code is a
  // virtual key, plus 1000 for Shift, so 1056 is Shift with 56. An empty cell still counts as hit
  // and yields code 0.
  struct Row {
    const char* what;
    const KeyLayout* layout;
    Point p;  // window pixels
    bool hit;
    int code;
    Point cell;
  } rows[] = {
      {"keyboard first cell, top-left", &KeyboardLayout, {7, 8}, true, 49, {7, 8}},
      {"keyboard first cell, last pixel row and column", &KeyboardLayout, {32, 33}, true, 49, {7, 8}},
      {"keyboard left of the first cell", &KeyboardLayout, {6, 8}, false, 0, {}},
      {"keyboard above the first row", &KeyboardLayout, {7, 7}, false, 0, {}},
      {"keyboard gap between two keys", &KeyboardLayout, {33, 8}, false, 0, {}},
      {"keyboard gap between two rows", &KeyboardLayout, {7, 34}, false, 0, {}},
      {"keyboard 11th key of row 1 is Shift + 8", &KeyboardLayout, {307, 8}, true, 1056, {307, 8}},
      {"keyboard last key of row 1", &KeyboardLayout, {367, 8}, true, 8, {367, 8}},
      {"keyboard beyond the last column", &KeyboardLayout, {397, 8}, false, 0, {}},
      {"keyboard row 2 begins 15 to the right", &KeyboardLayout, {22, 38}, true, 81, {22, 38}},
      {"keyboard indentation of row 2", &KeyboardLayout, {21, 38}, false, 0, {}},
      {"keyboard indentation of row 3", &KeyboardLayout, {36, 68}, false, 0, {}},
      {"keyboard first key of row 3", &KeyboardLayout, {37, 68}, true, 65, {37, 68}},
      {"keyboard Shift + ; on row 3", &KeyboardLayout, {337, 68}, true, 1186, {337, 68}},
      {"keyboard indentation of row 4", &KeyboardLayout, {51, 98}, false, 0, {}},
      {"keyboard first key of row 4", &KeyboardLayout, {52, 98}, true, 90, {52, 98}},
      {"keyboard empty cell of row 2", &KeyboardLayout, {352, 38}, true, 0, {352, 38}},
      {"keyboard beyond the last row", &KeyboardLayout, {52, 128}, false, 0, {}},
      {"keypad first cell", &KeypadLayout, {8, 9}, true, 49, {8, 9}},
      {"keypad gap between keys", &KeypadLayout, {34, 9}, false, 0, {}},
      {"keypad no indentation on row 4", &KeypadLayout, {8, 99}, true, 48, {8, 99}},
      {"keypad Enter, last pixel", &KeypadLayout, {93, 124}, true, 13, {68, 99}},
      {"keypad beyond the last column", &KeypadLayout, {98, 9}, false, 0, {}},
      {"keypad beyond the last row", &KeypadLayout, {8, 129}, false, 0, {}},
  };
  for (const Row& r : rows) {
    int column = 0, row = 0;
    Point cell;
    const bool hit = KeyCellAt(*r.layout, r.p, column, row, cell);
    EXPECT_EQ(hit, r.hit) << r.what;
    // After a miss there is no cell to compare, and looking up column 0, row 0 would ask the
    // layout for a cell outside its rows and columns, which count from 1.
    if (!hit || !r.hit) continue;
    EXPECT_EQ(r.layout->CellAt(column, row), r.code) << r.what;
    EXPECT_EQ(cell, r.cell) << r.what;
  }
}

TEST(KeyGrid, PicturesAreThereWithTheSizesOfTheLayouts) {
  platform::sim::Desktop desk;
  for (const KeyLayout* l : {&KeyboardLayout, &KeypadLayout}) {
    // The press geometry comes from the layout and the drawing from the resource, so a picture of
    // another size would put the keys away from where presses are looked up.
    const gdi::Bitmap b = user::LoadBitmapResource(l->PictureId);
    ASSERT_TRUE(b) << l->PictureId;
    EXPECT_EQ(gdi::GetBitmapSize(b), (platform::Size{l->Width, l->Height})) << l->PictureId;
  }
}

TEST(KeyGrid, EveryKeyOfThePicturesLiesWhereItsCellIsAndCarriesALegend) {
  platform::sim::Desktop desk;
  for (const KeyLayout* l : {&KeyboardLayout, &KeypadLayout}) {
    const gdi::Bitmap b = user::LoadBitmapResource(l->PictureId);
    ASSERT_TRUE(b);
    gdi::Dc dc;
    gdi::SelectObject(dc, b);
    for (int row = 1; row <= l->Rows; ++row)
      for (int column = 1; column <= l->Columns; ++column) {
        // The same geometry as the press rows above, written out independently of KeyCellAt. On
        // the keyboard, row 3, column 11 gives 7 + 10 * 30 + 2 * 15 = 337, the Shift + ; cell.
        const int x = l->First.x + (column - 1) * kKeyPitch + (row - 1) * l->RowShift;
        const int y = l->First.y + (row - 1) * kKeyPitch;
        const std::string where = std::to_string(l->PictureId) + " row " + std::to_string(row) + " column " +
                                  std::to_string(column);
        // The shift pushes the end of the lower keyboard rows past the right edge: row 2, column
        // 13 starts at 22 + 360 = 382 and does not fit into a width of 400. Such a cell must hold
        // 0, since no key can be drawn for it.
        if (x + kKeySize > l->Width) {
          EXPECT_EQ(l->CellAt(column, row), 0) << where << ": a key beyond the picture";
          continue;
        }
        if (l->CellAt(column, row) == 0) {
          // Samples the middle of the cell, where a drawn key would show its cap or legend instead
          // of the grey background.
          EXPECT_EQ(gdi::GetPixel(dc, x + 12, y + 12), 0xC0C0C0u) << where << ": an empty cell shows no key";
          continue;
        }
        EXPECT_EQ(gdi::GetPixel(dc, x, y), 0x000000u) << where << ": the key's rim at the cell's corner";
        EXPECT_EQ(gdi::GetPixel(dc, x + kKeySize - 1, y + kKeySize - 1), 0x000000u) << where;
        EXPECT_EQ(gdi::GetPixel(dc, x + 2, y + 2), 0xFFFFFFu) << where << ": the cap";
        int ink = 0;
        // Starts three pixels inside the key so that the black rim is not counted as legend.
        for (int dy = 3; dy < kKeySize - 3; ++dy)
          for (int dx = 3; dx < kKeySize - 3; ++dx) ink += gdi::GetPixel(dc, x + dx, y + dy) == 0x000000u;
        EXPECT_GE(ink, 4) << where << ": a legend (\".\" is the smallest, 2 x 2)";
      }
  }
}

// ---- placement ---------------------------------------------------------------------

TEST(KeyboardPlacement, AboveALowCaretBelowAHighOneAndAtTheCentreWithout) {
  // The expected values fit a screen measured to its last pixel. For 640 x 480 the column is (639
  // - 400) / 2 = 119, the gap above the caret is 479 / 10 = 47, and without a caret the row is 479
  // / 2 + 20 = 259. The side changes between caret rows 302 and 303.
  struct Row {
    const char* what;
    int screenW, screenH;
    platform::Size picture;
    Point caret;
    Point at;
  } rows[] = {
      {"640: caret low, above with a tenth's gap", 640, 480, {400, 130}, {100, 400}, {119, 400 - 47 - 130}},
      {"640: caret high, 20 below", 640, 480, {400, 130}, {100, 100}, {119, 120}},
      {"640: caret just at the limit stays below", 640, 480, {400, 130}, {5, 302}, {119, 322}},
      {"640: caret one lower goes above", 640, 480, {400, 130}, {5, 303}, {119, 303 - 177}},
      {"640: negative caret is the centre", 640, 480, {400, 130}, {-1, -5}, {119, 239 + 20}},
      {"640: keypad without a caret", 640, 480, {101, 131}, {-1, -1}, {269, 259}},
      {"1920: caret low", 1920, 1080, {400, 130}, {500, 900}, {759, 900 - 107 - 130}},
      {"1920: caret high", 1920, 1080, {400, 130}, {500, 200}, {759, 220}},
      {"1920: no caret", 1920, 1080, {101, 131}, {-1, -1}, {909, 559}},
  };
  // The column does not follow the caret: at 640 the carets at x 100, 5 and -1 all give 119 for
  // the wide picture.
  for (const Row& r : rows)
    EXPECT_EQ(KeyboardPlacement(r.caret, r.picture, r.screenW, r.screenH), r.at) << r.what;
}

// ---- the tools through the dispatcher -------------------------------------------

// What was injected, written out: "k16/54" a key down, "^16/54" its release,
// "LD", "LU", "RD", "RU" the buttons.
std::vector<std::string> Written(const std::vector<InjectedInput>& in) {
  std::vector<std::string> out;
  for (const InjectedInput& i : in) {
    if (i.kind == InjectedInput::Key) {
      out.push_back((i.keyUp ? "^" : "k") + std::to_string(i.vk) + "/" + std::to_string(i.scan));
      // A key has no button flags to look at, so the mouse checks below are skipped for it.
      continue;
    }
    // An expectation inside this helper fails whichever test called it, so each test that lists
    // its injections also checks that its clicks carry no movement.
    EXPECT_EQ(i.flags & user::MOUSEEVENTF_MOVE, 0u) << "a click never moves the pointer";
    if (i.flags & user::MOUSEEVENTF_LEFTDOWN) out.push_back("LD");
    if (i.flags & user::MOUSEEVENTF_LEFTUP) out.push_back("LU");
    if (i.flags & user::MOUSEEVENTF_RIGHTDOWN) out.push_back("RD");
    if (i.flags & user::MOUSEEVENTF_RIGHTUP) out.push_back("RU");
  }
  return out;
}

// Drives the program without hooks, on a desktop showing one application that fills the 640 x 480
// screen.
class Keys : public ::testing::Test {
 protected:
  Keys() {
    page = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"text"}});
    // Taken with the page in place and no keyboard open, so comparing with it later shows whether
    // a tool left anything on the screen.
    before = p.picture();
  }
  // The desktop keeps its injections for the whole test. This drops those before the mark, so a
  // test sees what its latest step sent.
  std::vector<std::string> sent() const {
    auto all = Written(desk.injections());
    return {all.begin() + static_cast<long>(mark), all.end()};
  }
  void markSent() { mark = desk.injections().size(); }
  // Presses the left button at window pixel w of the keyboard window.
  void pressAt(Point w) {
    // Adds the window's origin, so tests can use the window pixels of the key grid rows. The
    // window must be open, as the position is read from WindowRect.
    p.moveTo(p.keyboards->WindowRect.left + w.x, p.keyboards->WindowRect.top + w.y);
    p.event(ptrhooks::kLeftPress);
  }
  platform::ColorRef windowPixel(Point w) const {
    return desk.pixel(p.keyboards->WindowRect.left + w.x, p.keyboards->WindowRect.top + w.y);
  }

  // Declared before the program because members are built in this order and p is constructed from
  // desk; destruction runs the other way, so the desktop outlives the program.
  platform::sim::Desktop desk;
  user::Hwnd page = 0;
  testing::Program p{desk};
  std::vector<platform::ColorRef> before;
  std::size_t mark = 0;
};

// A keystroke code is a key number plus 10000 for Shift, 5000 for Control and 1000 for Alt: 15063
// is Shift + Control + key 63. This differs from the key grid's codes, where 1000 means Shift and
// the rest is a virtual key. Modifiers go down as Shift, Control, Alt and come up in reverse
// around the key. Key numbers end at 83, so 16084 names no key even with valid modifiers.
TEST_F(Keys, KeystrokeCodesSendTheirKeysWithScanCodesAndModifiersInOrder) {
  struct Row {
    const char* what;
    int code;
    std::vector<std::string> sent;
  } rows[] = {
      {"Shift + Control + Right Arrow", 10000 + 5000 + 63,
       {"k16/54", "k17/29", "k39/77", "^39/77", "^17/29", "^16/54"}},
      {"Alt + Esc", 1000 + 61, {"k18/56", "k27/1", "^27/1", "^18/56"}},
      {"all three with F12", 16000 + 59, {"k16/54", "k17/29", "k18/56", "k123/218", "^123/218", "^18/56", "^17/29", "^16/54"}},
      {"Click LB at the pointer", 82, {"LD", "LU"}},
      {"Click RB, the modifiers are not pressed around clicks", 16083, {"RD", "RU"}},
      {"0 sends nothing", 0, {}},
      {"84 sends nothing", 84, {}},
      {"999 sends nothing", 999, {}},
      {"-1 sends nothing", -1, {}},
      {"16084 sends nothing", 16084, {}},
      {"30000 sends nothing", 30000, {}},
  };
  for (const Row& r : rows) {
    markSent();
    // The tool takes its keystroke code from the Height of its record, a 16-bit field that the
    // largest row, 30000, still fits.
    p.tables.Record(91).Height = static_cast<std::int16_t>(r.code);
    p.dispatcher->SelectTool(91);
    EXPECT_EQ(sent(), r.sent) << r.what;
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << r.what << ": a keystroke tool ends at once";
    EXPECT_FALSE(p.keyboards->ShiftLatched || p.keyboards->ControlLatched || p.keyboards->AltLatched) << r.what;
  }
  EXPECT_EQ(p.picture(), before);
}

TEST_F(Keys, TheClickStatesClickAtThePointerWithoutMoving) {
  desk.setCursorPos({200, 150});
  p.dispatcher->SelectTool(88);
  p.dispatcher->SelectTool(89);
  desk.settle();  // injected input is delivered once the program is done
  EXPECT_EQ(sent(), (std::vector<std::string>{"LD", "LU", "RD", "RU"}));
  // Two clicks make four messages, a press and a release for each button.
  ASSERT_EQ(desk.received(page).size(), 4u);
  for (const auto& r : desk.received(page)) EXPECT_EQ(r.pt, (Point{200, 150}));
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(Keys, KeyboardCellShiftEightSendsShiftThenEightWithItsScanCode) {
  p.dispatcher->SelectTool(67);
  ASSERT_TRUE(p.keyboards->KeyboardWindow);
  markSent();
  pressAt({307 + 3, 8 + 3});
  EXPECT_EQ(sent(), (std::vector<std::string>{"k16/54", "k56/9", "^56/9", "^16/54"}));
  // Marked before the release, so a key sent by letting go of the button would show up in the next
  // comparison.
  markSent();
  p.event(ptrhooks::kLeftRelease);
  pressAt({337, 68});  // Shift + ;
  EXPECT_EQ(sent(), (std::vector<std::string>{"k16/54", "k186/39", "^186/39", "^16/54"}));
  // The keys reach the focused application as they were sent.
  std::vector<int> keys;
  // Packs virtual key and scan code into one number for comparison, so Shift (16, scan 54) becomes
  // 16054. These are not keystroke codes.
  for (const auto& r : desk.received(page))
    if (r.message == user::WM_KEYDOWN) keys.push_back(r.vk * 1000 + static_cast<int>(r.scan));
  EXPECT_EQ(keys, (std::vector<int>{16054, 56009, 16054, 186039}));
}

TEST_F(Keys, KeyboardShowsItsPictureWhereThePlacementSaysAndEndsWithTheScreenAsBefore) {
  desk.setCaret(page, {50, 380});  // low on the page: the window goes above
  p.dispatcher->SelectTool(67);
  ASSERT_TRUE(p.keyboards->KeyboardWindow);
  // The caret was set relative to the page's content, while the placement works in screen rows, so
  // the caption's height is added.
  const int caretY = 380 + platform::sim::Desktop::kCaptionHeight;
  EXPECT_EQ(p.keyboards->WindowRect, (platform::Rect{119, caretY - 47 - 130, 519, caretY - 47}));
  // The picture as it is, pixel for pixel.
  const gdi::Bitmap picture = user::LoadBitmapResource(1072);
  gdi::Dc dc;
  gdi::SelectObject(dc, picture);
  int same = 0;
  for (int y = 0; y < 130; y += 3)
    for (int x = 0; x < 400; x += 3) same += windowPixel({x, y}) == gdi::GetPixel(dc, x, y);
  // Every third pixel is sampled: x from 0 to 399 gives 134 columns and y from 0 to 129 gives 44
  // rows, and all of them must match.
  EXPECT_EQ(same, 134 * 44);
  EXPECT_EQ(desk.interest(), platform::HookInterest::None) << "no hooks in this fixture";

  p.event(ptrhooks::kRightPress);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  // Holds whether the handle was set to zero or kept after its window was destroyed.
  EXPECT_FALSE(user::IsWindow(p.keyboards->KeyboardWindow) && p.keyboards->KeyboardWindow);
  std::uint32_t due = 0;
  EXPECT_FALSE(user::NextTimerDue(due)) << "timer 2 is killed";
  EXPECT_EQ(p.picture(), before);
  EXPECT_TRUE(desk.ownedBox().empty());
}

TEST_F(Keys, AHeldKeyRepeatsAtHoldCountsTwelveSixteenTwentyAndLooksPressedUntilReleased) {
  p.dispatcher->SelectTool(71);
  ASSERT_TRUE(p.keyboards->KeyboardWindow);
  EXPECT_EQ(p.keyboards->WindowRect.left, 269);
  const Point one{8 + 12, 9 + 12};
  // Read before the press, because inversion is checked as an exclusive or of this colour with
  // white.
  const platform::ColorRef up = windowPixel(one);
  const auto windowBefore = p.picture();
  markSent();
  pressAt(one);
  EXPECT_EQ(sent(), (std::vector<std::string>{"k49/2", "^49/2"})) << "the key goes at the press";
  EXPECT_EQ(windowPixel(one), up ^ 0xFFFFFF) << "the key shows inverted";
  const platform::Rect w = p.keyboards->WindowRect;
  // The screen copy is stored row by row, 640 pixels each, hence the index. Column 8 + 25 still
  // takes a press but lies just right of the inverted square, so it must be unchanged.
  EXPECT_EQ(windowPixel({8 + 25, 9}), windowBefore[static_cast<std::size_t>((w.top + 9) * 640 + w.left + 8 + 25)])
      << "only its 25 x 25 square";
  std::vector<int> repeatsAt;
  for (int c = 1; c <= 22; ++c) {
    const std::size_t n = sent().size();
    // The second argument is the hold count, here stepped one at a time as a held button would
    // report it.
    p.input(ptrhooks::kLeftHeld, c);
    if (sent().size() > n) repeatsAt.push_back(c);
  }
  EXPECT_EQ(repeatsAt, (std::vector<int>{12, 16, 20}));
  // The press sent two injections and the three repeats two each: 2 + 3 * 2 = 8.
  EXPECT_EQ(sent().size(), 8u);
  p.event(ptrhooks::kLeftRelease, 22);
  EXPECT_EQ(p.picture(), windowBefore) << "the release restores the square";
  // Both fields must be cleared on release, or a later hold or release would act on a key that is
  // no longer down.
  EXPECT_EQ(p.keyboards->PressedCell, (Point{0, 0}));
  EXPECT_EQ(p.keyboards->PressedKeyCode, 0);
}

TEST_F(Keys, AnEmptyCellShowsPressedAndSendsNothing) {
  p.dispatcher->SelectTool(67);
  const Point empty{352 + 5, 38 + 5};
  const platform::ColorRef up = windowPixel(empty);
  markSent();
  pressAt(empty);
  EXPECT_EQ(windowPixel(empty), up ^ 0xFFFFFF);
  // Twelve is the count at which a real key would first repeat, so silence here shows that code 0
  // is not repeated either.
  p.input(ptrhooks::kLeftHeld, 12);
  EXPECT_TRUE(sent().empty());
  p.event(ptrhooks::kLeftRelease, 12);
  EXPECT_EQ(windowPixel(empty), up);
}

// A right press while a key is held left it behind: the next run's press on
// a gap repeated the old key, and its release inverted a square never pressed.
TEST_F(Keys, AKeyHeldWhenTheToolWasLeftIsNotRepeatedOrRestoredByTheNextRun) {
  p.dispatcher->SelectTool(71);
  pressAt({8 + 3, 9 + 3});
  p.event(ptrhooks::kRightPress);  // left while "1" is held
  ASSERT_EQ(p.tables.CurrentTool, model::kIdleTool);
  p.dispatcher->SelectTool(71);
  // Taken with the second window open and nothing pressed, so a square inverted by the release
  // below would show as a difference.
  const auto shown = p.picture();
  markSent();
  pressAt({8 + 27, 9});  // a gap
  p.input(ptrhooks::kLeftHeld, 12);
  p.event(ptrhooks::kLeftRelease, 12);
  EXPECT_TRUE(sent().empty());
  EXPECT_EQ(p.picture(), shown);
}

TEST_F(Keys, WithoutItsPictureOrItsWindowTheToolRunsWithoutAWindowAndPressesSendNothing) {
  struct Row {
    const char* what;
    int failing;  // which 101 x 131 surface cannot be made: the picture is the first, the window's own the second
  } rows[] = {{"the picture cannot be loaded", 1}, {"the window cannot be drawn on", 2}};
  for (const Row& r : rows) {
    int made = 0;
    // Other surface sizes pass without being counted, because the counter is reached only after
    // width and height have matched. The nth keypad-sized surface is then refused.
    gdi::SetSurfaceCreationFilter([&](gdi::Format, int w, int h) { return !(w == 101 && h == 131 && ++made == r.failing); });
    p.dispatcher->SelectTool(71);
    // Lifted before the checks so that later drawing can make its surfaces again.
    gdi::SetSurfaceCreationFilter({});
    // The count also shows where the tool stopped: with the picture refused, no surface for the
    // window was asked for.
    EXPECT_EQ(made, r.failing) << r.what;
    EXPECT_EQ(p.tables.CurrentTool, 71) << r.what;
    EXPECT_EQ(p.keyboards->KeyboardWindow, 0u) << r.what;
    markSent();
    // Uses fixed screen coordinates, the place the keypad would take without a caret, since there
    // is no window to measure from.
    p.moveTo(269 + 10, 259 + 10);
    p.event(ptrhooks::kLeftPress);
    p.input(ptrhooks::kLeftHeld, 12);
    p.event(ptrhooks::kLeftRelease, 12);
    EXPECT_TRUE(sent().empty()) << r.what;
    EXPECT_EQ(p.picture(), before) << r.what;
    p.event(ptrhooks::kRightPress);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << r.what;
  }
}

TEST_F(Keys, TimerTwoKeepsThePointerShownWithoutRaisingTheCounterAboveZero) {
  p.dispatcher->SelectTool(67);
  while (user::CursorDisplayCount() > -2) user::ShowCursor(false);  // hidden twice over
  ASSERT_EQ(user::CursorDisplayCount(), -2);
  // Each 500 ms step raises the display count by one, from -2 to -1 to 0. The pointer is visible
  // from 0 upwards, and the further 1000 ms must not push it higher, or a later single hide would
  // no longer hide it.
  desk.advance(500);
  EXPECT_EQ(user::CursorDisplayCount(), -1);
  desk.advance(500);
  EXPECT_EQ(user::CursorDisplayCount(), 0);
  EXPECT_TRUE(desk.pointerShown());
  desk.advance(1000);
  EXPECT_EQ(user::CursorDisplayCount(), 0);
  p.event(ptrhooks::kRightPress);
  user::ShowCursor(false);
  user::ShowCursor(false);
  // Read back rather than assumed, as the check only needs the count to stay still once the tool
  // is over.
  const int hidden = user::CursorDisplayCount();
  desk.advance(1000);
  EXPECT_EQ(user::CursorDisplayCount(), hidden) << "the refresh ends with the tool";
}

// ---- with the real hooks -----------------------------------------------------------

class HookedKeys : public Keys {
 protected:
  // The hook library keeps its state outside the fixture, so it is reset first. The window handle
  // and the program's state are then handed over before the hooks go in, so the first event
  // already meets the right tool and triggers.
  HookedKeys() {
    ptrhooks::ResetLibraryState();
    p.reportState = [&] {
      user::InterruptGuard lock(user::InterruptLock());
      UPDATESTATUS(p.tables.CurrentTool, p.tables.ToolRunning, &p.tables.Triggers, p.tables.Tracking);
    };
    SETWALKAROUNDWINDOWHANDLE(p.mainWindow, 0);
    p.reportState();
    INSTALLHOOKS();
  }
  // Runs before the base fixture's members are destroyed, so the hooks are gone while the desktop
  // and the program still exist.
  ~HookedKeys() override { REMOVEHOOKS(); }
};

TEST_F(HookedKeys, AKeystrokeToolOnATriggerReachesTheFocusedApplicationNotTheOneUnderThePointer) {
  const user::Hwnd other = desk.addApplication({"Other", {320, 0, 640, 480}, 0xFFFFFF, -1, {}});
  desk.activate(page);  // the page has the focus; the pointer goes over the other
  desk.setCursorPos({500, 300});
  p.tables.TriggerTool(ptrhooks::kTriggerLongClick) = 91;
  // The hooks decide by the state last reported, so a trigger bound in the tables has to be passed
  // on before the press.
  p.reportState();
  desk.pressAt(0, platform::sim::Button::Right);
  desk.releaseAt(700, platform::sim::Button::Right);
  desk.advance(1000);
  std::vector<std::pair<unsigned, int>> keys;
  for (const auto& r : desk.received(page))
    if (r.message == user::WM_KEYDOWN || r.message == user::WM_KEYUP) keys.emplace_back(r.message, r.vk);
  EXPECT_EQ(keys, (std::vector<std::pair<unsigned, int>>{{user::WM_KEYDOWN, user::VK_RIGHT}, {user::WM_KEYUP, user::VK_RIGHT}}));
  for (const auto& r : desk.received(other)) EXPECT_NE(r.message, user::WM_KEYDOWN);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(HookedKeys, InAManualSlideshowTheRightArrowGoesToTheHookAndReachesTheDispatcherAs102) {
  std::vector<unsigned> inputs;
  // Records the input and then forwards it to the dispatcher, so the program still reacts as usual
  // while the test sees what the hook sent.
  user::Handlers(p.mainWindow)->on(ptrhooks::UM_HOOKINPUT, [&](user::Hwnd, user::WParam w, user::LParam l) {
    inputs.push_back(static_cast<unsigned>(w));
    p.dispatcher->OnHookInput(w, l);
    return user::LResult{0};
  });
  p.tables.SlideshowActive = true;
  p.tables.CurrentTool = model::kManualSlideshowTool;
  p.tables.TriggerTool(ptrhooks::kTriggerLongClick) = 91;
  p.reportState();
  desk.pressAt(0, platform::sim::Button::Right);
  desk.releaseAt(700, platform::sim::Button::Right);
  desk.advance(1000);
  // One entry in all: the arrow's press arrives as a hook input and its release adds no second
  // one.
  EXPECT_EQ(inputs, (std::vector<unsigned>{ptrhooks::kKeyRight}));
  EXPECT_TRUE(p.tables.KeyMode) << "a navigation key, as the presenter's own would be";
  for (const auto& r : desk.received(page)) EXPECT_NE(r.message, user::WM_KEYDOWN);
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
}

TEST_F(HookedKeys, KeypadKeysPassTheHooksToTheFocusedApplication) {
  p.dispatcher->SelectTool(71);
  EXPECT_EQ(desk.interest(), platform::HookInterest::Pointer) << "the keyboard stays free";
  // Window corner (269, 259) plus the first cell (8, 9), one pitch of 30 to the right and 5 pixels
  // into the key, which is screen point (312, 273).
  desk.moveAt(0, {269 + 8 + 30 + 5, 259 + 9 + 5});  // "2"
  desk.clickAt(10, platform::sim::Button::Left, 50);
  desk.advance(200);
  std::vector<int> keys;
  for (const auto& r : desk.received(page))
    if (r.message == user::WM_KEYDOWN) keys.push_back(r.vk);
  EXPECT_EQ(keys, (std::vector<int>{'2'}));
  for (const auto& r : desk.received(page)) EXPECT_NE(r.message, user::WM_LBUTTONDOWN) << "the click is the tool's";
}

// With only "Short Right Click" bound, to Keystroke R.Arrow set to Click RB:
// one right click reaches the application, and the program's own click is
// not taken for another trigger.
TEST_F(HookedKeys, ClickRightInIdleReachesTheApplicationOnceWithoutALoop) {
  // Unbinds the other triggers, so that a further injected click could come only from the short
  // right click itself.
  for (int t = model::kFirstTrigger; t <= model::kLastTrigger; ++t) p.tables.TriggerTool(t) = 0;
  p.tables.TriggerTool(ptrhooks::kTriggerShortClick) = 91;
  p.tables.Record(91).Height = 83;
  p.reportState();
  desk.setCursorPos({300, 200});
  desk.clickAt(0, platform::sim::Button::Right, 60);
  // Leaves ample time for a click that triggered itself to repeat, which would show as further
  // presses and injections.
  desk.advance(3000);
  int downs = 0;
  for (const auto& r : desk.received(page)) downs += r.message == user::WM_RBUTTONDOWN;
  EXPECT_EQ(downs, 1);
  // A single injected pair, together with the single press counted above, shows that the user's
  // own click and the program's click do not both reach the page.
  EXPECT_EQ(Written(desk.injections()), (std::vector<std::string>{"RD", "RU"}));
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

}  // namespace
}  // namespace orvanta::tools
