// Reading bitmap files: every depth and compression, both row orders, and
// files that must not load.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bmp_bytes.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/bitmaps/bmp_file.h"
#include "platform/gdi/surface.h"

namespace platform::bitmaps {
namespace {

using test::BmpParts;
using test::BuildBmp;
using test::Bytes;
using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::PrintTo;
using test::Rows;
using test::TempDir;

// The colour table of the indexed pictures: K, R, G, B are indices 0 to 3.
const std::vector<ColorRef> kFour = {kBlack, kRed, kGreen, kBlue};
// The 1-bit pictures use two colours that are neither black nor white, so
// that the colour table is seen to be applied: a is 0, b is 1.
const std::vector<ColorRef> kTwo = {RGB(10, 20, 30), RGB(200, 100, 50)};

std::string Px24(ColorRef c) { return Bytes({GetBValue(c), GetGValue(c), GetRValue(c)}); }

// Most pictures are 3 x 2, an odd width so that rows need padding:
//   R G B
//   B K R
const std::vector<std::string> kPicture = {"RGB", "BKR"};

struct Readable {
  const char* name;
  BmpParts parts;
  std::vector<std::string> rows;  // top to bottom
};

std::vector<Readable> ReadableFiles() {
  const std::string top24 = Px24(kRed) + Px24(kGreen) + Px24(kBlue) + Bytes({0, 0, 0});
  const std::string bottom24 = Px24(kBlue) + Px24(kBlack) + Px24(kRed) + Bytes({0, 0, 0});
  auto px32 = [](ColorRef c) { return Px24(c) + Bytes({0}); };
  // 16-bit words of the dark colours r, g, d (see Letters()).
  const std::string masks565 = [] {
    std::string m;
    test::Put32(m, 0xF800);
    test::Put32(m, 0x07E0);
    test::Put32(m, 0x001F);
    return m;
  }();
  return {
      {"1 bit", {.width = 3, .height = 2, .bits = 1, .colours = kTwo,
                 .pixels = Bytes({0x20, 0, 0, 0, 0xA0, 0, 0, 0})},
       {"bab", "aab"}},
      {"1 bit, top-down", {.width = 3, .height = -2, .bits = 1, .colours = kTwo,
                           .pixels = Bytes({0xA0, 0, 0, 0, 0x20, 0, 0, 0})},
       {"bab", "aab"}},
      {"4 bits", {.width = 3, .height = 2, .bits = 4, .colours = kFour,
                  .pixels = Bytes({0x30, 0x10, 0, 0, 0x12, 0x30, 0, 0})},
       kPicture},
      {"8 bits", {.width = 3, .height = 2, .bits = 8, .colours = kFour,
                  .pixels = Bytes({3, 0, 1, 0, 1, 2, 3, 0})},
       kPicture},
      {"8 bits, top-down", {.width = 3, .height = -2, .bits = 8, .colours = kFour,
                            .pixels = Bytes({1, 2, 3, 0, 3, 0, 1, 0})},
       kPicture},
      // The oldest header: 16-bit sizes, colours of three bytes, a full table.
      {"1 bit, oldest header", {.width = 3, .height = 2, .bits = 1, .infoSize = 12, .colours = kTwo,
                                .pixels = Bytes({0x20, 0, 0, 0, 0xA0, 0, 0, 0})},
       {"bab", "aab"}},
      {"8 bits, pixels after a gap", {.width = 3, .height = 2, .bits = 8, .colours = kFour,
                                      .gap = Bytes({1, 1, 1, 1, 1, 1, 1, 1}),
                                      .pixels = Bytes({3, 0, 1, 0, 1, 2, 3, 0})},
       kPicture},
      // Bottom row: a run of four 1s. Top row: three pixels given one by
      // one (padded to an even count), a run of one 2, end of picture.
      {"RLE8", {.width = 4, .height = 2, .bits = 8, .compression = 1, .colours = kFour,
                .pixels = Bytes({4, 1, 0, 0, 0, 3, 2, 3, 0, 0, 1, 2, 0, 1})},
       {"GBKG", "RRRR"}},
      // Bottom row: a run of four alternating 1 and 2. Top row: four pixels
      // given one by one, two to a byte; end of picture.
      {"RLE4", {.width = 4, .height = 2, .bits = 4, .compression = 2, .colours = kFour,
                .pixels = Bytes({4, 0x12, 0, 0, 0, 4, 0x30, 0x21, 0, 1})},
       {"BKGR", "RGRG"}},
      {"16 bits, 5-5-5", {.width = 3, .height = 2, .bits = 16,
                          .pixels = Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x0C, 0, 0,
                                           0x00, 0x0C, 0x40, 0x00, 0x01, 0x00, 0, 0})},
       {"rgd", "dKr"}},
      {"16 bits, 5-6-5 bit fields", {.width = 3, .height = 2, .bits = 16, .compression = 3, .masks = masks565,
                                     .pixels = Bytes({0x01, 0x00, 0x00, 0x00, 0x00, 0x18, 0, 0,
                                                      0x00, 0x18, 0x80, 0x00, 0x01, 0x00, 0, 0})},
       {"rgd", "dKr"}},
      {"24 bits", {.width = 3, .height = 2, .pixels = bottom24 + top24}, kPicture},
      {"24 bits, top-down", {.width = 3, .height = -2, .pixels = top24 + bottom24}, kPicture},
      {"32 bits", {.width = 3, .height = 2, .bits = 32,
                   .pixels = px32(kBlue) + px32(kBlack) + px32(kRed) + px32(kRed) + px32(kGreen) + px32(kBlue)},
       kPicture},
      {"32 bits, version 5 header", {.width = 3, .height = 2, .bits = 32, .infoSize = 124,
                                     .pixels = px32(kBlue) + px32(kBlack) + px32(kRed) + px32(kRed) +
                                               px32(kGreen) + px32(kBlue)},
       kPicture},
  };
}

class ReadsFile : public ::testing::TestWithParam<Readable> {};

TEST_P(ReadsFile, WithTheRightPixels) {
  const Readable& file = GetParam();
  TempDir dir;
  const Dib dib = BitmapLoadFile(dir.write("slide.bmp", BuildBmp(file.parts)));
  ASSERT_TRUE(dib);
  EXPECT_EQ(Rows(dib), file.rows);
}

// The device bitmap of a file, read straight for the program's own 24-bit
// files and through the picture for every other kind, is the same bitmap
// pixel for pixel, every pixel owned.
TEST_P(ReadsFile, IntoTheSameDeviceBitmapAsThroughThePicture) {
  const Readable& file = GetParam();
  TempDir dir;
  const std::string path = dir.write("slide.bmp", BuildBmp(file.parts));
  const gdi::Bitmap straight = BitmapLoadDevice(path);
  const gdi::Bitmap through = BitmapToDevice(BitmapLoadFile(path), {});
  ASSERT_TRUE(straight && through);
  const gdi::Surface &a = *straight->surface, &b = *through->surface;
  ASSERT_EQ(a.width(), b.width());
  ASSERT_EQ(a.height(), b.height());
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) EXPECT_EQ(a.at(x, y), b.at(x, y)) << x << ", " << y;
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReadsFile, ::testing::ValuesIn(ReadableFiles()));

// A good 24-bit file, 3 x 2, to cut and spoil.
std::string Good24() {
  return BuildBmp({.width = 3, .height = 2, .pixels = std::string(24, '\x40')});
}
std::string Good8() {
  return BuildBmp({.width = 3, .height = 2, .bits = 8, .colours = kFour, .pixels = Bytes({3, 0, 1, 0, 1, 2, 3, 0})});
}
std::string GoodRle8() {
  return BuildBmp({.width = 4, .height = 2, .bits = 8, .compression = 1, .colours = kFour,
                   .pixels = Bytes({4, 1, 0, 0, 0, 3, 2, 3, 0, 0, 1, 2, 0, 1})});
}
std::string Cut(std::string bytes, std::size_t n) { return bytes.substr(0, bytes.size() - n); }

struct Unreadable {
  const char* name;
  std::string bytes;
};

std::vector<Unreadable> UnreadableFiles() {
  auto spoiled = [](BmpParts p) { return BuildBmp(p); };
  const BmpParts good8{.width = 3, .height = 2, .bits = 8, .colours = kFour, .pixels = Bytes({3, 0, 1, 0, 1, 2, 3, 0})};
  auto with = [&](auto change) {
    BmpParts p = good8;
    change(p);
    return BuildBmp(p);
  };
  return {
      {"empty file", ""},
      {"text", "This is a list of slides, not a picture.\n"},
      {"PNG", Bytes({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}) + std::string(60, '\0')},
      {"wrong magic", spoiled({.width = 3, .height = 2, .pixels = std::string(24, '\x40'), .magic1 = 'A'})},
      // Truncated files.
      {"file header only", Good24().substr(0, 14)},
      {"info header cut", Good24().substr(0, 30)},
      {"no pixels", Good24().substr(0, 54)},
      {"last row missing", Cut(Good24(), 12)},
      {"last byte missing", Cut(Good24(), 1)},
      {"colour table cut", Good8().substr(0, 14 + 40 + 6)},
      {"8 bits, last row missing", Cut(Good8(), 4)},
      {"RLE8 shorter than it says", Cut(GoodRle8(), 4)},
      {"RLE8 cut in a run of single pixels",
       spoiled({.width = 4, .height = 2, .bits = 8, .compression = 1, .colours = kFour,
                .pixels = Bytes({4, 1, 0, 0, 0, 3, 2})})},
      // Corrupt headers.
      {"7 bits a pixel", with([](BmpParts& p) { p.bits = 7; })},
      {"two planes", with([](BmpParts& p) { p.planes = 2; })},
      {"no width", with([](BmpParts& p) { p.width = 0; })},
      {"negative width", with([](BmpParts& p) { p.width = -3; })},
      {"no height", with([](BmpParts& p) { p.height = 0; })},
      {"unknown compression", with([](BmpParts& p) { p.compression = 9; })},
      {"RLE4 on 8 bits", with([](BmpParts& p) { p.compression = 2; })},
      {"RLE8 on 24 bits", spoiled({.width = 3, .height = 2, .compression = 1, .pixels = std::string(24, '\x40')})},
      {"unknown info header size", with([](BmpParts& p) { p.infoSize = 20; })},
      {"300 colours", with([](BmpParts& p) { p.coloursUsed = 300; })},
  };
}

class RefusesFile : public ::testing::TestWithParam<Unreadable> {};

TEST_P(RefusesFile, WithAnEmptyPicture) {
  TempDir dir;
  const std::string path = dir.write("slide.bmp", GetParam().bytes);
  EXPECT_FALSE(BitmapLoadFile(path));
  EXPECT_FALSE(DecodeBitmapFile(GetParam().bytes));
  EXPECT_FALSE(BitmapLoadDevice(path));
}

INSTANTIATE_TEST_SUITE_P(Bad, RefusesFile, ::testing::ValuesIn(UnreadableFiles()));

TEST(LoadFile, GivesAnEmptyPictureForWhatIsNoFile) {
  TempDir dir;
  EXPECT_FALSE(BitmapLoadFile(dir / "missing.bmp"));
  EXPECT_FALSE(BitmapLoadFile(dir.path()));
  EXPECT_FALSE(BitmapLoadFile(""));
  EXPECT_FALSE(BitmapLoadDevice(dir / "missing.bmp"));
  EXPECT_FALSE(BitmapLoadDevice(dir.path()));
}

// The cut-off versions above are refused for being cut, not for their
// headers: whole, the same files load.
TEST(LoadFile, ReadsTheWholeFilesThatAreCutAbove) {
  EXPECT_TRUE(DecodeBitmapFile(Good24()));
  EXPECT_TRUE(DecodeBitmapFile(Good8()));
  EXPECT_TRUE(DecodeBitmapFile(GoodRle8()));
}

// 8-bit pictures one pixel high or wide, with all their pixels.
std::string Line8(int width, int height) {
  const std::size_t stride = (static_cast<std::size_t>(width) + 3) / 4 * 4;
  return BuildBmp({.width = width, .height = height, .bits = 8, .colours = kFour,
                   .pixels = std::string(stride * static_cast<std::size_t>(height), '\x02')});
}

TEST(LoadFile, TakesPicturesUpToTheLongestSide) {
  const Dib wide = DecodeBitmapFile(Line8(kMaxSide, 1));
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide.width(), kMaxSide);
  EXPECT_EQ(wide.pixel(kMaxSide - 1, 0), kGreen);
  const Dib tall = DecodeBitmapFile(Line8(1, kMaxSide));
  ASSERT_TRUE(tall);
  EXPECT_EQ(tall.height(), kMaxSide);
}

TEST(LoadFile, RefusesPicturesBeyondTheLimits) {
  EXPECT_FALSE(DecodeBitmapFile(Line8(kMaxSide + 1, 1)));
  EXPECT_FALSE(DecodeBitmapFile(Line8(1, kMaxSide + 1)));
  // Within both sides but more pixels than allowed; a few bytes of RLE8
  // describe it completely.
  EXPECT_FALSE(DecodeBitmapFile(BuildBmp({.width = 8192, .height = 4097, .bits = 8, .compression = 1,
                                          .colours = kFour, .pixels = Bytes({0, 1})})));
  EXPECT_FALSE(DecodeBitmapFile(BuildBmp({.width = 100000, .height = 100000, .pixels = std::string(16, '\0')})));
}

}  // namespace
}  // namespace platform::bitmaps
