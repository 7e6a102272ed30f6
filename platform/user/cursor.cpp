/*
 * Turns cursors drawn as text into images and keeps the pointer's current shape, plus any
 * replacement of the standard arrow, in one mutex-guarded state. A null current shape stands for
 * the standard arrow, which the functions that report a shape put in its place. Changes are
 * recorded under the lock and passed to the back-end after it is released.
 */
#include "platform/user/cursor.h"

#include <charconv>
#include <mutex>
#include <string>

#include "platform/backend.h"

namespace platform::user {

namespace {

struct State {
  std::mutex lock;
  Cursor current;
  Cursor replacement;
};

State& S() {
  static State s;
  return s;
}

// Cuts the first line off the front of `text`, without its "\n" or "\r\n": "a\r\nb" gives "a" and
// leaves "b".
std::string_view NextLine(std::string_view& text) {
  const auto end = text.find('\n');
  std::string_view line = text.substr(0, end);
  // The last line may lack a newline. `end + 1` would then wrap to 0 and leave the whole text in
  // place, so the loop in ParseCursor would never end.
  text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

bool ReadInt(std::string_view& s, int& v) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  // from_chars skips no blanks itself, and it accepts a minus sign, so negative hot spots are
  // turned away only at the end of ParseCursor.
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{}) return false;
  s.remove_prefix(static_cast<std::size_t>(p - s.data()));
  return true;
}

}  // namespace

Cursor ParseCursor(std::string_view text) {
  std::string_view head = NextLine(text);
  constexpr std::string_view kTag = "hotspot";
  if (head.substr(0, kTag.size()) != kTag) return nullptr;
  head.remove_prefix(kTag.size());
  auto image = std::make_shared<CursorImage>();
  if (!ReadInt(head, image->hotSpot.x) || !ReadInt(head, image->hotSpot.y)) return nullptr;
  while (!text.empty()) {
    const std::string_view row = NextLine(text);
    // Blank lines, such as one at the end, add nothing to the height.
    if (row.empty()) continue;
    if (image->size.cx == 0) image->size.cx = static_cast<int>(row.size());
    if (static_cast<int>(row.size()) != image->size.cx) return nullptr;
    for (char c : row) {
      switch (c) {
        case '.': image->cells.push_back(CursorImage::Transparent); break;
        case '#': image->cells.push_back(CursorImage::Black); break;
        case 'o': image->cells.push_back(CursorImage::White); break;
        case '~': image->cells.push_back(CursorImage::Inverted); break;
        default: return nullptr;
      }
    }
    ++image->size.cy;
  }
  // The hot spot can be checked only now that every row has been counted.
  if (image->size.cx == 0 || image->hotSpot.x < 0 || image->hotSpot.y < 0 || image->hotSpot.x >= image->size.cx ||
      image->hotSpot.y >= image->size.cy)
    return nullptr;
  return image;
}

Cursor StandardArrow() {
  static const Cursor arrow = ParseCursor(
      "hotspot 0 0\n"
      "#...........\n##..........\n#o#.........\n#oo#........\n#ooo#.......\n#oooo#......\n"
      "#ooooo#.....\n#oooooo#....\n#ooooooo#...\n#oooooooo#..\n#ooooo#####.\n#oo#oo#.....\n"
      "#o#.#oo#....\n##..#oo#....\n#....#oo#...\n.....#oo#...\n......##....\n");
  return arrow;
}

Cursor StandardHourglass() {
  static const Cursor hourglass = [] {
    // The drawing must stay one that ParseCursor accepts, as its result is dereferenced at once.
    // The copy is needed because a Cursor points to a const image, whose theme name could not be
    // set.
    auto image = std::make_shared<CursorImage>(*ParseCursor(
        "hotspot 7 10\n"
        "###############\n#ooooooooooooo#\n###############\n.#ooooooooooo#.\n.#ooooooooooo#.\n"
        ".#o#########o#.\n..#o#######o#..\n...#o#####o#...\n....#o###o#....\n.....#o#o#.....\n"
        "......#o#......\n.....#ooo#.....\n....#oo#oo#....\n...#ooo#ooo#...\n..#ooooooooo#..\n"
        ".#ooo#####ooo#.\n.#o#########o#.\n.#ooooooooooo#.\n###############\n#ooooooooooooo#\n"
        "###############\n"));
    image->themeName = "watch";
    return Cursor(std::move(image));
  }();
  return hourglass;
}

Cursor SetCursor(const Cursor& cursor) {
  State& s = S();
  Cursor previous;
  {
    std::lock_guard g(s.lock);
    // The caller gets a shape even when none was set, so the result can be handed back later.
    previous = s.current ? s.current : StandardArrow();
    s.current = cursor;
  }
  CurrentBackend().setCursorShape(cursor ? cursor.get() : nullptr);
  return previous;
}

Cursor GetCursor() {
  State& s = S();
  std::lock_guard g(s.lock);
  return s.current ? s.current : StandardArrow();
}

void ReplaceStandardArrow(const Cursor& cursor) {
  // Handed over before the lock is taken, since RestoreStandardArrow takes the same non-recursive
  // mutex.
  if (!cursor) return RestoreStandardArrow();
  {
    std::lock_guard g(S().lock);
    S().replacement = cursor;
  }
  CurrentBackend().replaceStandardArrow(cursor.get());
}

void RestoreStandardArrow() {
  {
    std::lock_guard g(S().lock);
    // Without a replacement the back-end is left alone, so a repeated call does nothing.
    if (!S().replacement) return;
    S().replacement.reset();
  }
  CurrentBackend().replaceStandardArrow(nullptr);
}

bool StandardArrowReplaced() {
  std::lock_guard g(S().lock);
  return S().replacement != nullptr;
}

}  // namespace platform::user
