// Writing bitmap files, and a slide's whole way from the screen to a file
// and back onto the screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "bmp_bytes.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/gdi/surface.h"

namespace platform::bitmaps {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::TempDir;

std::uint32_t U16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | (static_cast<unsigned char>(b[at + 1]) << 8);
}
std::uint32_t U32(const std::string& b, std::size_t at) { return U16(b, at) | (U16(b, at + 2) << 16); }

// 3 x 2, an odd width so that rows are padded:
//   R G B
//   K R G
Dib Picture() {
  Dib dib = Dib::Create(3, 2);
  const ColorRef colours[2][3] = {{kRed, kGreen, kBlue}, {kBlack, kRed, kGreen}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) dib.setPixel(x, y, colours[y][x]);
  return dib;
}

// The file is read here by hand, not by the library's own reader, so that
// a fault made alike in writing and reading (colours swapped, rows upside
// down) still shows.
TEST(SaveFile, WritesAnUncompressed24BitWindowsBitmap) {
  TempDir dir;
  const Dib dib = Picture();
  ASSERT_TRUE(BitmapSaveFile(dib, dir / "slide.bmp"));
  const std::string b = test::ReadAll(dir / "slide.bmp");
  ASSERT_GE(b.size(), 54u);
  EXPECT_EQ(b.substr(0, 2), "BM");
  EXPECT_EQ(U32(b, 2), b.size());
  const std::uint32_t infoSize = U32(b, 14);
  EXPECT_EQ(infoSize, 40u);  // the header every reader knows
  EXPECT_EQ(U32(b, 18), 3u);
  const auto height = static_cast<std::int32_t>(U32(b, 22));
  ASSERT_EQ(height < 0 ? -height : height, 2);
  EXPECT_EQ(U16(b, 26), 1u);   // planes
  EXPECT_EQ(U16(b, 28), 24u);  // bits a pixel
  EXPECT_EQ(U32(b, 30), 0u);   // no compression
  const std::uint32_t pixels = U32(b, 10);
  const std::size_t stride = 12;
  ASSERT_EQ(b.size(), pixels + 2 * stride);
  for (int y = 0; y < 2; ++y) {
    const std::size_t row = pixels + stride * static_cast<std::size_t>(height < 0 ? y : 1 - y);
    for (int x = 0; x < 3; ++x) {
      const std::size_t at = row + 3 * static_cast<std::size_t>(x);
      const ColorRef c = RGB(static_cast<unsigned char>(b[at + 2]), static_cast<unsigned char>(b[at + 1]),
                             static_cast<unsigned char>(b[at]));
      EXPECT_EQ(c, dib.pixel(x, y)) << x << "," << y;
    }
  }
}

TEST(SaveFile, ReplacesAnOldFileWholeAndLeavesNothingElse) {
  TempDir dir;
  const std::string path = dir.write("slide.bmp", std::string(5000, 'x'));
  ASSERT_TRUE(BitmapSaveFile(Picture(), path));
  const Dib back = BitmapLoadFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(test::Rows(back), test::Rows(Picture()));
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++names;
  EXPECT_EQ(names, 1u);
}

// A new slide's save makes a new file or nothing: whatever holds the name
// already (a file that appeared since the question, a pipe, a link) stays.
TEST(SaveFile, ANewFileOnlyNeverReplacesWhatIsThere) {
  TempDir dir;
  const std::string file = dir.write("file.bmp", "old");
  ASSERT_EQ(::mkfifo((dir / "pipe.bmp").c_str(), 0600), 0);
  std::filesystem::create_symlink(file, dir / "link.bmp");
  for (const char* name : {"file.bmp", "pipe.bmp", "link.bmp"}) EXPECT_FALSE(BitmapSaveFile(Picture(), dir / name, false)) << name;
  EXPECT_EQ(test::ReadAll(file), "old");
  EXPECT_TRUE(std::filesystem::is_fifo(dir / "pipe.bmp"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.bmp"));
  ASSERT_TRUE(BitmapSaveFile(Picture(), dir / "new.bmp", false));
  EXPECT_EQ(test::Rows(BitmapLoadFile(dir / "new.bmp")), test::Rows(Picture()));
  std::size_t names = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++names;
  EXPECT_EQ(names, 4u) << "no temporary file is left";
}

TEST(SaveFile, FailsWithoutWritingForAnEmptyPictureOrAMissingDirectory) {
  TempDir dir;
  EXPECT_FALSE(BitmapSaveFile(Dib(), dir / "slide.bmp"));
  EXPECT_FALSE(std::filesystem::exists(dir / "slide.bmp"));
  EXPECT_FALSE(BitmapSaveFile(Picture(), dir / "Slides/slide.bmp"));
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Capture, save, free; load, palette, device bitmap, paint: the slide shows
// the very pixels that were captured, now drawn by us.
TEST(RoundTrip, ShowsTheCapturedPixelsAgain) {
  constexpr int W = 9, H = 7;
  auto screen = gdi::Surface::Create(gdi::Format::Color, W, H);
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) screen->set(x, y, gdi::ToPixel(RGB(28 * x, 255 - 36 * y, 3 * x * y + 1)));
  gdi::Dc screenDc(*screen);
  const Rect area{1, 2, 8, 6};
  TempDir dir;
  const std::string path = dir / "slide.bmp";
  {
    Dib captured = BitmapCaptureRect(screenDc, area);
    ASSERT_TRUE(captured);
    ASSERT_TRUE(BitmapSaveFile(captured, path));
    BitmapFree(captured);
  }

  auto shown = gdi::Surface::Create(gdi::Format::Color, W, H);
  shown->fill(gdi::ToPixel(RGB(255, 255, 255)));
  gdi::Dc shownDc(*shown);
  Dib loaded = BitmapLoadFile(path);
  ASSERT_TRUE(loaded);
  const int w = BitmapWidth(loaded), h = BitmapHeight(loaded);
  ASSERT_EQ(w, area.width());
  ASSERT_EQ(h, area.height());
  Palette palette = BitmapPalette(loaded);
  gdi::Bitmap device = BitmapToDevice(loaded, palette);
  ASSERT_TRUE(BitmapPaint(shownDc, area, device, {0, 0, w, h}, palette));
  gdi::DeleteObject(palette);
  gdi::DeleteObject(device);
  BitmapFree(loaded);

  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      const gdi::Pixel p = shown->at(x, y);
      if (area.contains({x, y})) {
        EXPECT_EQ(p, gdi::kOwned | screen->at(x, y)) << x << "," << y;
      } else {
        EXPECT_EQ(p, gdi::ToPixel(RGB(255, 255, 255))) << x << "," << y;
      }
    }
  }
}

}  // namespace
}  // namespace platform::bitmaps
