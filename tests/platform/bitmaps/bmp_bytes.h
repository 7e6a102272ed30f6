// Helpers of the bitmap library's tests: Windows bitmap files built byte by
// byte, a private directory for the files, and pictures shown as letters.
#pragma once

#include "support/temp_dir.h"

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/bitmaps/dib.h"
#include "platform/types.h"

namespace platform::bitmaps::test {

inline void Put16(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, std::uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
inline std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out += static_cast<char>(v);
  return out;
}

// What goes into a bitmap file. The sizes and offsets the file headers
// carry are computed from the parts unless a field overrides them.
struct BmpParts {
  int width = 0;
  int height = 0;  // negative for rows stored top-down
  int bits = 24;
  std::uint32_t compression = 0;  // 0 none, 1 RLE8, 2 RLE4, 3 bit fields
  std::uint32_t infoSize = 40;    // 12 for the oldest header, with 16-bit sizes and 3-byte colours
  std::vector<ColorRef> colours = {};  // the colour table
  std::string masks = {};             // bit-field masks, after a 40-byte header
  std::string gap = {};               // bytes between the tables and the pixels
  std::string pixels = {};            // the pixel data as stored
  int planes = 1;
  std::optional<std::uint32_t> coloursUsed = {};      // defaults to colours.size()
  std::optional<std::uint32_t> compressedBytes = {};  // defaults to pixels.size()
  char magic1 = 'M';
};

inline std::string BuildBmp(const BmpParts& p) {
  const bool core = p.infoSize == 12;
  std::string info;
  Put32(info, p.infoSize);
  if (core) {
    Put16(info, static_cast<std::uint32_t>(p.width));
    Put16(info, static_cast<std::uint32_t>(p.height));
    Put16(info, static_cast<std::uint32_t>(p.planes));
    Put16(info, static_cast<std::uint32_t>(p.bits));
  } else {
    Put32(info, static_cast<std::uint32_t>(p.width));
    Put32(info, static_cast<std::uint32_t>(p.height));
    Put16(info, static_cast<std::uint32_t>(p.planes));
    Put16(info, static_cast<std::uint32_t>(p.bits));
    Put32(info, p.compression);
    Put32(info, p.compressedBytes.value_or(static_cast<std::uint32_t>(p.pixels.size())));
    Put32(info, 2835);
    Put32(info, 2835);
    Put32(info, p.coloursUsed.value_or(static_cast<std::uint32_t>(p.colours.size())));
    Put32(info, 0);
    while (info.size() < p.infoSize) info += '\0';  // the later headers' fields, all zero
  }
  std::string tables = p.masks;
  for (ColorRef c : p.colours) {
    tables += static_cast<char>(GetBValue(c));
    tables += static_cast<char>(GetGValue(c));
    tables += static_cast<char>(GetRValue(c));
    if (!core) tables += '\0';
  }
  const std::size_t offset = 14 + info.size() + tables.size() + p.gap.size();
  std::string file = "B";
  file += p.magic1;
  Put32(file, static_cast<std::uint32_t>(offset + p.pixels.size()));
  Put32(file, 0);
  Put32(file, static_cast<std::uint32_t>(offset));
  return file + info + tables + p.gap + p.pixels;
}

using orvanta::testing::TempDir;

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

constexpr ColorRef kBlack = RGB(0, 0, 0);
constexpr ColorRef kRed = RGB(255, 0, 0);
constexpr ColorRef kGreen = RGB(0, 255, 0);
constexpr ColorRef kBlue = RGB(0, 0, 255);
constexpr ColorRef kWhite = RGB(255, 255, 255);

// The letters pictures are drawn with: one per colour.
inline const std::map<ColorRef, char>& Letters() {
  static const std::map<ColorRef, char> letters = {
      {kBlack, 'K'}, {kRed, 'R'}, {kGreen, 'G'}, {kBlue, 'B'}, {kWhite, '.'},
      {RGB(10, 20, 30), 'a'}, {RGB(200, 100, 50), 'b'},  // the two colours of the 1-bit pictures
      // Dark red, green and blue, exact in 16 bits whichever way five or six bits are widened to eight.
      {RGB(24, 0, 0), 'r'}, {RGB(0, 16, 0), 'g'}, {RGB(0, 0, 8), 'd'},
  };
  return letters;
}

inline char Letter(ColorRef c) {
  auto it = Letters().find(c);
  return it == Letters().end() ? '?' : it->second;
}

// The picture as rows of letters, top to bottom.
inline std::vector<std::string> Rows(const Dib& dib) {
  std::vector<std::string> rows;
  for (int y = 0; y < dib.height(); ++y) {
    std::string row;
    for (int x = 0; x < dib.width(); ++x) row += Letter(dib.pixel(x, y));
    rows.push_back(row);
  }
  return rows;
}

// Rows of a table show as their names when a test fails.
template <typename Row>
  requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) {
  *os << row.name;
}

}  // namespace platform::bitmaps::test
