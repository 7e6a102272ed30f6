// A small drawing surface for the raster engine's tests, with a way to see
// its pixels as a picture of characters.
#pragma once

#include <map>
#include <ostream>
#include <string>

#include "platform/gdi/dc.h"

namespace platform::gdi::testing {

constexpr ColorRef kWhite = 0xFFFFFF;
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kRed = 0x0000FF;
constexpr ColorRef kGreen = 0x00FF00;
constexpr ColorRef kBlue = 0xFF0000;
constexpr ColorRef kGrey = 0x808080;

struct Canvas {
  explicit Canvas(int width, int height, ColorRef background = kWhite, bool mono = false)
      : bitmap(mono ? CreateBitmap(width, height, 1, 1) : CreateCompatibleBitmap(width, height)) {
    SelectObject(dc, bitmap);
    FillRect(dc, {0, 0, width, height}, CreateSolidBrush(background));
  }
  Surface& surface() const { return *bitmap->surface; }
  ColorRef at(int x, int y) const { return ToColorRef(surface().at(x, y) & kColorBits); }
  bool owned(int x, int y) const { return IsOwned(surface().at(x, y)); }
  // Makes every pixel unowned, as pixels read from the live screen are.
  void disown() {
    for (int y = 0; y < surface().height(); ++y)
      for (int x = 0; x < surface().width(); ++x) surface().set(x, y, surface().at(x, y) & kColorBits);
  }

  // One character a pixel, rows separated by newlines: '.' white, '#' black,
  // then the given colours; '?' for any other colour.
  std::string picture(const std::map<ColorRef, char>& extra = {}) const {
    std::string out;
    for (int y = 0; y < surface().height(); ++y) {
      for (int x = 0; x < surface().width(); ++x) {
        const ColorRef c = at(x, y);
        auto it = extra.find(c);
        out += it != extra.end() ? it->second : c == kWhite ? '.' : c == kBlack ? '#' : '?';
      }
      out += '\n';
    }
    return out;
  }
  // The box of the pixels that are not `background`.
  Rect inkBox(ColorRef background = kWhite) const {
    Rect box;
    for (int y = 0; y < surface().height(); ++y)
      for (int x = 0; x < surface().width(); ++x)
        if (at(x, y) != background) box = box.united({x, y, x + 1, y + 1});
    return box;
  }

  Bitmap bitmap;
  Dc dc;
};

// Table rows print as their names in test output.
template <class Row>
  requires requires(const Row& r) { r.name; }
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

// Rows of a picture written one string a row, for readable expectations.
inline std::string Rows(std::initializer_list<const char*> rows) {
  std::string out;
  for (const char* r : rows) (out += r) += '\n';
  return out;
}

}  // namespace platform::gdi::testing
