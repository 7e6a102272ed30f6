// The tool tables: defaults, look-ups, the trigger table's bytes, colours
// and stepping.
#include "model/catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/app/temp_dir.h"

namespace orvanta::model {
namespace {

using test::PrintTo;

// Tables built with their defaults on a 640 x 480 colour screen.
ToolTables DefaultTables(int width = 640, int height = 480, bool monochrome = false) {
  ToolTables t;
  // The helper returns a value, so it uses EXPECT_TRUE: an ASSERT macro returns without a value on
  // failure and compiles only in a void function. A failure here is reported against the calling
  // test, which then carries on.
  EXPECT_TRUE(t.InitTriggerTable({}));
  t.InitCatalogue();
  // Several default sizes and limits are worked out from the screen, so a test that expects
  // particular numbers depends on the width and height passed here. At 640 x 480 the height of Bar
  // [Hor] starts at 480 / 100 = 4.
  t.ResetToolRecords(width, height, monochrome);
  return t;
}

// Collects the visible names through the same two calls a toolbar needs: ToolbarCount gives the
// number of slots and ToolbarPosition turns a slot into a catalogue position. Slots count from 1,
// because a position of 0 is the answer for a slot that does not exist.
std::vector<std::string> ToolbarNames(const ToolTables& t) {
  std::vector<std::string> names;
  for (int k = 1; k <= t.ToolbarCount(); ++k) {
    names.push_back(t.ToolCatalogue[static_cast<std::size_t>(t.ToolbarPosition(k))].Name);
  }
  return names;
}

// ---- Catalogue ----------------------------------------------------------------

TEST(CatalogueDefaults, ToolbarHoldsNineToolsInOrder) {
  ToolTables t = DefaultTables();
  // The order is that of the catalogue positions, not of the tool ids: these nine sit at positions
  // 1, 4, 7, 11, 29, 41, 45, 70 and 71. Moving an entry in the catalogue therefore moves its
  // button.
  EXPECT_EQ(ToolbarNames(t),
            (std::vector<std::string>{"Pen", "Highlight [Straight]", "Bar [Hor]", "Blank [Lower]", "Arrow [Right]",
                                      "Zoom [2x]", "Countdown", "Clear Screen", "Exit Toolbar"}));
}

TEST(CatalogueDefaults, EveryEntryHasItsOwnIdNameAndBitmap) {
  ToolTables t = DefaultTables();
  // A set drops duplicates, so two entries that share an id, a name or a bitmap leave its size
  // below 73. Names are stored as std::string so that their characters are compared and not their
  // addresses.
  std::set<int> ids;
  std::set<std::string> names;
  std::set<int> bitmaps;
  for (const CatalogueEntry& e : t.ToolCatalogue) {
    ids.insert(e.ToolId);
    names.insert(e.Name);
    bitmaps.insert(e.BitmapId);
  }
  // Positions run from 0 to 72, which makes 73 entries including the one for no active tool.
  EXPECT_EQ(ids.size(), 73u);
  EXPECT_EQ(names.size(), 73u);
  EXPECT_EQ(bitmaps.size(), 73u);
  EXPECT_EQ(t.ToolCatalogue[0].Hidden, 1) << "position 0 is never on the toolbar";
}

// One spot check of the catalogue. The first member only labels the test and becomes part of its
// GoogleTest name, so it must be unique within the suite and hold nothing but letters, digits and
// underscores.
struct EntryCase {
  const char* name;
  int position;
  int toolId;
  const char* toolName;
  int bitmapId;
};

// TEST_P needs a fixture class of its own to carry the parameter. It holds no state, since each
// test builds fresh tables.
class CatalogueEntries : public ::testing::TestWithParam<EntryCase> {};

TEST_P(CatalogueEntries, HoldIdNameAndBitmap) {
  const EntryCase& c = GetParam();
  ToolTables t = DefaultTables();
  const CatalogueEntry& e = t.ToolCatalogue[static_cast<std::size_t>(c.position)];
  EXPECT_EQ(e.ToolId, c.toolId);
  // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
  // addresses.
  EXPECT_STREQ(e.Name, c.toolName);
  EXPECT_EQ(e.BitmapId, c.bitmapId);
}

// Rows where the ids run against the positions or the bitmap ids skip.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueEntries,
    ::testing::Values(EntryCase{"NoActiveTool", 0, 0, "No active tool", 1120},
                      EntryCase{"PenBeforeItsStraightForm", 1, 2, "Pen", 1021},
                      EntryCase{"PenStraight", 2, 1, "Pen [Straight]", 1049},
                      EntryCase{"BlankRaise", 12, 9, "Blank [Raise]", 1055},
                      EntryCase{"BlankCircle", 22, 69, "Blank [Circle]", 1075},
                      EntryCase{"ShadeCircle", 26, 70, "Shade [Circle]", 1076},
                      EntryCase{"EllipseHiLite", 39, 53, "Ellipse [HiLite]", 1023},
                      EntryCase{"ZoomFourIsLastSlideTool", LastSlideToolPosition, 48, "Zoom [4x]", 1036},
                      EntryCase{"KeystrokeRightArrow", 52, 91, "Keystroke R.Arrow", 1122},
                      EntryCase{"KeystrokeOneSkipsBitmap1101", 55, 79, "Keystroke 1", 1100},
                      EntryCase{"KeystrokeTwo", 56, 80, "Keystroke 2", 1102},
                      EntryCase{"CaptureArea", 67, 59, "Capture Area", 1063},
                      EntryCase{"ManualSlideshow", 69, 54, "Manual Slideshow", 1045},
                      EntryCase{"ExitToolbarIsLastSelectable", LastSelectablePosition, 73, "Exit Toolbar", 1056},
                      EntryCase{"StopSlideshow", LastPosition, 66, "Stop Slideshow", 1070}),
    [](const auto& info) { return std::string(info.param.name); });

// The search runs over positions 1 to 72 and falls back to 72 when nothing matches. Id 66 really
// is at 72, so a caller cannot tell a hit on that tool from a miss by the result alone.
TEST(CatalogueLookups, PositionOfFindsFirstEntryOrLast) {
  ToolTables t = DefaultTables();
  EXPECT_EQ(t.CataloguePositionOf(2), 1);
  EXPECT_EQ(t.CataloguePositionOf(1), 2);
  EXPECT_EQ(t.CataloguePositionOf(54), 69);
  EXPECT_EQ(t.CataloguePositionOf(66), 72);
  EXPECT_EQ(t.CataloguePositionOf(43), 72) << "the toolbar has no entry";
  // Id 0 belongs to the entry at position 0, yet it gets the same fallback as an unknown id
  // because the search starts behind that entry.
  EXPECT_EQ(t.CataloguePositionOf(0), 72) << "position 0 is not searched";
}

TEST(CatalogueLookups, ToolbarPositionSkipsHiddenEntries) {
  ToolTables t = DefaultTables();
  // Hiding everything first makes the result depend only on the two entries shown again below, and
  // not on the default toolbar.
  for (CatalogueEntry& e : t.ToolCatalogue) e.Hidden = 1;
  t.ToolCatalogue[45].Hidden = 0;  // Countdown
  t.ToolCatalogue[71].Hidden = 0;  // Exit Toolbar
  EXPECT_EQ(t.ToolbarCount(), 2);
  EXPECT_EQ(t.ToolbarPosition(1), 45);
  EXPECT_EQ(t.ToolbarPosition(2), 71);
  // Only two slots are filled, so slot 3 gives 0. That value can serve as "no such slot" because
  // position 0 is never counted as a toolbar entry.
  EXPECT_EQ(t.ToolbarPosition(3), 0);
}

TEST(CatalogueLookups, PositionZeroNeverCountsOnTheToolbar) {
  ToolTables t = DefaultTables();
  // Even with its Hidden flag cleared, position 0 must stay out of both the count and the slot
  // numbering. If it were included, the count would be 10 and slot 1 would lead to position 0
  // instead of Pen.
  t.ToolCatalogue[0].Hidden = 0;
  EXPECT_EQ(t.ToolbarCount(), 9);
  EXPECT_EQ(t.ToolbarPosition(1), 1);
}

// InitCatalogue may run again on tables already in use. It puts the Hidden flags back to their
// defaults but must leave the bitmap handles alone, or buttons loaded earlier would lose their
// pictures.
TEST(CatalogueDefaults, RebuildKeepsBitmapsAndRestoresMembership) {
  ToolTables t = DefaultTables();
  platform::gdi::Bitmap pen = platform::gdi::CreateBitmap(24, 24, 1, 1);
  // The test stops here without a handle: comparing a null handle with an untouched null field
  // would pass and prove nothing.
  ASSERT_TRUE(pen);
  t.ToolCatalogue[1].Bitmap = pen;
  // The two flags are changed in opposite directions, one default button hidden and one hidden
  // entry shown, so a rebuild that only hides or only shows entries is caught.
  t.ToolCatalogue[1].Hidden = 1;
  t.ToolCatalogue[72].Hidden = 0;
  t.InitCatalogue();
  EXPECT_EQ(t.ToolCatalogue[1].Bitmap, pen);
  EXPECT_EQ(t.ToolCatalogue[1].Hidden, 0);
  EXPECT_EQ(t.ToolCatalogue[72].Hidden, 1);
}

// ---- Trigger table ------------------------------------------------------------

TEST(CatalogueTriggers, DefaultTableHasTheLibrarysByteLayout) {
  // The layout is five entries of nine bytes: two 4-byte references, then one byte for the tool.
  // The tool bytes therefore lie at 9 * k + 8, which gives 8, 17, 26, 35 and 44.
  ToolTables t = DefaultTables();
  std::uint8_t bytes[45];
  // This fails to compile if the entries gain padding. With the usual 4-byte alignment an entry
  // would grow from 9 to 12 bytes and the table from 45 to 60.
  static_assert(sizeof(t.Triggers) == sizeof bytes);
  std::memcpy(bytes, &t.Triggers, sizeof bytes);
  const int toolOffsets[] = {8, 17, 26, 35, 44};
  // Only the third trigger, 152, starts with a tool: 43, the toolbar. In the other entries 0
  // stands for no tool.
  const int tools[] = {0, 0, 43, 0, 0};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(bytes[toolOffsets[k]], tools[k]) << "trigger " << 150 + k;
    // The two references ahead of the Tool byte are the program's own.
    std::uint32_t name = 0;
    // The reference starts at 0, 9, 18, 27 or 36, which is mostly not a multiple of four. Copying
    // the bytes avoids a misaligned read through a cast pointer.
    std::memcpy(&name, bytes + 9 * k, 4);
    EXPECT_EQ(name, static_cast<std::uint32_t>(k));
  }
}

TEST(CatalogueTriggers, EntriesNameTheirTriggers) {
  ToolTables t = DefaultTables();
  const char* names[] = {"None", "Short Right Click", "Long Right Click", "Right Double Click", "Right + Left"};
  const char* shortNames[] = {"", "R-S", "R-L", "R-L", "R-L"};
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(TriggerName(t.Triggers.Entries[k]), names[k]);
    EXPECT_EQ(TriggerShortName(t.Triggers.Entries[k]), shortNames[k]);
  }
  // Both references are outside the five names: 99 lies far beyond them and 5 is the first index
  // past the end. The look-ups must answer with an empty text instead of reading behind their
  // tables.
  ptrhooks::TriggerEntry stray{99, 5, 0};
  EXPECT_EQ(TriggerName(stray), "");
  EXPECT_EQ(TriggerShortName(stray), "");
}

// The reverse look-up, from a tool to its trigger. An index is the trigger id less 150, so 152 has
// index 2, and a tool without a trigger gets id 150 with index 0, the entry named "None".
TEST(CatalogueTriggers, TriggerOfKeepsTheLastMatch) {
  ToolTables t = DefaultTables();
  EXPECT_EQ(t.TriggerOf(kToolbarTool), 152);
  EXPECT_EQ(t.TriggerIndexOf(kToolbarTool), 2);
  EXPECT_EQ(t.TriggerOf(2), 150) << "a tool bound to no trigger";
  EXPECT_EQ(t.TriggerIndexOf(2), 0);

  // TriggerTool gives access to the entry itself, so assigning to it binds the tool. Nothing stops
  // a tool from being bound twice; of 151 and 154 the later one, 154, is reported.
  t.TriggerTool(151) = 2;
  t.TriggerTool(154) = 2;
  EXPECT_EQ(t.TriggerOf(2), 154);
  // Clearing must release both bindings, not just the one TriggerOf reports, and must leave
  // triggers of other tools as they were. The toolbar's trigger 152 is checked for that.
  t.ClearTriggersFor(2);
  EXPECT_EQ(t.TriggerTool(151), 0);
  EXPECT_EQ(t.TriggerTool(154), 0);
  EXPECT_EQ(t.TriggerTool(152), kToolbarTool);
}

// The rows are a vector because their number is part of what is tested: a table one row short has
// to be refused too.
struct TriggerRowsCase {
  const char* name;
  std::vector<TriggerDefault> rows;
  bool accepted;
};

class CatalogueTriggerCheck : public ::testing::TestWithParam<TriggerRowsCase> {};

TEST_P(CatalogueTriggerCheck, RefusesRowsThatDisagreeWithTheIds) {
  const TriggerRowsCase& c = GetParam();
  // Collects what the callback is told, so that the number of messages can be checked as well as
  // their text.
  std::vector<std::string> told;
  ptrhooks::TriggerTable table{};
  EXPECT_EQ(FillTriggerTable(table, c.rows, [&](const std::string& text) { told.push_back(text); }), c.accepted);
  if (c.accepted) {
    EXPECT_TRUE(told.empty());
  } else {
    // Comparing the whole vector demands exactly one message for a refused table, whatever is
    // wrong with its rows. A report for each bad row would fail here.
    EXPECT_EQ(told, std::vector<std::string>{"Incompatibility in triggers - see a_trigg!"});
  }
}

// Each refused case breaks one thing. The first has four rows in place of five. The other two keep
// five rows: in one, 149 takes the place of 150; in the other, 151 appears twice and 152 is
// absent. Checking the number of rows alone would let the last two through.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueTriggerCheck,
    ::testing::Values(TriggerRowsCase{"TheDefaults", {DefaultTriggers.begin(), DefaultTriggers.end()}, true},
                      TriggerRowsCase{"OneMissing", {DefaultTriggers.begin(), DefaultTriggers.end() - 1}, false},
                      TriggerRowsCase{"IdOutsideTheRange",
                                      {{149, 0, 0, 0}, {151, 1, 1, 0}, {152, 2, 2, 43}, {153, 3, 3, 0}, {154, 4, 4, 0}},
                                      false},
                      TriggerRowsCase{"IdTwice",
                                      {{150, 0, 0, 0}, {151, 1, 1, 0}, {151, 2, 2, 43}, {153, 3, 3, 0}, {154, 4, 4, 0}},
                                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Tool records -------------------------------------------------------------

struct Fields {
  // A plain copy of a record's numbers, all widened to int. Color, Palette and the pen widths come
  // from small integer types that a stream may print as characters; as int they show up as numbers
  // in a failure message.
  int Height, MaxHeight, Width, MaxWidth, Color, Palette, PenWidth, MaxPenWidth, Brush, Option, ConfigKind;
  // The defaulted comparison covers every member, so a field added to the struct is compared
  // without further work. FieldsOf and the expected rows still have to supply its value.
  friend bool operator==(const Fields&, const Fields&) = default;
  // GoogleTest finds this operator through the type of its argument and uses it to print a
  // mismatch; without it the message would show raw bytes.
  friend std::ostream& operator<<(std::ostream& os, const Fields& f) {
    return os << "{H " << f.Height << "/" << f.MaxHeight << ", W " << f.Width << "/" << f.MaxWidth << ", Color "
              << f.Color << " pal " << f.Palette << ", Pen " << f.PenWidth << "/" << f.MaxPenWidth << ", Brush "
              << f.Brush << ", Option " << f.Option << ", Config " << f.ConfigKind << "}";
  }
};

// The values are matched by position, and all members are int, so two swapped lines would still
// compile. Keep this order equal to the declaration order of Fields.
Fields FieldsOf(const ToolRecord& r) {
  return {r.Height,   r.MaxHeight,   r.Width, r.MaxWidth, r.Color,     r.Palette,
          r.PenWidth, r.MaxPenWidth, r.Brush, r.Option,   r.ConfigKind};
}

// One default record on one screen. The screen belongs to the case because the same tool has
// different limits on different sizes, and the monochrome flag changes the color of some tools.
struct RecordCase {
  const char* name;
  int width;
  int height;
  bool monochrome;
  int toolId;
  Fields expected;
};

class CatalogueRecords : public ::testing::TestWithParam<RecordCase> {};

// Sizes taken from the screen use integer division and drop the remainder. For Blank [Hor] at 640
// x 480 the height is (480 - 1) / 7 = 68 and the limit 479; for Arrow [Left] at a width of 1920
// the height is 1920 / 100 = 19.
TEST_P(CatalogueRecords, StartWithTheirDefaults) {
  const RecordCase& c = GetParam();
  ToolTables t = DefaultTables(c.width, c.height, c.monochrome);
  EXPECT_EQ(FieldsOf(t.Record(c.toolId)), c.expected);
  EXPECT_TRUE(t.Record(c.toolId).Text.empty());
}

//                                  H    MH   W    MW  Col Pal Pen MaxP Br Opt Cfg
INSTANTIATE_TEST_SUITE_P(
    Defaults, CatalogueRecords,
    ::testing::Values(
        RecordCase{"Pen", 640, 480, false, 2, {0, 0, 0, 0, 1, 1, 6, 30, 1, 0, 1}},
        RecordCase{"HighlightOutsideItsPalette", 640, 480, false, 4, {0, 0, 0, 0, 10, 2, 12, 30, 2, 0, 1}},
        RecordCase{"ZoomThree", 640, 480, false, 47, {0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1}},
        RecordCase{"TimeBlue", 640, 480, false, 8, {0, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1}},
        RecordCase{"TimeBlackWhenMonochrome", 640, 480, true, 8, {0, 0, 0, 0, 13, 1, 0, 0, 0, 0, 1}},
        RecordCase{"CountdownBlackWhenMonochrome", 640, 480, true, 42, {0, 0, 0, 0, 13, 1, 0, 0, 0, 0, 1}},
        RecordCase{"ShadeLeftBlackPalette", 640, 480, false, 30, {0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 1}},
        RecordCase{"ArrowUp", 640, 480, false, 13, {6, 30, 0, 0, 1, 1, 1, 20, 1, 1, 1}},
        RecordCase{"ArrowLeft", 1920, 1080, false, 15, {19, 30, 0, 0, 1, 1, 1, 20, 1, 7, 1}},
        RecordCase{"Tick", 640, 480, false, 18, {6, 20, 0, 0, 3, 1, 4, 20, 1, 0, 1}},
        RecordCase{"Bullet", 640, 480, false, 20, {20, 150, 20, 150, 1, 1, 1, 20, 1, 0, 1}},
        RecordCase{"BoxHollow", 640, 480, false, 21, {20, 479, 40, 639, 1, 1, 3, 20, 4, 0, 1}},
        RecordCase{"BoxHilite", 640, 480, false, 51, {20, 479, 40, 639, 1, 2, 3, 20, 2, 0, 1}},
        RecordCase{"EllipseSolid", 640, 480, false, 52, {25, 479, 50, 639, 1, 1, 2, 20, 1, 0, 1}},
        RecordCase{"BlankHor", 640, 480, false, 32, {68, 479, 639, 639, 13, 1, 0, 0, 0, 0, 1}},
        RecordCase{"ShadeSquare", 1920, 1080, false, 35, {269, 1079, 479, 1919, 1, 3, 0, 0, 0, 0, 1}},
        RecordCase{"BlankVertHalfWidth", 640, 480, false, 36, {479, 479, 91, 319, 13, 1, 0, 0, 0, 0, 1}},
        RecordCase{"ShadeVertFullWidth", 640, 480, false, 37, {479, 479, 91, 639, 1, 3, 0, 0, 0, 0, 1}},
        RecordCase{"BlankCircleFromHeight", 640, 480, false, 69, {119, 479, 119, 639, 13, 1, 0, 0, 0, 1, 1}},
        RecordCase{"ShadeCircle", 640, 480, false, 70, {119, 479, 119, 639, 1, 3, 0, 0, 0, 1, 1}},
        RecordCase{"BarHor", 640, 480, false, 38, {4, 59, 639, 639, 1, 1, 1, 20, 1, 1, 1}},
        RecordCase{"BarVert", 640, 480, false, 39, {479, 479, 5, 79, 1, 1, 1, 20, 1, 1, 1}},
        RecordCase{"HighlightBarHor", 640, 480, false, 40, {25, 59, 639, 639, 1, 2, 1, 20, 2, 1, 1}},
        RecordCase{"HighlightBarVert", 640, 480, false, 41, {479, 479, 25, 79, 1, 2, 1, 20, 2, 1, 1}},
        RecordCase{"AutoSlideshow", 640, 480, false, 72, {0, 0, 0, 0, 3, 1, 0, 0, 0, 5, 3}},
        RecordCase{"PlaySound4", 640, 480, false, 63, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
        RecordCase{"Keystroke9", 640, 480, false, 87, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4}},
        RecordCase{"KeystrokeLeftArrow", 640, 480, false, 90, {62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        RecordCase{"KeystrokeEsc", 640, 480, false, 92, {61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        RecordCase{"CustomCursorCleared", 640, 480, false, 78, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        RecordCase{"IdWithoutEntryCleared", 640, 480, false, 17, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- The whole tables, row by row ------------------------------------------------

// Every catalogue entry: position, id, name, button bitmap, and whether it is
// on the toolbar before any settings are read.
struct CatalogueRow {
  // The position is stored in the row and not taken from its place in the array, so each row can
  // be read, and reported on failure, by itself.
  int position, toolId;
  const char* name;
  int bitmapId;
  bool onToolbar;
};
// Exactly nine rows are marked as on the toolbar, the same nine that ToolbarHoldsNineToolsInOrder
// lists. A change to the default toolbar has to be made in both places.
const CatalogueRow kCatalogueRows[] = {
      {0, 0, "No active tool", 1120, false},
      {1, 2, "Pen", 1021, true},
      {2, 1, "Pen [Straight]", 1049, false},
      {3, 4, "Highlight", 1019, false},
      {4, 3, "Highlight [Straight]", 1048, true},
      {5, 5, "Ellipse [Drag]", 1022, false},
      {6, 6, "Box [Drag]", 1037, false},
      {7, 38, "Bar [Hor]", 1031, true},
      {8, 39, "Bar [Vert]", 1051, false},
      {9, 40, "Highlight Bar [Hor]", 1032, false},
      {10, 41, "Highlight Bar [Vert]", 1052, false},
      {11, 10, "Blank [Lower]", 1053, true},
      {12, 9, "Blank [Raise]", 1055, false},
      {13, 12, "Blank [Right]", 1011, false},
      {14, 11, "Blank [Left]", 1054, false},
      {15, 29, "Shade [Lower]", 1038, false},
      {16, 28, "Shade [Raise]", 1043, false},
      {17, 31, "Shade [Right]", 1041, false},
      {18, 30, "Shade [Left]", 1040, false},
      {19, 32, "Blank [Hor]", 1010, false},
      {20, 36, "Blank [Vert]", 1013, false},
      {21, 34, "Blank [Square]", 1012, false},
      {22, 69, "Blank [Circle]", 1075, false},
      {23, 33, "Shade [Hor]", 1039, false},
      {24, 37, "Shade [Vert]", 1044, false},
      {25, 35, "Shade [Square]", 1042, false},
      {26, 70, "Shade [Circle]", 1076, false},
      {27, 13, "Arrow [Up]", 1008, false},
      {28, 14, "Arrow [Down]", 1004, false},
      {29, 16, "Arrow [Right]", 1006, true},
      {30, 15, "Arrow [Left]", 1005, false},
      {31, 18, "Tick", 1050, false},
      {32, 19, "Cross", 1018, false},
      {33, 20, "Bullet", 1014, false},
      {34, 21, "Box [Hollow]", 1030, false},
      {35, 50, "Box [Solid]", 1047, false},
      {36, 51, "Box [Hilite]", 1026, false},
      {37, 22, "Ellipse [Hollow]", 1028, false},
      {38, 52, "Ellipse [Solid]", 1046, false},
      {39, 53, "Ellipse [HiLite]", 1023, false},
      {40, 7, "Zoom [Bound]", 1058, false},
      {41, 46, "Zoom [2x]", 1033, true},
      {42, 47, "Zoom [3x]", 1034, false},
      {43, 48, "Zoom [4x]", 1036, false},
      {44, 8, "Time", 1057, false},
      {45, 42, "Countdown", 1017, true},
      {46, 60, "Play Sound 1", 1064, false},
      {47, 61, "Play Sound 2", 1065, false},
      {48, 62, "Play Sound 3", 1066, false},
      {49, 63, "Play Sound 4", 1067, false},
      {50, 71, "Keypad", 1078, false},
      {51, 67, "Keyboard", 1071, false},
      {52, 91, "Keystroke R.Arrow", 1122, false},
      {53, 90, "Keystroke L.Arrow", 1121, false},
      {54, 92, "Keystroke Esc", 1123, false},
      {55, 79, "Keystroke 1", 1100, false},
      {56, 80, "Keystroke 2", 1102, false},
      {57, 81, "Keystroke 3", 1103, false},
      {58, 82, "Keystroke 4", 1104, false},
      {59, 83, "Keystroke 5", 1105, false},
      {60, 84, "Keystroke 6", 1106, false},
      {61, 85, "Keystroke 7", 1107, false},
      {62, 86, "Keystroke 8", 1108, false},
      {63, 87, "Keystroke 9", 1109, false},
      {64, 78, "Custom Cursor", 1092, false},
      {65, 56, "Capture Screen", 1059, false},
      {66, 57, "Capture Window", 1060, false},
      {67, 59, "Capture Area", 1063, false},
      {68, 72, "Auto Slideshow", 1079, false},
      {69, 54, "Manual Slideshow", 1045, false},
      {70, 74, "Clear Screen", 1015, true},
      {71, 73, "Exit Toolbar", 1056, true},
      {72, 66, "Stop Slideshow", 1070, false},
};

TEST(CatalogueTable, EveryEntryAsListed) {
  const ToolTables t = DefaultTables();
  // Equal sizes are required before the loop. With a longer catalogue the additional entries would
  // go unchecked, and with a shorter one the index below would run past its end. ASSERT stops the
  // test before that can happen.
  ASSERT_EQ(std::size(kCatalogueRows), t.ToolCatalogue.size());
  for (const CatalogueRow& row : kCatalogueRows) {
    const CatalogueEntry& e = t.ToolCatalogue[static_cast<std::size_t>(row.position)];
    EXPECT_EQ(e.ToolId, row.toolId) << "position " << row.position;
    EXPECT_STREQ(e.Name, row.name) << "position " << row.position;
    EXPECT_EQ(e.BitmapId, row.bitmapId) << "position " << row.position;
    // Hidden has the opposite sense to onToolbar: a button on the toolbar has Hidden 0.
    EXPECT_EQ(e.Hidden, row.onToolbar ? 0 : 1) << "position " << row.position;
  }
}

// Every default record, its fields in the order H, MaxH, W, MaxW, Color,
// Palette, PenWidth, MaxPenWidth, Brush, Option, ConfigKind, for a screen of
// W x H; every id not listed keeps the cleared record.
struct RecordRow {
  // Tools with the same defaults share a row. An id may appear in one row only; the test that
  // reads these rows checks this.
  std::vector<int> ids;
  // The rows below leave out the braces around this member, so the eleven numbers after the id
  // list fill it in declaration order. A number left out would not be an error: the rest move up
  // and the last field becomes 0.
  Fields fields;
};

// The rows are a function of the screen because many sizes depend on it. For Bar [Vert] the width
// is W / 120 and its limit (W - 1) / 8: 5 and 79 at a width of 640, 16 and 239 at 1920.
std::vector<RecordRow> DefaultRecordRows(int W, int H, bool mono) {
  // Two rules are easy to miss here. The circles take their starting width from the height, (H -
  // 1) / 4, so that they begin round: 119 by 119 at 640 x 480. And mono affects only the row of
  // ids 8 and 42, where color 3 becomes 13; the slideshow rows keep 3.
  return {
        {{2, 1, 5, 6}, 0, 0, 0, 0, 1, 1, 6, 30, 1, 0, 1},  // Pen, Pen [Straight], Ellipse [Drag], Box [Drag]
        {{4, 3}, 0, 0, 0, 0, 10, 2, 12, 30, 2, 0, 1},  // Highlight, Highlight [Straight]
        {{7, 46}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},  // Zoom [Bound], Zoom [2x]
        {{47}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1},  // Zoom [3x]
        {{48}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4, 1},  // Zoom [4x]
        {{8, 42}, 0, 0, 0, 0, mono ? 13 : 3, 1, 0, 0, 0, 0, 1},  // Time, Countdown
        {{9, 10, 11, 12}, 0, 0, 0, 0, 13, 1, 0, 0, 0, 0, 1},  // Blank [Raise], [Lower], [Left], [Right]
        {{28, 29, 30, 31}, 0, 0, 0, 0, 1, 3, 0, 0, 0, 0, 1},  // Shade [Raise], [Lower], [Left], [Right]
        {{13}, W / 100, 30, 0, 0, 1, 1, 1, 20, 1, 1, 1},  // Arrow [Up]
        {{14}, W / 100, 30, 0, 0, 1, 1, 1, 20, 1, 5, 1},  // Arrow [Down]
        {{15}, W / 100, 30, 0, 0, 1, 1, 1, 20, 1, 7, 1},  // Arrow [Left]
        {{16}, W / 100, 30, 0, 0, 1, 1, 1, 20, 1, 3, 1},  // Arrow [Right]
        {{18}, 6, 20, 0, 0, 3, 1, 4, 20, 1, 0, 1},  // Tick
        {{19}, 9, 30, 0, 0, 1, 1, 4, 20, 1, 0, 1},  // Cross
        {{20}, 20, 150, 20, 150, 1, 1, 1, 20, 1, 0, 1},  // Bullet
        {{21}, 20, H - 1, 40, W - 1, 1, 1, 3, 20, 4, 0, 1},  // Box [Hollow]
        {{50}, 20, H - 1, 40, W - 1, 1, 1, 3, 20, 1, 0, 1},  // Box [Solid]
        {{51}, 20, H - 1, 40, W - 1, 1, 2, 3, 20, 2, 0, 1},  // Box [Hilite]
        {{22}, 25, H - 1, 50, W - 1, 1, 1, 2, 20, 4, 0, 1},  // Ellipse [Hollow]
        {{52}, 25, H - 1, 50, W - 1, 1, 1, 2, 20, 1, 0, 1},  // Ellipse [Solid]
        {{53}, 25, H - 1, 50, W - 1, 1, 2, 2, 20, 2, 0, 1},  // Ellipse [HiLite]
        {{32}, (H - 1) / 7, H - 1, W - 1, W - 1, 13, 1, 0, 0, 0, 0, 1},  // Blank [Hor]
        {{33}, (H - 1) / 7, H - 1, W - 1, W - 1, 1, 3, 0, 0, 0, 0, 1},  // Shade [Hor]
        {{34}, (H - 1) / 4, H - 1, (W - 1) / 4, W - 1, 13, 1, 0, 0, 0, 0, 1},  // Blank [Square]
        {{35}, (H - 1) / 4, H - 1, (W - 1) / 4, W - 1, 1, 3, 0, 0, 0, 0, 1},  // Shade [Square]
        {{36}, H - 1, H - 1, (W - 1) / 7, (W - 1) / 2, 13, 1, 0, 0, 0, 0, 1},  // Blank [Vert]
        {{37}, H - 1, H - 1, (W - 1) / 7, W - 1, 1, 3, 0, 0, 0, 0, 1},  // Shade [Vert]
        {{69}, (H - 1) / 4, H - 1, (H - 1) / 4, W - 1, 13, 1, 0, 0, 0, 1, 1},  // Blank [Circle]
        {{70}, (H - 1) / 4, H - 1, (H - 1) / 4, W - 1, 1, 3, 0, 0, 0, 1, 1},  // Shade [Circle]
        {{38}, H / 100, (H - 1) / 8, W - 1, W - 1, 1, 1, 1, 20, 1, 1, 1},  // Bar [Hor]
        {{39}, H - 1, H - 1, W / 120, (W - 1) / 8, 1, 1, 1, 20, 1, 1, 1},  // Bar [Vert]
        {{40}, 25, (H - 1) / 8, W - 1, W - 1, 1, 2, 1, 20, 2, 1, 1},  // Highlight Bar [Hor]
        {{41}, H - 1, H - 1, 25, (W - 1) / 8, 1, 2, 1, 20, 2, 1, 1},  // Highlight Bar [Vert]
        {{54}, 0, 0, 0, 0, 3, 1, 0, 0, 0, 0, 1},  // Manual Slideshow
        {{72}, 0, 0, 0, 0, 3, 1, 0, 0, 0, 5, 3},  // Auto Slideshow
        {{60, 61, 62, 63}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2},  // Play Sound 1..4
        {{79, 80, 81, 82, 83, 84, 85, 86, 87}, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 4},  // Keystroke 1..9
        {{90}, 62, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // Keystroke L.Arrow
        {{91}, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // Keystroke R.Arrow
        {{92}, 61, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},  // Keystroke Esc
  };
}

TEST(CatalogueTable, EveryDefaultRecordAtBothScreenSizes) {
  struct Screen {
    int W, H;
    bool mono;
  };
  // The third screen repeats the first size and differs only in being monochrome, so a failure
  // there alone points to the color rule and not to the sizes.
  for (const Screen screen : {Screen{640, 480, false}, Screen{1920, 1080, false}, Screen{640, 480, true}}) {
    const ToolTables t = DefaultTables(screen.W, screen.H, screen.mono);
    std::map<int, Fields> expected;
    // The rows are spread into a map by id. emplace keeps the first entry and reports false for a
    // second one, so an id listed twice fails here instead of having its second row silently
    // ignored.
    for (const RecordRow& row : DefaultRecordRows(screen.W, screen.H, screen.mono))
      for (int id : row.ids) EXPECT_TRUE(expected.emplace(id, row.fields).second) << "id " << id << " listed twice";
    // Going through all ids, and not just the listed ones, also catches a default written to a
    // tool that should have none.
    for (int id = 1; id <= kLastToolId; ++id) {
      const auto it = expected.find(id);
      // A cleared record is not all zero: its ConfigKind, the last number, is 1.
      const Fields want = it != expected.end() ? it->second : Fields{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
      EXPECT_EQ(FieldsOf(t.Record(id)), want) << "tool " << id << " on " << screen.W << " x " << screen.H
                                              << (screen.mono ? " monochrome" : "");
      EXPECT_TRUE(t.Record(id).Text.empty()) << "tool " << id;
    }
  }
}

// Three kinds of record are changed: 60 has defaults but no text, 17 has no defaults at all, and 2
// has a default color. Record 17 shows that the reset clears every field first; writing only the
// default rows would leave its height at 5.
TEST(CatalogueRecords, ResetClearsWhatWasChanged) {
  ToolTables t = DefaultTables();
  t.Record(60).Text = "/tmp/ding.wav";
  t.Record(17).Height = 5;
  t.Record(2).Color = 7;
  t.ResetToolRecords(640, 480, false);
  EXPECT_TRUE(t.Record(60).Text.empty());
  EXPECT_EQ(t.Record(17).Height, 0);
  EXPECT_EQ(t.Record(2).Color, 1);
}

TEST(CatalogueRecords, TextKeepsNinetyNineBytes) {
  ToolRecord r;
  r.Text = std::string(150, 'x');
  // Longer text is cut without an error: 150 bytes go in and 99 stay.
  EXPECT_EQ(r.Text.size(), 99u);
  // A character that does not fit whole is left out.
  r.Text = std::string(98, 'x') + "\xC3\xA9";
  // The last character is é, two bytes in UTF-8. After 98 bytes only one of the 99 is free, so the
  // character is dropped whole; keeping its first byte would leave invalid UTF-8 at the end.
  EXPECT_EQ(r.Text.view(), std::string(98, 'x'));
}

// ---- Colours ------------------------------------------------------------------

struct ColorCase {
  // Names the case; the palette and the color below are set on a record directly, so values that
  // no default uses can be tried as well.
  const char* name;
  int palette;
  int color;
  platform::ColorRef expected;
};

class CatalogueColors : public ::testing::TestWithParam<ColorCase> {};

TEST_P(CatalogueColors, CurrentColorLooksUpItsPalette) {
  const ColorCase& c = GetParam();
  ToolTables t = DefaultTables();
  // Tool 2 only lends its record. CurrentTool has to be set first because Current() returns the
  // record of that tool, and both fields that matter are then overwritten.
  t.CurrentTool = 2;
  t.Current().Palette = static_cast<std::uint8_t>(c.palette);
  t.Current().Color = static_cast<std::uint8_t>(c.color);
  EXPECT_EQ(t.CurrentColor(), c.expected);
}

// Colors count from 1 within their palette. A number outside the palette falls back to one fixed
// color: red for the standard palette, yellow for the highlight palette. That is how the
// highlighters, whose default is color 10 in a palette of six, come out yellow. Palette 3 ignores
// the number, and unknown palettes are treated as the standard one.
INSTANTIATE_TEST_SUITE_P(Rows, CatalogueColors,
                         ::testing::Values(ColorCase{"StandardFirst", 1, 1, platform::RGB(255, 0, 0)},
                                           ColorCase{"StandardTeal", 1, 9, platform::RGB(0, 128, 128)},
                                           ColorCase{"StandardBlack", 1, 13, platform::RGB(0, 0, 0)},
                                           ColorCase{"StandardLast", 1, 16, platform::RGB(255, 255, 255)},
                                           ColorCase{"StandardOutsideIsRed", 1, 17, platform::RGB(255, 0, 0)},
                                           ColorCase{"HighlightGreen", 2, 3, platform::RGB(0, 255, 0)},
                                           ColorCase{"HighlightLast", 2, 6, platform::RGB(192, 192, 192)},
                                           ColorCase{"HighlightOutsideIsYellow", 2, 10, platform::RGB(255, 255, 0)},
                                           ColorCase{"BlackPaletteAlwaysBlack", 3, 5, platform::RGB(0, 0, 0)},
                                           ColorCase{"NoPaletteUsesStandard", 0, 3, platform::RGB(0, 0, 255)},
                                           ColorCase{"OtherPaletteUsesStandard", 9, 0, platform::RGB(255, 0, 0)}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueColors, CountsPerPalette) {
  EXPECT_EQ(ColorCount(1), 16);
  EXPECT_EQ(ColorCount(2), 6);
  EXPECT_EQ(ColorCount(3), 1);
  // Palettes 0 and 4 have no colors to step through, although CurrentColor still finds a color for
  // an unknown palette. Zoom has palette 0, and the stepping cases expect its color keys to do
  // nothing.
  EXPECT_EQ(ColorCount(0), 0);
  EXPECT_EQ(ColorCount(4), 0);
}

// ---- Names and codes ----------------------------------------------------------

TEST(CatalogueNames, LocationsByNumber) {
  const char* names[] = {"Cursor", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center"};
  for (int i = 0; i < kLocationCount; ++i) {
    EXPECT_STREQ(LocationNames[static_cast<std::size_t>(i)], names[i]);
    // The look-up by name must be the inverse of the array, so each name is taken to its number
    // and back.
    EXPECT_EQ(LocationNumberOf(names[i]), i);
  }
  // An unknown name gives 0, which is also the number of "Cursor"; the result does not tell the
  // two apart.
  EXPECT_EQ(LocationNumberOf("Middle"), 0);
}

// A code is the key number plus 10000 for Shift, 5000 for Control and 1000 for Alt. Taking off the
// largest part first makes it unique: 16083 leaves 6083 after Shift, 1083 after Control and 83
// after Alt, so all three are held with key 83.
TEST(CatalogueNames, KeystrokeCodesDecodeShiftControlAltInOrder) {
  EXPECT_EQ(DecodeKeystroke(61), (Keystroke{false, false, false, 61}));
  EXPECT_EQ(DecodeKeystroke(10063), (Keystroke{true, false, false, 63}));
  EXPECT_EQ(DecodeKeystroke(5001), (Keystroke{false, true, false, 1}));
  EXPECT_EQ(DecodeKeystroke(1062), (Keystroke{false, false, true, 62}));
  EXPECT_EQ(DecodeKeystroke(16083), (Keystroke{true, true, true, 83}));
  EXPECT_TRUE(DecodeKeystroke(83).Sends());
  // 83 is the last key number that is sent. Key 0 sends nothing, and modifiers do not change that:
  // 10000 is Shift with key 0.
  EXPECT_FALSE(DecodeKeystroke(84).Sends());
  EXPECT_FALSE(DecodeKeystroke(0).Sends());
  EXPECT_FALSE(DecodeKeystroke(10000).Sends());
}

// ---- Stepping -----------------------------------------------------------------

TEST(CatalogueAcceleration, StepsGrowToFortyAndRestart) {
  SizeAcceleration a;
  // The steps grow by 1 up to 6, by 2 up to 12, by 3 up to 18 and by 4 up to 38, and are then held
  // at 40. The last values repeat to show that the limit holds.
  const std::vector<int> expected = {2, 3, 4, 5, 6, 8, 10, 12, 15, 18, 22, 26, 30, 34, 38, 40, 40, 40};
  std::vector<int> steps;
  // Each call returns the present step and moves on to the next, so the number of calls matters
  // and not only their argument.
  for (std::size_t i = 0; i < expected.size(); ++i) steps.push_back(a.Step(false));
  EXPECT_EQ(steps, expected);
  a.Reset();
  EXPECT_EQ(a.Step(false), 2);
  EXPECT_EQ(a.Step(false), 3);
  // A navigation key steps by 1 and starts the growth again.
  EXPECT_EQ(a.Step(true), 1);
  // After the steps 2 and 3 the next would be 4; getting 2 shows that the key has restarted the
  // growth.
  EXPECT_EQ(a.Step(false), 2);
}

// Selects both the method to call and the field to look at. The two OrCircle values stand for the
// methods that keep a circle's width and height equal and treat other tools like the plain ones.
enum class Op { Color, PenWidth, Height, Width, WidthOrCircle, HeightOrCircle };

struct StepCase {
  const char* name;
  int toolId;
  Op op;
  bool up;
  bool wrap;
  int start;     // the stepped field's value before; -1 keeps the default
  int expected;  // the stepped field's value after
  int rebuilds;  // calls of PrepareToolObjects
};

// For the OrCircle operations this reads the side named by the operation, although stepping a
// circle changes both. A circle case with HeightOrCircle thus sees the new width through the
// height.
int Field(const ToolRecord& r, Op op) {
  switch (op) {
    case Op::Color:
      return r.Color;
    case Op::PenWidth:
      return r.PenWidth;
    case Op::Height:
    case Op::HeightOrCircle:
      return r.Height;
    case Op::Width:
    case Op::WidthOrCircle:
      return r.Width;
  }
  // Reached only with a value that is not one of the enumerators. The switch has no default label,
  // so compilers can warn when an Op is added without a case.
  return 0;
}

// Writes the record directly, without limits and without calling PrepareToolObjects, so a start
// value can lie at or beyond a limit and is not counted as a rebuild.
void SetField(ToolRecord& r, Op op, int v) {
  switch (op) {
    case Op::Color:
      // The casts follow the width of the record's fields: eight bits for color and pen width,
      // sixteen for the sizes. A larger start value in a case would be cut without notice.
      r.Color = static_cast<std::uint8_t>(v);
      break;
    case Op::PenWidth:
      r.PenWidth = static_cast<std::uint8_t>(v);
      break;
    case Op::Height:
    case Op::HeightOrCircle:
      r.Height = static_cast<std::int16_t>(v);
      break;
    case Op::Width:
    case Op::WidthOrCircle:
      r.Width = static_cast<std::int16_t>(v);
      break;
  }
}

class CatalogueStepping : public ::testing::TestWithParam<StepCase> {};

TEST_P(CatalogueStepping, StaysWithinTheLimits) {
  const StepCase& c = GetParam();
  ToolTables t = DefaultTables();
  int rebuilds = 0;
  // The counter is attached after the tables are built, so only the step under test can raise it.
  t.PrepareToolObjects = [&] { ++rebuilds; };
  t.CurrentTool = static_cast<std::uint8_t>(c.toolId);
  // Zero is a valid start value, which is why -1 marks a case that keeps the default.
  if (c.start >= 0) SetField(t.Current(), c.op, c.start);
  switch (c.op) {
    case Op::Color:
      t.StepColor(c.up, c.wrap);
      break;
    case Op::PenWidth:
      t.StepPenWidth(c.up, c.wrap);
      break;
    case Op::Height:
      t.StepHeight(c.up, c.wrap);
      break;
    case Op::Width:
      t.StepWidth(c.up, c.wrap);
      break;
    case Op::WidthOrCircle:
      t.StepWidthOrCircle(c.up, c.wrap);
      break;
    case Op::HeightOrCircle:
      t.StepHeightOrCircle(c.up, c.wrap);
      break;
  }
  EXPECT_EQ(Field(t.Current(), c.op), c.expected);
  // Changing a pen width does not call PrepareToolObjects. A color or size step calls it once,
  // even when the value is already at its limit and stays the same, as for the arrow at 30. A step
  // on a field the tool does not use makes no call.
  EXPECT_EQ(rebuilds, c.rebuilds);
}

// The highlighter starts at color 10 of six, so both directions meet the upper limit: 1 with
// wrapping, 6 without. The arrow goes from 6 to 7, as it steps by 1, while the bar goes from 4 to
// 6 with the first accelerated step of 2. The circle at 478 would reach 480 and is held at 479,
// the height limit, although its own width limit is 639.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatalogueStepping,
    ::testing::Values(StepCase{"HighlightUpWrapsToYellow", 4, Op::Color, true, true, -1, 1, 1},
                      StepCase{"HighlightDownWrapsToYellow", 4, Op::Color, false, true, -1, 1, 1},
                      StepCase{"HighlightUpStopsAtSix", 4, Op::Color, true, false, -1, 6, 1},
                      StepCase{"HighlightDownStopsAtSix", 4, Op::Color, false, false, -1, 6, 1},
                      StepCase{"PenColorUpWrapsAfterSixteen", 2, Op::Color, true, true, 16, 1, 1},
                      StepCase{"PenColorDownWrapsToSixteen", 2, Op::Color, false, true, 1, 16, 1},
                      StepCase{"PenColorSteps", 2, Op::Color, true, false, 5, 6, 1},
                      StepCase{"ShadeHasOneColor", 29, Op::Color, true, true, -1, 1, 1},
                      StepCase{"ZoomIgnoresColorKeys", 46, Op::Color, true, true, -1, 0, 0},
                      StepCase{"PenWidthDownStaysAtOne", 2, Op::PenWidth, false, false, 1, 1, 0},
                      StepCase{"PenWidthDownWrapsToThirty", 2, Op::PenWidth, false, true, 1, 30, 0},
                      StepCase{"PenWidthUpWrapsToOne", 2, Op::PenWidth, true, true, 30, 1, 0},
                      StepCase{"PenWidthUpStopsAtThirty", 2, Op::PenWidth, true, false, 30, 30, 0},
                      StepCase{"PenIgnoresSizeKeys", 2, Op::Height, true, true, -1, 0, 0},
                      StepCase{"ArrowStepsByOne", 13, Op::Height, true, false, -1, 7, 1},
                      StepCase{"ArrowStopsAtThirty", 13, Op::Height, true, false, 30, 30, 1},
                      StepCase{"BarStepsAccelerated", 38, Op::Height, true, false, -1, 6, 1},
                      StepCase{"BarDownStopsAtOne", 38, Op::Height, false, false, 1, 1, 1},
                      StepCase{"BarDownWrapsToMax", 38, Op::Height, false, true, 1, 59, 1},
                      StepCase{"BarWidthUpWrapsToOne", 38, Op::Width, true, true, -1, 1, 1},
                      StepCase{"BoxWidthAccelerated", 21, Op::WidthOrCircle, true, false, -1, 42, 1},
                      StepCase{"BoxHeightNotCircle", 21, Op::HeightOrCircle, true, false, -1, 22, 1},
                      StepCase{"CircleHeightKeyStepsWidth", 69, Op::HeightOrCircle, true, false, -1, 121, 1},
                      StepCase{"CircleWidthAboveMaxHeightStopsThere", 69, Op::WidthOrCircle, true, false, 478, 479, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CatalogueStepping, CircleStaysRoundAndWithinTheScreenHeight) {
  ToolTables t = DefaultTables();
  t.CurrentTool = 69;  // Blank [Circle]
  t.StepWidthOrCircle(true, false);
  // The default of 119 plus the first accelerated step of 2 gives 121, and the height follows.
  EXPECT_EQ(t.Current().Width, 121);
  EXPECT_EQ(t.Current().Height, 121);
  // Only the width is set, which leaves the height at 121. That both end at 479 shows that
  // StepCircle starts from the width and copies the result to the height.
  t.Current().Width = 478;
  t.StepCircle(true, false);  // 478 + 3 lies beyond MaxHeight 479
  EXPECT_EQ(t.Current().Width, 479);
  EXPECT_EQ(t.Current().Height, 479);
}

TEST(CatalogueStepping, HeldSizeKeyAcceleratesUntilKeyModeOrReset) {
  ToolTables t = DefaultTables();
  t.CurrentTool = 21;  // Box [Hollow], Height 20
  t.StepHeight(true, false);
  t.StepHeight(true, false);
  t.StepHeight(true, false);
  // The three steps are 2, 3 and 4, so the height goes from 20 to 29.
  EXPECT_EQ(t.Current().Height, 20 + 2 + 3 + 4);
  t.KeyMode = true;
  t.StepHeight(true, false);
  // In key mode the step is 1, from 29 to 30, however far the growth had come.
  EXPECT_EQ(t.Current().Height, 30);
  t.KeyMode = false;
  t.StepHeight(false, false);
  // 30 less the first step of 2 is 28. Had the key not restarted the growth, the fourth step of 5
  // would have led to 25.
  EXPECT_EQ(t.Current().Height, 28) << "growth starts again after a key";
  t.Acceleration.Reset();
  t.StepHeight(false, false);
  // Without the Reset this step would be 3 and end at 25; after it the step is 2 again.
  EXPECT_EQ(t.Current().Height, 26);
}

TEST(CatalogueStepping, UnusedFieldDoesNotAdvanceTheAcceleration) {
  ToolTables t = DefaultTables();
  t.CurrentTool = 38;  // Bar [Hor]
  // A size of 0 marks a field the tool does not use. The bar's default width is 639, so it is set
  // to 0 here to create that situation.
  t.Current().Width = 0;
  t.StepWidth(true, false);
  t.StepHeight(true, false);
  // The call for the unused width must not use up the first step: the height rises by 2 to 6, and
  // would be 7 if the step had already grown to 3.
  EXPECT_EQ(t.Current().Height, 4 + 2);
}

// Each family's tools, as the dispatcher routes them; every other id is of
// no family. An id of the wrong family sends its events to another tool's code.
TEST(CatalogueKinds, EveryToolIdHasItsFamily) {
  // Ids 17 and 23 are listed as stamps though the catalogue has no entry for them, so the family
  // follows from the id alone and does not need a catalogue entry.
  const std::map<ToolFamily, std::set<int>> families = {
      {ToolFamily::Freehand, {1, 2, 3, 4}},
      {ToolFamily::DragShape, {5, 6}},
      {ToolFamily::Blind, {9, 10, 11, 12, 28, 29, 30, 31}},
      {ToolFamily::Hole, {32, 33, 34, 35, 36, 37, 69, 70}},
      {ToolFamily::Stamp, {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 38, 39, 40, 41, 50, 51, 52, 53}},
      {ToolFamily::Zoom, {46, 47, 48}},
      {ToolFamily::Keyboard, {67, 71}},
  };
  // The loop begins one below 0 and ends one past the last id, so ids outside the range are also
  // checked to be of no family.
  for (int id = -1; id <= kLastToolId + 1; ++id) {
    ToolFamily expected = ToolFamily::Other;
    for (const auto& [family, ids] : families)
      if (ids.count(id)) expected = family;
    EXPECT_EQ(KindOf(id).Family, expected) << "tool " << id;
  }
  // Starting on selection and being done at once, at their edges.
  for (int id : {8, 23, 28, 44, 50, 58, 60, 63, 66, 73, 75, 92}) EXPECT_TRUE(KindOf(id).StartsOnSelection) << id;
  // These are the neighbours of the ids above: 7 and 24 enclose the range that runs from 8 to 23,
  // and 59 is a gap of one between 58 and 60. Ids inside a range are not checked, so an exception
  // added there would need its own entry.
  for (int id : {0, 1, 7, 24, 27, 45, 49, 59, 64, 65, 74, 93}) EXPECT_FALSE(KindOf(id).StartsOnSelection) << id;
  // A tool can start on selection without being done at once: 8, 23 and 50 are in the list for
  // starting but not in this one. Ids 66 and 73 stand alone, with the ids on both sides listed as
  // false below.
  for (int id : {56, 58, 60, 63, 66, 73, 78, 92}) EXPECT_TRUE(KindOf(id).OneShot) << id;
  for (int id : {0, 55, 59, 64, 65, 67, 72, 74, 77, 93}) EXPECT_FALSE(KindOf(id).OneShot) << id;
}

}  // namespace
}  // namespace orvanta::model
