/*
 * Holds the constant defaults of the tool tables and the operations on the live copy in
 * ToolTables. InitCatalogue and InitTriggerTable copy the constant rows in, and the look-ups then
 * scan those copies, so they see later changes. The stepping methods work on the record of
 * CurrentTool: they leave a 0 setting alone and bound the new value with StepBounded. Height and
 * width steps also share one Acceleration, whose progress carries over from call to call.
 */
#include "model/catalogue.h"

#include <algorithm>
#include <cassert>

namespace orvanta::model {

namespace {

// OnToolbar has the opposite sense of CatalogueEntry::Hidden; InitCatalogue converts it.
struct CatalogueDefault {
  std::uint8_t ToolId;
  const char* Name;
  std::uint16_t BitmapId;
  bool OnToolbar;
};

// The catalogue in toolbar order; row i is position i.
constexpr std::array<CatalogueDefault, kCatalogueSize> kCatalogue = {{
    {0, "No active tool", 1120, false},
    {2, "Pen", 1021, true},
    {1, "Pen [Straight]", 1049, false},
    {4, "Highlight", 1019, false},
    {3, "Highlight [Straight]", 1048, true},
    {5, "Ellipse [Drag]", 1022, false},
    {6, "Box [Drag]", 1037, false},
    {38, "Bar [Hor]", 1031, true},
    {39, "Bar [Vert]", 1051, false},
    {40, "Highlight Bar [Hor]", 1032, false},
    {41, "Highlight Bar [Vert]", 1052, false},
    {10, "Blank [Lower]", 1053, true},
    {9, "Blank [Raise]", 1055, false},
    {12, "Blank [Right]", 1011, false},
    {11, "Blank [Left]", 1054, false},
    {29, "Shade [Lower]", 1038, false},
    {28, "Shade [Raise]", 1043, false},
    {31, "Shade [Right]", 1041, false},
    {30, "Shade [Left]", 1040, false},
    {32, "Blank [Hor]", 1010, false},
    {36, "Blank [Vert]", 1013, false},
    {34, "Blank [Square]", 1012, false},
    {69, "Blank [Circle]", 1075, false},
    {33, "Shade [Hor]", 1039, false},
    {37, "Shade [Vert]", 1044, false},
    {35, "Shade [Square]", 1042, false},
    {70, "Shade [Circle]", 1076, false},
    {13, "Arrow [Up]", 1008, false},
    {14, "Arrow [Down]", 1004, false},
    {16, "Arrow [Right]", 1006, true},
    {15, "Arrow [Left]", 1005, false},
    {18, "Tick", 1050, false},
    {19, "Cross", 1018, false},
    {20, "Bullet", 1014, false},
    {21, "Box [Hollow]", 1030, false},
    {50, "Box [Solid]", 1047, false},
    {51, "Box [Hilite]", 1026, false},
    {22, "Ellipse [Hollow]", 1028, false},
    {52, "Ellipse [Solid]", 1046, false},
    {53, "Ellipse [HiLite]", 1023, false},
    {7, "Zoom [Bound]", 1058, false},
    {46, "Zoom [2x]", 1033, true},
    {47, "Zoom [3x]", 1034, false},
    {48, "Zoom [4x]", 1036, false},
    {8, "Time", 1057, false},
    {42, "Countdown", 1017, true},
    {60, "Play Sound 1", 1064, false},
    {61, "Play Sound 2", 1065, false},
    {62, "Play Sound 3", 1066, false},
    {63, "Play Sound 4", 1067, false},
    {71, "Keypad", 1078, false},
    {67, "Keyboard", 1071, false},
    {91, "Keystroke R.Arrow", 1122, false},
    {90, "Keystroke L.Arrow", 1121, false},
    {92, "Keystroke Esc", 1123, false},
    {79, "Keystroke 1", 1100, false},
    {80, "Keystroke 2", 1102, false},
    {81, "Keystroke 3", 1103, false},
    {82, "Keystroke 4", 1104, false},
    {83, "Keystroke 5", 1105, false},
    {84, "Keystroke 6", 1106, false},
    {85, "Keystroke 7", 1107, false},
    {86, "Keystroke 8", 1108, false},
    {87, "Keystroke 9", 1109, false},
    {78, "Custom Cursor", 1092, false},
    {56, "Capture Screen", 1059, false},
    {57, "Capture Window", 1060, false},
    {59, "Capture Area", 1063, false},
    {72, "Auto Slideshow", 1079, false},
    {54, "Manual Slideshow", 1045, false},
    {74, "Clear Screen", 1015, true},
    {73, "Exit Toolbar", 1056, true},
    {66, "Stop Slideshow", 1070, false},
}};

// Red and yellow are the fallbacks of the two colour look-ups, and each equals colour 1 of its
// table.
constexpr platform::ColorRef kRed = platform::RGB(255, 0, 0);
constexpr platform::ColorRef kYellow = platform::RGB(255, 255, 0);
constexpr platform::ColorRef kBlack = platform::RGB(0, 0, 0);

// The round holes, whose Width and Height are kept equal by StepCircle.
constexpr bool IsCircleTool(int toolId) { return toolId == 69 || toolId == 70; }

// One step of a bounded setting: v the value, s the step, limit its upper
// bound. The sum is taken in 16 bits, as the fields are.
int StepBounded(int v, int s, int limit, bool up, bool wrap) {
  const int d = static_cast<std::int16_t>(up ? v + s : v - s);
  // Wrapping lands exactly on the other end and drops the excess. With limit 100 and step 4, going
  // up from 98 gives 102, which becomes 1 with wrap and 100 without; going down from 3 gives -1,
  // which becomes 100 with wrap and 1 without.
  if (d < 1) return wrap ? limit : 1;
  if (d > limit) return wrap ? 1 : limit;
  return d;
}

}  // namespace

// ---- Colours ----------------------------------------------------------------

const std::array<platform::ColorRef, 16> StandardColors = {
    platform::RGB(255, 0, 0),     platform::RGB(0, 255, 255),   platform::RGB(0, 0, 255),
    platform::RGB(0, 0, 128),     platform::RGB(0, 255, 0),     platform::RGB(0, 128, 0),
    platform::RGB(255, 0, 255),   platform::RGB(128, 0, 128),   platform::RGB(0, 128, 128),
    platform::RGB(255, 255, 0),   platform::RGB(128, 0, 0),     platform::RGB(128, 128, 0),
    platform::RGB(0, 0, 0),       platform::RGB(128, 128, 128), platform::RGB(192, 192, 192),
    platform::RGB(255, 255, 255),
};

const std::array<platform::ColorRef, 6> HighlightColors = {
    platform::RGB(255, 255, 0), platform::RGB(255, 0, 0),   platform::RGB(0, 255, 0),
    platform::RGB(0, 255, 255), platform::RGB(255, 0, 255), platform::RGB(192, 192, 192),
};

platform::ColorRef StandardColor(int index) {
  if (index < 1 || index > static_cast<int>(StandardColors.size())) return kRed;
  return StandardColors[static_cast<std::size_t>(index - 1)];
}

platform::ColorRef HighlightColor(int index) {
  if (index < 1 || index > static_cast<int>(HighlightColors.size())) return kYellow;
  return HighlightColors[static_cast<std::size_t>(index - 1)];
}

// Black ignores the index. A record with palette 0 and colour 0 falls through to StandardColor and
// comes out red.
platform::ColorRef PaletteColor(int palette, int index) {
  if (palette == kHighlightPalette) return HighlightColor(index);
  if (palette == kBlackPalette) return kBlack;
  return StandardColor(index);
}

// StepColor uses this as its upper limit, so the counts must change together with the sizes of the
// colour tables.
int ColorCount(int palette) {
  switch (palette) {
    case kStandardPalette:
      return 16;
    case kHighlightPalette:
      return 6;
    case kBlackPalette:
      return 1;
    default:
      return 0;
  }
}

// ---- Names ------------------------------------------------------------------

const std::array<const char*, ptrhooks::kTriggerCount> TriggerNames = {
    "None", "Short Right Click", "Long Right Click", "Right Double Click", "Right + Left",
};

const std::array<const char*, ptrhooks::kTriggerCount> TriggerShortNames = {"", "R-S", "R-L", "R-L", "R-L"};

std::string_view TriggerName(const ptrhooks::TriggerEntry& entry) {
  return entry.Name < TriggerNames.size() ? TriggerNames[entry.Name] : "";
}

std::string_view TriggerShortName(const ptrhooks::TriggerEntry& entry) {
  return entry.ShortName < TriggerShortNames.size() ? TriggerShortNames[entry.ShortName] : "";
}

const std::array<const char*, kLocationCount> LocationNames = {
    "Cursor", "Top Left", "Top Right", "Bottom Left", "Bottom Right", "Center",
};

// The comparison is exact, including case. An unknown name and "Cursor" both give 0, so the caller
// cannot tell them apart.
int LocationNumberOf(std::string_view name) {
  for (int i = 0; i < kLocationCount; ++i) {
    if (name == LocationNames[static_cast<std::size_t>(i)]) return i;
  }
  return 0;
}

// ---- Keystroke codes --------------------------------------------------------

Keystroke DecodeKeystroke(int code) {
  Keystroke k;
  // The modifiers are taken off from the largest value down. 16023 gives Shift and leaves 6023,
  // then Control and 1023, then Alt and key 23. Control and Alt with a key up to 83 reach at most
  // 6083, so they are not mistaken for Shift.
  if (code > 9999) {
    k.Shift = true;
    code -= 10000;
  }
  if (code > 4999) {
    k.Control = true;
    code -= 5000;
  }
  if (code >= 1000) {
    k.Alt = true;
    code -= 1000;
  }
  // The remainder is not checked here: 20000 sets all three modifiers and leaves 4000, for which
  // Sends is false.
  k.Key = code;
  return k;
}

// Undoes DecodeKeystroke as long as Key is 0 to 999; a larger key number would read back as a
// modifier. The largest code that sends something is 16083, which fits the 16-bit Height.
int EncodeKeystroke(const Keystroke& k) {
  return k.Key + (k.Shift ? 10000 : 0) + (k.Control ? 5000 : 0) + (k.Alt ? 1000 : 0);
}

// ---- Size acceleration ------------------------------------------------------

int SizeAcceleration::Step(bool keyMode) {
  // A navigation key also throws away the speed built up so far, so a held button afterwards
  // starts again from 2.
  if (keyMode) {
    value = 1;
    return 1;
  }
  // The step grows by more as it gets larger. After a reset the calls return 2, 3, 4, 5, 6, 8, 10,
  // 12, 15, 18, 22, 26, 30, 34, 38 and then 40.
  if (value > 15) {
    value += 4;
  } else if (value > 10) {
    value += 3;
  } else if (value > 5) {
    value += 2;
  } else {
    value += 1;
  }
  value = std::min(value, 40);
  return value;
}

// For an id outside these ranges SizeStep returns 1 and leaves the acceleration as it was.
bool UsesSizeAcceleration(int toolId) {
  return (toolId >= 8 && toolId <= 12) || (toolId >= 20 && toolId <= 23) || (toolId >= 28 && toolId <= 42) ||
         (toolId >= 50 && toolId <= 53) || IsCircleTool(toolId);
}

// ---- Tool kinds --------------------------------------------------------------

namespace {

// Both ends are included.
struct IdRange {
  int first, last;
};
struct FamilyRange {
  IdRange ids;
  ToolFamily family;
};

// The ranges must not overlap, since a later row would overwrite the family set by an earlier one.
// An id in no row keeps ToolFamily::Other.
constexpr FamilyRange kFamilies[] = {
    {{1, 4}, ToolFamily::Freehand},   {{5, 6}, ToolFamily::DragShape}, {{9, 12}, ToolFamily::Blind},
    {{28, 31}, ToolFamily::Blind},    {{32, 37}, ToolFamily::Hole},    {{69, 70}, ToolFamily::Hole},
    {{13, 23}, ToolFamily::Stamp},    {{38, 41}, ToolFamily::Stamp},   {{50, 53}, ToolFamily::Stamp},
    {{46, 48}, ToolFamily::Zoom},     {{67, 67}, ToolFamily::Keyboard}, {{71, 71}, ToolFamily::Keyboard},
};
constexpr IdRange kStartOnSelection[] = {{8, 23}, {28, 44}, {50, 58}, {60, 63}, {66, 73}, {75, 92}};
// Each of these ids is also in kStartOnSelection; a one-shot tool that waited for a press would
// not do its work on being selected.
constexpr IdRange kOneShot[] = {{56, 58}, {60, 63}, {66, 66}, {73, 73}, {78, 92}};

// The ranges are expanded into one entry per id at compile time, so KindOf is a plain array read.
// A range that went past kLastToolId would stop the build, because a constant expression may not
// index outside the array.
constexpr std::array<ToolKind, kLastToolId + 1> kKinds = [] {
  std::array<ToolKind, kLastToolId + 1> kinds{};
  for (const FamilyRange& r : kFamilies)
    for (int id = r.ids.first; id <= r.ids.last; ++id) kinds[static_cast<std::size_t>(id)].Family = r.family;
  for (const IdRange& r : kStartOnSelection)
    for (int id = r.first; id <= r.last; ++id) kinds[static_cast<std::size_t>(id)].StartsOnSelection = true;
  for (const IdRange& r : kOneShot)
    for (int id = r.first; id <= r.last; ++id) kinds[static_cast<std::size_t>(id)].OneShot = true;
  return kinds;
}();

}  // namespace

ToolKind KindOf(int toolId) {
  if (toolId < 1 || toolId > kLastToolId) return {};
  return kKinds[static_cast<std::size_t>(toolId)];
}

// ---- Trigger table ----------------------------------------------------------

const std::array<TriggerDefault, ptrhooks::kTriggerCount> DefaultTriggers = {{
    {150, 0, 0, 0},
    {151, 1, 1, 0},
    {152, 2, 2, kToolbarTool},
    {153, 3, 3, 0},
    {154, 4, 4, 0},
}};

bool FillTriggerTable(ptrhooks::TriggerTable& table, std::span<const TriggerDefault> rows, const MessageSink& tell) {
  // The old contents are lost even when the function goes on to fail.
  table = ptrhooks::TriggerTable{};
  std::array<bool, ptrhooks::kTriggerCount> filled{};
  for (const TriggerDefault& row : rows) {
    const int k = row.Id - kFirstTrigger;
    if (k < 0 || k >= ptrhooks::kTriggerCount) continue;
    table.Entries[k] = {row.Name, row.ShortName, row.Tool};
    // Tracked apart from the table, because a filled entry may hold only zeros, as the row for 150
    // does.
    filled[static_cast<std::size_t>(k)] = true;
  }
  // Every row must have filled an entry of its own, and every entry a row.
  const auto count = std::count(filled.begin(), filled.end(), true);
  // Both tests are needed. Five rows that name 151 twice leave an entry unfilled and fail the
  // count; six rows that fill all five entries and repeat one pass the count but fail the size
  // test.
  if (count != ptrhooks::kTriggerCount || rows.size() != static_cast<std::size_t>(ptrhooks::kTriggerCount)) {
    Tell(tell, kTriggerMismatchMessage);
    return false;
  }
  return true;
}

bool ToolTables::InitTriggerTable(const MessageSink& tell) { return FillTriggerTable(Triggers, DefaultTriggers, tell); }

std::uint8_t& ToolTables::TriggerTool(int triggerId) {
  // The result is a writable place in the table, so there is no neutral value to fall back on as
  // in the const overload; the caller must keep to the range.
  assert(triggerId >= kFirstTrigger && triggerId <= kLastTrigger);
  return Triggers.Entries[triggerId - kFirstTrigger].Tool;
}

std::uint8_t ToolTables::TriggerTool(int triggerId) const {
  if (triggerId < kFirstTrigger || triggerId > kLastTrigger) return kNoTool;
  return Triggers.Entries[triggerId - kFirstTrigger].Tool;
}

// The scan does not stop at the first match, so the highest trigger id wins when several call the
// same tool. With the default rows tool 43 gives 152. Tool 0 matches the unbound triggers and
// gives 154, so ask only about real tools.
int ToolTables::TriggerOf(int toolId) const {
  int found = kNoTrigger;
  for (int id = kFirstTrigger; id <= kLastTrigger; ++id) {
    if (TriggerTool(id) == toolId) found = id;
  }
  return found;
}

int ToolTables::TriggerIndexOf(int toolId) const { return TriggerOf(toolId) - kFirstTrigger; }

void ToolTables::ClearTriggersFor(int toolId) {
  // Several triggers may call the same tool, so the loop goes through all entries.
  for (ptrhooks::TriggerEntry& entry : Triggers.Entries) {
    if (entry.Tool == toolId) entry.Tool = kNoTool;
  }
}

// ---- Catalogue --------------------------------------------------------------

void ToolTables::InitCatalogue() {
  for (std::size_t pos = 0; pos < kCatalogue.size(); ++pos) {
    // The fields are set one at a time because assigning a whole entry would drop its loaded
    // Bitmap. Hidden returns to its default too, which undoes any change to the toolbar's
    // contents.
    CatalogueEntry& entry = ToolCatalogue[pos];
    entry.BitmapId = kCatalogue[pos].BitmapId;
    entry.Hidden = kCatalogue[pos].OnToolbar ? 0 : 1;
    entry.ToolId = kCatalogue[pos].ToolId;
    entry.Name = kCatalogue[pos].Name;
  }
}

int ToolTables::CataloguePositionOf(int toolId) const {
  // Position 0 is skipped, so tool 0 is not found. It gives 72, as do ids without an entry such as
  // 43 and 44, and this is also the true position of tool 66.
  for (int pos = 1; pos <= LastPosition; ++pos) {
    if (ToolCatalogue[static_cast<std::size_t>(pos)].ToolId == toolId) return pos;
  }
  return LastPosition;
}

// The default catalogue gives 9.
int ToolTables::ToolbarCount() const {
  int count = 0;
  for (int pos = 1; pos <= LastPosition; ++pos) {
    if (ToolCatalogue[static_cast<std::size_t>(pos)].Hidden == 0) ++count;
  }
  return count;
}

int ToolTables::ToolbarPosition(int k) const {
  for (int pos = 1; pos <= LastPosition; ++pos) {
    // k goes down only at shown entries, because the left test is evaluated first. With the
    // defaults and k = 2, position 1 brings k to 1 and position 4 brings it to 0, so the result is
    // 4. A k of 0 or less never reaches 0 and gives 0.
    if (ToolCatalogue[static_cast<std::size_t>(pos)].Hidden == 0 && --k == 0) return pos;
  }
  return 0;
}

// ---- Records ----------------------------------------------------------------

ToolRecord& ToolTables::Record(int toolId) {
  // Ids below 1 share the spare record as well. While its settings are 0, the stepping methods
  // return without changing it.
  return ToolRecords[toolId >= 1 && toolId <= kLastToolId ? static_cast<std::size_t>(toolId) : 0];
}

const ToolRecord& ToolTables::Record(int toolId) const {
  return ToolRecords[toolId >= 1 && toolId <= kLastToolId ? static_cast<std::size_t>(toolId) : 0];
}

// Step is called only for accelerated tools, since each call moves the acceleration on.
int ToolTables::SizeStep(bool accelerated) { return accelerated ? Acceleration.Step(KeyMode) : 1; }

void ToolTables::StepColor(bool up, bool wrap) {
  ToolRecord& r = Current();
  if (r.Color == 0) return;
  // The limit follows the record's palette: highlight colour 6 stepped up becomes 1 with wrap and
  // stays 6 without.
  r.Color = static_cast<std::uint8_t>(StepBounded(r.Color, 1, ColorCount(r.Palette), up, wrap));
  Rebuild();
}

void ToolTables::StepPenWidth(bool up, bool wrap) {
  ToolRecord& r = Current();
  if (r.PenWidth == 0) return;
  r.PenWidth = static_cast<std::uint8_t>(StepBounded(r.PenWidth, 1, r.MaxPenWidth, up, wrap));
}

void ToolTables::StepHeight(bool up, bool wrap) {
  ToolRecord& r = Current();
  if (r.Height == 0) return;
  // Asked for only after the test for 0, so a tool without a height does not use up an
  // acceleration step.
  const int s = SizeStep(UsesSizeAcceleration(CurrentTool));
  r.Height = static_cast<std::int16_t>(StepBounded(r.Height, s, r.MaxHeight, up, wrap));
  Rebuild();
}

void ToolTables::StepWidth(bool up, bool wrap) {
  ToolRecord& r = Current();
  if (r.Width == 0) return;
  const int s = SizeStep(UsesSizeAcceleration(CurrentTool));
  r.Width = static_cast<std::int16_t>(StepBounded(r.Width, s, r.MaxWidth, up, wrap));
  Rebuild();
}

void ToolTables::StepCircle(bool up, bool wrap) {
  StepWidth(up, wrap);
  ToolRecord& r = Current();
  // StepWidth knows only MaxWidth, so the height limit is applied here to both sides. With
  // MaxWidth 200 and MaxHeight 100, a width stepped from 98 to 102 ends as a circle of 100 by 100.
  if (r.MaxHeight < r.Width) {
    r.Width = r.MaxHeight;
    r.Height = r.MaxHeight;
  } else {
    r.Height = r.Width;
  }
}

void ToolTables::StepWidthOrCircle(bool up, bool wrap) {
  // A circle has one size, so this method and StepHeightOrCircle do the same for it: a width
  // command and a height command both resize the whole circle.
  if (IsCircleTool(CurrentTool)) {
    StepCircle(up, wrap);
  } else {
    StepWidth(up, wrap);
  }
}

void ToolTables::StepHeightOrCircle(bool up, bool wrap) {
  if (IsCircleTool(CurrentTool)) {
    StepCircle(up, wrap);
  } else {
    StepHeight(up, wrap);
  }
}

// Looked up from the record at each call, so it follows StepColor at once.
platform::ColorRef ToolTables::CurrentColor() const {
  const ToolRecord& r = Current();
  return PaletteColor(r.Palette, r.Color);
}

}  // namespace orvanta::model
