/*
 * Turns presses on a picture of keys, or one stored keystroke, into injected keyboard and mouse
 * input. KeyboardStart picks a layout by the current tool, shows its picture in a window that lets
 * input through and starts the refresh timer. A press is located by KeyCellAt, turned into a cell
 * code and sent by InjectKey, which a repeat calls again with the same code. KeyboardRelease
 * undoes the highlight, and KeyboardStop takes down window and timer. The keystroke tools fill the
 * same pressed-key and latch fields from a decoded number, so both ways share InjectKey.
 */
#include "tools/keyboard.h"


#include "platform/gdi/constants.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"

namespace orvanta::tools {

namespace user = platform::user;
using platform::Point;
using platform::Rect;

namespace {

// Pads the name with blanks and cuts a longer one at 13 characters, so Name[13] holds the
// terminator that lets Name be read as a C string.
constexpr KeyEntry Key(const char* name, int vk, int scan) {
  KeyEntry e{};
  int i = 0;
  for (; name[i] && i < 13; ++i) e.Name[i] = name[i];
  for (; i < 13; ++i) e.Name[i] = ' ';
  e.Name[13] = '\0';
  e.VirtualKey = static_cast<std::uint8_t>(vk);
  e.ScanCode = static_cast<std::uint8_t>(scan);
  return e;
}

// Shift (16, 54), Control (17, 29) and Alt (18, 56), as the keys they are.
constexpr int kShiftKey = 79, kControlKey = 80, kAltKey = 81;

// Row by row, 13 cells to a row, as CellAt counts them; the zeros fill up each row so that the
// next one starts at the right index. kShifted + 56 is the 8 key with Shift, kShifted + 186 the
// semicolon key with Shift.
constexpr std::int16_t kKeyboardCells[] = {
    49, 50, 51, 52, 53, 54, 55, 56, 57, 48, kShifted + 56, 220, 8,
    81, 87, 69, 82, 84, 89, 85, 73, 79, 80, 13, 0, 0,
    65, 83, 68, 70, 71, 72, 74, 75, 76, 186, kShifted + 186, 0, 0,
    90, 88, 67, 86, 66, 78, 77, 188, 190, 191, 32, 0, 0,
};
constexpr std::int16_t kKeypadCells[] = {
    49, 50, 51,
    52, 53, 54,
    55, 56, 57,
    48, 190, 13,
};

void SendKey(const KeyEntry& k, bool up) {
  user::keybd_event(k.VirtualKey, k.ScanCode, up ? user::KEYEVENTF_KEYUP : 0u, 0);
}

}  // namespace

// An entry's index is its key number: the Shift, Control and Alt constants above and the decoded
// keystrokes index this table, so inserting or moving an entry changes what they send. Counting
// None as 0, Shift is entry 79.
const std::array<KeyEntry, kKeyCount> KeyTable = {{
    Key("None", 0, 0),
    Key("0", 48, 11),
    Key("1", 49, 2),
    Key("2", 50, 3),
    Key("3", 51, 4),
    Key("4", 52, 5),
    Key("5", 53, 6),
    Key("6", 54, 7),
    Key("7", 55, 8),
    Key("8", 56, 9),
    Key("9", 57, 10),
    Key("A", 65, 30),
    Key("B", 66, 48),
    Key("C", 67, 46),
    Key("D", 68, 32),
    Key("E", 69, 18),
    Key("F", 70, 33),
    Key("G", 71, 34),
    Key("H", 72, 35),
    Key("I", 73, 23),
    Key("J", 74, 36),
    Key("K", 75, 37),
    Key("L", 76, 38),
    Key("M", 77, 50),
    Key("N", 78, 49),
    Key("O", 79, 24),
    Key("P", 80, 25),
    Key("Q", 81, 16),
    Key("R", 82, 19),
    Key("S", 83, 31),
    Key("T", 84, 20),
    Key("U", 85, 22),
    Key("V", 86, 47),
    Key("W", 87, 17),
    Key("X", 88, 45),
    Key("Y", 89, 21),
    Key("Z", 90, 44),
    Key(";", 186, 39),
    Key("=", 187, 13),
    Key(",", 188, 51),
    Key("-", 189, 12),
    Key(".", 190, 52),
    Key("/", 191, 53),
    Key("`", 192, 41),
    Key("[", 219, 26),
    Key("\\", 220, 43),
    Key("]", 221, 27),
    Key("'", 222, 40),
    Key("F1", 112, 59),
    Key("F2", 113, 60),
    Key("F3", 114, 61),
    Key("F4", 115, 62),
    Key("F5", 116, 63),
    Key("F6", 117, 64),
    Key("F7", 118, 65),
    Key("F8", 119, 66),
    Key("F9", 120, 67),
    Key("F10", 121, 68),
    Key("F11", 122, 217),
    Key("F12", 123, 218),
    Key("Enter", 13, 28),
    Key("Esc", 27, 1),
    Key("Left Arrow", 37, 75),
    Key("Right Arrow", 39, 77),
    Key("Up Arrow", 38, 72),
    Key("Down Arrow", 40, 80),
    Key("Page Up", 33, 73),
    Key("Page Down", 34, 81),
    Key("Insert", 45, 82),
    Key("Delete", 46, 83),
    Key("End", 35, 79),
    Key("Home", 36, 71),
    Key("Backspace", 8, 14),
    Key("Tab", 9, 15),
    Key("Spacebar", 32, 57),
    Key("Print Scrn", 44, 55),
    Key("Caps Lock", 20, 58),
    Key("Num Lock", 144, 69),
    Key("Scroll Lock", 145, 70),
    Key("Shift", 16, 54),
    Key("Control", 17, 29),
    Key("Alt", 18, 56),
    Key("Click LB", 254, 0),
    Key("Click RB", 255, 0),
}};

const KeyLayout KeyboardLayout{1072, 400, 130, {7, 8}, 13, 4, 15, kKeyboardCells};
const KeyLayout KeypadLayout{1077, 101, 131, {8, 9}, 3, 4, 0, kKeypadCells};

const KeyEntry* LastKeyOf(int vk) {
  for (auto it = KeyTable.rbegin(); it != KeyTable.rend(); ++it)
    if (it->VirtualKey == vk) return &*it;
  return nullptr;
}

namespace {

std::string_view WithoutTrailingBlanks(std::string_view s) {
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

std::string KeyDisplayName(const KeyEntry& key) { return model::LowerCase(WithoutTrailingBlanks(key.Name)); }

int KeyNumberNamed(std::string_view text) {
  // Both sides are trimmed and put in lower case, so "ESC " finds entry 61; an empty text matches
  // no entry.
  const std::string wanted = model::LowerCase(WithoutTrailingBlanks(text));
  for (int k = kKeyCount - 1; k >= 0; --k)
    if (KeyDisplayName(KeyTable[static_cast<std::size_t>(k)]) == wanted) return k;
  return -1;
}

// Of each pitch of 30 pixels, offsets 0 to 25 hit a key and 26 to 29 are gap. On KeyboardLayout, p
// = (60, 45) gives rx 53 and ry 37, so row 2; its indentation of 15 brings rx to 38, so column 2.
// The cell starts at (52, 38) and holds code 87, the W key. The row has to be found first because
// the indentation depends on it.
bool KeyCellAt(const KeyLayout& layout, Point p, int& column, int& row, Point& cell) {
  int rx = p.x - layout.First.x, ry = p.y - layout.First.y;
  // The sign is tested before dividing, since a small negative offset divided by the pitch gives 0
  // and would pass for the first row.
  if (rx < 0 || ry < 0 || ry % kKeyPitch > kKeySize) return false;  // above, left, or between two rows
  row = ry / kKeyPitch + 1;
  // From here on row, and later column, may have been changed although the result is false.
  if (row > layout.Rows) return false;
  rx -= (row - 1) * layout.RowShift;  // the indentation of the lower rows
  if (rx < 0 || rx % kKeyPitch > kKeySize) return false;  // left of the row, or between two keys
  column = rx / kKeyPitch + 1;
  if (column > layout.Columns) return false;
  cell = {layout.First.x + (column - 1) * kKeyPitch + (row - 1) * layout.RowShift,
          layout.First.y + (row - 1) * kKeyPitch};
  return true;
}

// On a 1024 x 768 screen with a 400 x 130 picture the gap is 76. A caret at y = 600 lies below 767
// - 206 = 561, so the window goes to 394; a caret at 300 puts it at 320; no caret counts as 383
// and gives 403. Across, it starts at 311.
Point KeyboardPlacement(Point c, platform::Size picture, int screenWidth, int screenHeight) {
  const int maxX = screenWidth - 1, maxY = screenHeight - 1;
  if (c.x < 0) c.x = maxX / 2;
  if (c.y < 0) c.y = maxY / 2;
  const int gap = maxY / 10;
  const int top = maxY - (gap + picture.cy) < c.y ? c.y - (gap + picture.cy) : c.y + 20;
  return {(maxX - picture.cx) / 2, top};
}

Keyboards::~Keyboards() {
  if (KeyboardWindow) user::DestroyWindow(KeyboardWindow);
}

// Null for other tools: KeyboardStart then opens nothing and KeyboardPress treats the press as a
// miss.
const KeyLayout* Keyboards::layout() const {
  switch (tables_.CurrentTool) {
    case 67: return &KeyboardLayout;
    case 71: return &KeypadLayout;
    default: return nullptr;
  }
}

// ---- Keyboard and Keypad -------------------------------------------------------------

void Keyboards::KeyboardStart() {
  clearLatches();
  // A run that a right press ended while a key was held must not leave that
  // key behind for the next one.
  PressedCell = {};
  PressedKeyCode = 0;
  const KeyLayout* l = layout();
  if (!l) return;
  DrawingLayer::DeleteBitmap(picture_);
  picture_ = user::LoadBitmapResource(l->PictureId);
  // Without its picture the tool runs without a window, and presses send nothing.
  if (picture_) {
    // The window takes its size from the loaded picture, not from the layout's Width and Height.
    const platform::Size size = gdi::GetBitmapSize(picture_);
    Point caret{-1, -1};
    if (!user::GetCaretScreenPos(caret)) caret = {-1, -1};
    const Point at = KeyboardPlacement(caret, size, layer_.ScreenWidth, layer_.ScreenHeight);
    WindowRect = {at.x, at.y, at.x + size.cx, at.y + size.cy};
    user::WindowDesc desc{user::WindowKind::Popup, "keyboard", WindowRect};
    // Keys must reach the focused application below, never this window.
    desc.passesInput = true;
    KeyboardWindow = user::CreateWindowObject(desc, user::MessageTable{});
    auto dc = KeyboardWindow ? user::GetDC(KeyboardWindow) : nullptr;
    if (!dc && KeyboardWindow) {
      // A window that cannot be drawn on is no keyboard: the tool runs without one.
      user::DestroyWindow(KeyboardWindow);
      KeyboardWindow = 0;
    }
    if (KeyboardWindow) {
      layer_.AcquireSlot(1, picture_);
      if (layer_.Slots[1].Dc) {
        if (layer_.ScreenPalette) {
          platform::bitmaps::SelectPalette(*dc, layer_.ScreenPalette, false);
          platform::bitmaps::RealizePalette(*dc);
        }
        gdi::SetTextColor(*dc, 0x000000);
        gdi::SetBkColor(*dc, 0xFFFFFF);
        // Painted before ShowWindow, so the window appears with its keys already drawn.
        gdi::BitBlt(*dc, 0, 0, size.cx, size.cy, &layer_.Slot(1), 0, 0, gdi::SRCCOPY);
      }
      dc.reset();
      layer_.ReleaseSlot(1);
      // SW_SHOWNA does not activate the window, so the focus stays with the application that is to
      // receive the keys.
      user::ShowWindow(KeyboardWindow, user::SW_SHOWNA);
    }
  }
  if (MainWindow) user::SetTimer(MainWindow, kRefreshTimer, kRefreshMs);
}

void Keyboards::KeyboardPress() {
  const KeyLayout* l = layout();
  const Point p = layer_.ReadPointer();
  int column = 0, row = 0;
  Point cell;
  if (!l || !KeyboardWindow || !KeyCellAt(*l, {p.x - WindowRect.left, p.y - WindowRect.top}, column, row, cell)) {
    // A press that hits no key leaves nothing to repeat or to put back.
    PressedCell = {};
    PressedKeyCode = 0;
    return;
  }
  // An empty cell is remembered and inverted like the others, but its code 0 makes InjectKey send
  // nothing.
  PressedCell = cell;
  invertCell(PressedCell);
  PressedKeyCode = static_cast<std::int16_t>(l->CellAt(column, row));
  // Code 1186 looks up 186, the semicolon, with scan code 39. PressedKeyCode keeps the full 1186,
  // so a repeat holds Shift again.
  const KeyEntry* k = PressedKeyCode ? LastKeyOf(PressedKeyCode > kShifted ? PressedKeyCode - kShifted : PressedKeyCode)
                                     : nullptr;
  PressedScan = k ? k->ScanCode : 0;
  InjectKey();
}

void Keyboards::KeyboardRelease() {
  // (0, 0) can stand for no key because the layouts' first cells begin at (7, 8) and (8, 9).
  if (PressedCell.x == 0 && PressedCell.y == 0) return;
  invertCell(PressedCell);  // the key looks released
  PressedCell = {};
  PressedKeyCode = 0;
}

void Keyboards::KeyboardStop() {
  DrawingLayer::DeleteBitmap(picture_);
  if (KeyboardWindow) user::DestroyWindow(KeyboardWindow);
  // With the handle cleared, the destructor does not destroy the window again and invertCell does
  // nothing.
  KeyboardWindow = 0;
  if (MainWindow) user::KillTimer(MainWindow, kRefreshTimer);
}

void Keyboards::invertCell(Point cell) {
  if (!KeyboardWindow) return;
  // Inverting twice restores the picture, so press and release must each call this once with the
  // same cell.
  if (auto dc = user::GetDC(KeyboardWindow)) gdi::PatBlt(*dc, cell.x, cell.y, kKeySize, kKeySize, gdi::DSTINVERT);
}

// ---- keystrokes and clicks ----------------------------------------------------------

void Keyboards::InjectKey() {
  if (PressedKeyCode == 0) return;
  const bool extraShift = PressedKeyCode > kShifted;
  const int key = extraShift ? PressedKeyCode - kShifted : PressedKeyCode;
  // Also stops code 1000 itself, which is not above kShifted and so is not reduced.
  if (key <= 0 || key > 255) return;
  const KeyEntry& shift = KeyTable[kShiftKey];
  const KeyEntry& control = KeyTable[kControlKey];
  const KeyEntry& alt = KeyTable[kAltKey];
  // Modifiers go down before the key and come up after it in reverse order, so none stays held.
  // Code 1056 without latches sends Shift down, 8 down, 8 up, Shift up.
  if (extraShift) SendKey(shift, false);
  if (ShiftLatched) SendKey(shift, false);
  if (ControlLatched) SendKey(control, false);
  if (AltLatched) SendKey(alt, false);
  user::keybd_event(key, PressedScan, 0, 0);
  user::keybd_event(key, PressedScan, user::KEYEVENTF_KEYUP, 0);
  if (AltLatched) SendKey(alt, true);
  if (ControlLatched) SendKey(control, true);
  if (ShiftLatched) SendKey(shift, true);
  if (extraShift) SendKey(shift, true);
}

void Keyboards::KeystrokeToolStart() {
  clearLatches();
  // For these tools the record's Height holds the encoded keystroke, not a size.
  const model::Keystroke k = model::DecodeKeystroke(tables_.Current().Height);
  ShiftLatched = k.Shift;
  ControlLatched = k.Control;
  AltLatched = k.Alt;
  if (k.Sends()) {
    const KeyEntry& e = KeyTable[static_cast<std::size_t>(k.Key)];
    PressedKeyCode = e.VirtualKey;
    PressedScan = e.ScanCode;
    // The click entries are no real virtual keys, so they become mouse events, and the latches do
    // not affect them.
    if (e.VirtualKey == kClickLeftKey)
      ClickLeft();
    else if (e.VirtualKey == kClickRightKey)
      ClickRight();
    else
      InjectKey();
  }
  // The modifiers belong to this keystroke alone and must not reach a later InjectKey.
  clearLatches();
}

void Keyboards::ClickLeft() {
  user::mouse_event(user::MOUSEEVENTF_LEFTDOWN, 0, 0, 2, 0);
  user::mouse_event(user::MOUSEEVENTF_LEFTUP, 0, 0, 2, 0);
}

// The right click is the program's own input for the application: in Idle
// the hooks would take it for a gesture (and, with "Short Right Click" bound
// to this very tool, click again for good).
void Keyboards::ClickRight() {
  user::mouse_event(user::MOUSEEVENTF_RIGHTDOWN, 0, 0, 2, user::kInputForApplication);
  user::mouse_event(user::MOUSEEVENTF_RIGHTUP, 0, 0, 2, user::kInputForApplication);
}

}  // namespace orvanta::tools
