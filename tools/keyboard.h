// The keyboards and the keystroke tools: Keyboard and Keypad show a picture
// of keys in a top-most window and send the key clicked on to the focused
// application; the keystroke tools send one configured keystroke or click
// at once. Everything is sent through the system's input stream, so it
// reaches the application exactly as real input would.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/catalogue.h"
#include "tools/screen.h"

namespace orvanta::tools {

// One key the program can send. Name is padded with blanks to 13 characters.
struct KeyEntry {
  char Name[14];
  std::uint8_t VirtualKey;  // 254 and 255 stand for left and right button clicks
  std::uint8_t ScanCode;
};
inline constexpr int kKeyCount = 84;
extern const std::array<KeyEntry, kKeyCount> KeyTable;
// The last entry whose virtual key is vk; nullptr when none is.
const KeyEntry* LastKeyOf(int vk);
// A key's name as the presenter reads and types it: without its padding,
// in lower case.
std::string KeyDisplayName(const KeyEntry& key);
// The number of the last entry named `text`, compared without regard to
// case or trailing blanks; -1 when none is.
int KeyNumberNamed(std::string_view text);

// A key cell's code: a virtual key, or kShifted + a virtual key for that key
// with Shift held; 0 is an empty cell.
inline constexpr int kShifted = 1000;
inline constexpr std::uint8_t kClickLeftKey = 254, kClickRightKey = 255;

// A keyboard window's picture and the grid of key cells over it.
struct KeyLayout {
  int PictureId;
  int Width, Height;     // of the picture
  platform::Point First;  // top-left of the first cell, window pixels
  int Columns, Rows;
  int RowShift;          // extra pixels to the right for each row below the first
  const std::int16_t* Cells;  // Rows x Columns, row by row
  int CellAt(int column, int row) const { return Cells[(row - 1) * Columns + (column - 1)]; }
};
inline constexpr int kKeyPitch = 30, kKeySize = 25;
extern const KeyLayout KeyboardLayout;  // tool 67
extern const KeyLayout KeypadLayout;    // tool 71

// The cell under window pixel p: column and row from 1, and the cell's
// top-left; false over a gap, the indentation or beyond the last row or column.
bool KeyCellAt(const KeyLayout& layout, platform::Point p, int& column, int& row, platform::Point& cell);

// Where the keyboard window goes for a caret at c (negative: no caret):
// above the caret when it sits low, else below it, centred across.
platform::Point KeyboardPlacement(platform::Point c, platform::Size picture, int screenWidth, int screenHeight);

class Keyboards {
 public:
  static constexpr unsigned kRefreshTimer = 2, kRefreshMs = 500;

  Keyboards(model::ToolTables& tables, DrawingLayer& layer) : tables_(tables), layer_(layer) {}
  ~Keyboards();
  Keyboards(const Keyboards&) = delete;
  Keyboards& operator=(const Keyboards&) = delete;

  // Keyboard (67) and Keypad (71).
  void KeyboardStart();
  void KeyboardPress();
  void KeyboardRepeat() { InjectKey(); }
  void KeyboardRelease();
  void KeyboardStop();

  // The keystroke tools (79..87, 90..92): the tool's keystroke code, sent at once.
  void KeystrokeToolStart();
  // Sends PressedKeyCode with the latched modifiers.
  void InjectKey();
  // A click at the pointer: no motion, no modifiers. The right click is
  // marked as input for the application, past the hooks.
  static void ClickLeft();
  static void ClickRight();

  platform::user::Hwnd MainWindow = 0;  // owner of the pointer refresh timer
  std::int16_t PressedKeyCode = 0;
  std::uint8_t PressedScan = 0;
  bool ShiftLatched = false, ControlLatched = false, AltLatched = false;
  platform::Point PressedCell{};  // (0, 0): none
  platform::user::Hwnd KeyboardWindow = 0;
  platform::Rect WindowRect;  // screen coordinates of the keyboard window

 private:
  const KeyLayout* layout() const;
  void invertCell(platform::Point cell);
  void clearLatches() { ShiftLatched = ControlLatched = AltLatched = false; }

  model::ToolTables& tables_;
  DrawingLayer& layer_;
  gdi::Bitmap picture_;
};

}  // namespace orvanta::tools
