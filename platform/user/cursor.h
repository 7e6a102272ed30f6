// Pointer shapes: two-colour cursor images with a hot spot, the current
// shape, and the desktop-wide replacement of the standard arrow.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

namespace platform::user {

struct CursorImage {
  enum Cell : std::uint8_t { Transparent = 0, Black = 1, White = 2, Inverted = 3 };
  Size size;
  Point hotSpot;
  std::vector<std::uint8_t> cells;  // size.cx * size.cy cells, row by row
  // A shape of the desktop's own, by its cursor theme's name ("watch"): a
  // desktop that has it shows its own picture; the cells stand in elsewhere.
  std::string themeName;
  Cell at(int x, int y) const { return static_cast<Cell>(cells[static_cast<std::size_t>(y * size.cx + x)]); }
};
using Cursor = std::shared_ptr<const CursorImage>;

// Reads a cursor drawn as text: the first line "hotspot X Y", then one line
// a row, one character a cell: '.' transparent, '#' black, 'o' white, '~'
// inverted. Every row must be as long as the first; null on any fault.
Cursor ParseCursor(std::string_view text);

// The standard arrow of the desktop (the shape of no cursor of ours).
Cursor StandardArrow();
// The desktop's hourglass, shown while the program is busy.
Cursor StandardHourglass();

// Sets the pointer's shape (null: the standard arrow); returns the previous one.
Cursor SetCursor(const Cursor& cursor);
Cursor GetCursor();

// Puts `cursor` in place of the standard arrow for every program on the
// desktop, until RestoreStandardArrow.
void ReplaceStandardArrow(const Cursor& cursor);
void RestoreStandardArrow();
bool StandardArrowReplaced();

}  // namespace platform::user
