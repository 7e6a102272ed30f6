// Value types shared by every part of the platform and the program.
#pragma once

#include <algorithm>
#include <cstdint>

namespace platform {

struct Point {
  int x = 0;
  int y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
  int cx = 0;
  int cy = 0;
  friend bool operator==(const Size&, const Size&) = default;
};

// A rectangle (left, top, right, bottom). Right and bottom are exclusive: the
// rectangle (0, 0, 2, 2) holds the four pixels (0,0), (1,0), (0,1) and (1,1).
// Every drawing call of the platform takes rectangles this way.
struct Rect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool empty() const { return right <= left || bottom <= top; }
  bool contains(Point p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }

  // The same rectangle with left <= right and top <= bottom.
  Rect normalized() const {
    return {std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
  }
  Rect intersected(const Rect& o) const {
    Rect r{std::max(left, o.left), std::max(top, o.top), std::min(right, o.right), std::min(bottom, o.bottom)};
    return r.empty() ? Rect{} : r;
  }
  Rect united(const Rect& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(left, o.left), std::min(top, o.top), std::max(right, o.right), std::max(bottom, o.bottom)};
  }
  Rect offset(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
  friend bool operator==(const Rect&, const Rect&) = default;

  // The tools keep some rectangles inclusive, with the last column and row
  // inside (left, top, right, bottom): these two are the only conversions
  // between that form and this one.
  static constexpr Rect FromInclusive(int left, int top, int right, int bottom) {
    return {left, top, right + 1, bottom + 1};
  }
  struct Inclusive {
    int left = 0, top = 0, right = 0, bottom = 0;
    friend bool operator==(const Inclusive&, const Inclusive&) = default;
  };
  static constexpr Rect FromInclusive(const Inclusive& r) { return FromInclusive(r.left, r.top, r.right, r.bottom); }

  constexpr Inclusive inclusive() const { return {left, top, right - 1, bottom - 1}; }
};

// A colour as 0x00BBGGRR.
using ColorRef = std::uint32_t;

constexpr ColorRef RGB(int r, int g, int b) {
  return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(ColorRef c) { return static_cast<int>(c & 0xFF); }
constexpr int GetGValue(ColorRef c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int GetBValue(ColorRef c) { return static_cast<int>((c >> 16) & 0xFF); }

}  // namespace platform
