// The tool tables: the catalogue of tool kinds in toolbar order, one record
// of adjustable settings per tool id, the trigger table handed to the hook
// library, the colour tables, and the small operations on them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string_view>

#include "model/fixed_text.h"
#include "model/report.h"
#include "platform/gdi/objects.h"
#include "platform/types.h"
#include "ptrhooks/trigger_table.h"

namespace orvanta::model {

// Tool ids that have no catalogue entry of their own.
constexpr std::uint8_t kNoTool = 0;        // "No active tool", catalogue position 0
constexpr std::uint8_t kToolbarTool = 43;  // the toolbar waits for a choice
constexpr std::uint8_t kIdleTool = 44;     // no tool; triggers are recognised
constexpr std::uint8_t kManualSlideshowTool = 54;
constexpr std::uint8_t kRedisplaySlideTool = 55;
constexpr std::uint8_t kSlidePreviewTool = 68;
constexpr std::uint8_t kStopSlideshowTool = 66;
constexpr std::uint8_t kAutoSlideshowTool = 72;
constexpr std::uint8_t kLeftClickTool = 88;
constexpr std::uint8_t kRightClickTool = 89;
// The one-shot tools of the sounds and the pointer: Play Sound 1..4 and Custom Cursor.
constexpr std::uint8_t kFirstSoundTool = 60;
constexpr std::uint8_t kLastSoundTool = 63;
constexpr std::uint8_t kCustomCursorTool = 78;

// The catalogue: positions 0..72.
constexpr int kCatalogueSize = 73;
constexpr int LastPosition = 72;            // the number of entries after position 0
constexpr int LastSelectablePosition = 71;  // "Exit Toolbar", the last line of the tool list
constexpr int LastSlideToolPosition = 43;   // "Zoom [4x]", the last tool a slide may activate

// Tool records exist for the ids 1..92.
constexpr int kLastToolId = 92;
constexpr std::size_t kToolTextCapacity = 100;  // a tool's Text holds at most 99 bytes

// Which colour table a record's Color indexes.
constexpr std::uint8_t kNoPalette = 0;
constexpr std::uint8_t kStandardPalette = 1;
constexpr std::uint8_t kHighlightPalette = 2;
constexpr std::uint8_t kBlackPalette = 3;

// Which custom dialog the configuration screen offers for a tool.
constexpr std::uint8_t kConfigNone = 1;
constexpr std::uint8_t kConfigSound = 2;
constexpr std::uint8_t kConfigSlideDelay = 3;
constexpr std::uint8_t kConfigKeystroke = 4;

// Trigger ids: 150 is "None", the outcome of a right press that matched no
// gesture; a tool bound to no trigger reports it too.
constexpr int kFirstTrigger = ptrhooks::kFirstTriggerId;
constexpr int kLastTrigger = ptrhooks::kFirstTriggerId + ptrhooks::kTriggerCount - 1;
constexpr int kNoTrigger = kFirstTrigger;

struct CatalogueEntry {
  std::uint16_t BitmapId = 0;    // resource id of the 24 x 24 button bitmap
  platform::gdi::Bitmap Bitmap;  // the loaded button bitmap; survives InitCatalogue
  std::uint8_t Hidden = 1;       // 0: on the toolbar, 1: not
  std::uint8_t ToolId = 0;
  const char* Name = "";
};

struct ToolRecord {
  std::int16_t Height = 0;  // for keystroke tools: the keystroke code
  std::int16_t MaxHeight = 0;
  std::int16_t Width = 0;
  std::int16_t MaxWidth = 0;
  std::uint8_t Color = 0;     // 1-based index into Palette; 0: the tool has no colour
  std::uint8_t Palette = 0;   // kStandardPalette, kHighlightPalette, kBlackPalette or kNoPalette
  std::uint8_t PenWidth = 0;  // 0: the tool has no line width
  std::uint8_t MaxPenWidth = 0;
  std::uint8_t Brush = 0;
  std::uint8_t Option = 0;            // arrow direction, zoom factor or slide delay in seconds
  FixedText<kToolTextCapacity> Text;  // the sound file of the sound tools
  std::uint8_t ConfigKind = kConfigNone;
};

// ---- Colours ----------------------------------------------------------------

// Entry i - 1 holds colour i.
extern const std::array<platform::ColorRef, 16> StandardColors;
extern const std::array<platform::ColorRef, 6> HighlightColors;

// Colour index (1-based) of StandardColors; red outside 1..16.
platform::ColorRef StandardColor(int index);
// Colour index (1-based) of HighlightColors; yellow outside 1..6.
platform::ColorRef HighlightColor(int index);
// The colour a record with this palette and colour index shows: palette 2
// the highlight colours, 3 black, every other value the standard colours.
platform::ColorRef PaletteColor(int palette, int index);
// How many colours a palette has: 16, 6, 1, or 0 for any other value.
int ColorCount(int palette);

// ---- Names ------------------------------------------------------------------

// The trigger table's Name and ShortName fields hold indexes into these.
extern const std::array<const char*, ptrhooks::kTriggerCount> TriggerNames;
extern const std::array<const char*, ptrhooks::kTriggerCount> TriggerShortNames;
// The text an entry's Name or ShortName refers to; empty for an index that
// refers to nothing.
std::string_view TriggerName(const ptrhooks::TriggerEntry& entry);
std::string_view TriggerShortName(const ptrhooks::TriggerEntry& entry);

// The toolbar's location modes by number: "Cursor", "Top Left", ...
constexpr int kLocationCount = 6;
extern const std::array<const char*, kLocationCount> LocationNames;
// The number of a location name; 0 ("Cursor") when no name matches.
int LocationNumberOf(std::string_view name);

// ---- Keystroke codes --------------------------------------------------------

// A keystroke tool's Height: a key number 1..83 plus 10000 for Shift, 5000
// for Control and 1000 for Alt.
struct Keystroke {
  bool Shift = false;
  bool Control = false;
  bool Alt = false;
  int Key = 0;  // outside 1..83 the keystroke sends nothing
  bool Sends() const { return Key >= 1 && Key <= 83; }
  friend bool operator==(const Keystroke&, const Keystroke&) = default;
};
Keystroke DecodeKeystroke(int code);
// The code of a keystroke: its key number plus its modifiers' values.
int EncodeKeystroke(const Keystroke& k);

// ---- Size acceleration ------------------------------------------------------

// Makes a held button resize faster and faster: each call steps further,
// from 2 up to 40, until the next button press resets it. A navigation key
// always steps by 1.
class SizeAcceleration {
 public:
  void Reset() { value = 1; }
  // The next step; keyMode: the last input was a navigation key.
  int Step(bool keyMode);

 private:
  int value = 1;
};

// True for the tools whose Width and Height step by SizeAcceleration rather
// than by 1.
bool UsesSizeAcceleration(int toolId);

// ---- Tool kinds --------------------------------------------------------------

// The family a tool id belongs to: which tool code runs it and how its
// events are routed. Every id's family is stated once, here; the code that
// routes events asks KindOf instead of knowing the ids.
enum class ToolFamily : std::uint8_t {
  Other,      // a tool of a family of one (Time, Countdown, the slide show, ...), or no tool
  Freehand,   // pens and highlighters, straight or not
  DragShape,  // boxes and ellipses drawn by dragging a rubber band
  Blind,      // blinds and shades over the screen
  Hole,       // spotlight holes in a blind
  Stamp,      // stamped shapes, symbols and arrows moved with the pointer
  Zoom,       // the magnifying glasses
  Keyboard,   // the keypad and the on-screen keyboard
};

struct ToolKind {
  ToolFamily Family = ToolFamily::Other;
  bool StartsOnSelection = false;  // starts when selected; otherwise it waits for a left press
  bool OneShot = false;            // does its work when it starts and is done
};

// The kind of a tool id; an id outside 1..92 is of no family, does not
// start on selection and is no one-shot tool.
ToolKind KindOf(int toolId);

// ---- Trigger table defaults -------------------------------------------------

struct TriggerDefault {
  int Id;                   // 150..154
  std::uint32_t Name;       // index into TriggerNames
  std::uint32_t ShortName;  // index into TriggerShortNames
  std::uint8_t Tool;
};
extern const std::array<TriggerDefault, ptrhooks::kTriggerCount> DefaultTriggers;

// The message shown when the trigger defaults and the trigger ids disagree.
inline constexpr const char* kTriggerMismatchMessage = "Incompatibility in triggers - see a_trigg!";

// Clears table and fills it from rows. True when exactly the five trigger
// ids were filled; otherwise tells the presenter and returns false (the
// program must then end).
bool FillTriggerTable(ptrhooks::TriggerTable& table, std::span<const TriggerDefault> rows, const MessageSink& tell);

// ---- The tables -------------------------------------------------------------

struct ToolTables {
  std::array<CatalogueEntry, kCatalogueSize> ToolCatalogue{};
  // Indexed by tool id; entry 0 is a spare record that nothing uses.
  std::array<ToolRecord, kLastToolId + 1> ToolRecords{};
  // The 45 bytes handed to the hook library; Entries[k] is trigger 150 + k.
  ptrhooks::TriggerTable Triggers{};

  // The program-wide state that goes with the tables.
  std::uint8_t CurrentTool = kIdleTool;
  bool ToolRunning = false;
  // The receiver's pointer speed, 0..10, handed to the hook library with
  // the state; never stored, 3 at every start and after Defaults.
  std::int16_t Tracking = 3;
  bool SlideshowActive = false;
  // Set by the dispatcher: the last hook input was a navigation key pressed
  // afresh. Size steps are then 1.
  bool KeyMode = false;
  SizeAcceleration Acceleration;

  // Rebuilds the current drawing objects after a colour or size change; set
  // by the drawing layer. Nothing is rebuilt while it is empty.
  std::function<void()> PrepareToolObjects;

  // Building the tables (always trigger table, catalogue, records).
  bool InitTriggerTable(const MessageSink& tell);
  void InitCatalogue();  // keeps every entry's Bitmap
  void ResetToolRecords(int screenWidth, int screenHeight, bool monochrome);

  // The record of a tool id; ids beyond 92 get the spare record.
  ToolRecord& Record(int toolId);
  const ToolRecord& Record(int toolId) const;
  // The record of CurrentTool.
  ToolRecord& Current() { return Record(CurrentTool); }
  const ToolRecord& Current() const { return Record(CurrentTool); }

  // Catalogue look-ups.
  int CataloguePositionOf(int toolId) const;  // first position 1..72 with that id, else 72
  int ToolbarCount() const;                   // positions 1..72 with Hidden 0
  int ToolbarPosition(int k) const;           // position of the k-th shown entry (k from 1); 0 past the end

  // Trigger look-ups.
  std::uint8_t& TriggerTool(int triggerId);  // triggerId 150..154
  std::uint8_t TriggerTool(int triggerId) const;
  int TriggerOf(int toolId) const;       // last trigger id bound to the tool, else 150
  int TriggerIndexOf(int toolId) const;  // TriggerOf - 150
  void ClearTriggersFor(int toolId);

  // Stepping a setting of the current tool up or down; wrap: at a limit go
  // round to the other end instead of stopping. A setting that is 0 does not
  // exist for the tool and is never changed.
  void StepColor(bool up, bool wrap);
  void StepPenWidth(bool up, bool wrap);  // the caller redraws
  void StepHeight(bool up, bool wrap);
  void StepWidth(bool up, bool wrap);
  void StepCircle(bool up, bool wrap);  // StepWidth, then keep the circle round
  void StepWidthOrCircle(bool up, bool wrap);
  void StepHeightOrCircle(bool up, bool wrap);

  // The colour of the current tool.
  platform::ColorRef CurrentColor() const;

 private:
  void Rebuild() const {
    if (PrepareToolObjects) PrepareToolObjects();
  }
  int SizeStep(bool accelerated);
};

}  // namespace orvanta::model
