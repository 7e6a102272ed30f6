// Captures from the screen, device bitmaps made from pictures, painting
// them with and without stretching, and palettes.
#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "bmp_bytes.h"
#include "platform/bitmaps/bitmaps.h"
#include "platform/gdi/surface.h"

namespace platform::bitmaps {
namespace {

using test::kBlack;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::PrintTo;

// A small screen whose every pixel has its own colour, none of them ours.
struct Screen {
  // The pixels are set directly on the surface and without the kOwned flag, so a test that needs
  // an owned pixel sets it itself.
  explicit Screen(int width = 8, int height = 6) : surface(gdi::Surface::Create(gdi::Format::Color, width, height)) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) surface->set(x, y, gdi::ToPixel(ColorAt(x, y)));
  }
  // Red depends on x alone and green on y alone, so a pixel taken from the wrong place shows. Each
  // part must fit a byte: at x = 7 red is 20 + 210 = 230, but x = 8 would give 260, so a screen
  // may be at most 8 wide and 7 high.
  static ColorRef ColorAt(int x, int y) { return RGB(20 + 30 * x, 10 + 40 * y, 7 * (x + y)); }

  // Must stay declared before dc, whose initializer dereferences it; members are initialized in
  // the order of their declaration.
  std::unique_ptr<gdi::Surface> surface;
  gdi::Dc dc{*surface};
};

struct CaptureCase {
  const char* name;
  Rect area;
  Rect expected;  // the part of the screen captured; empty for no picture
};

class Capture : public ::testing::TestWithParam<CaptureCase> {};

TEST_P(Capture, CopiesThePixelsOfTheAreaOnTheScreen) {
  const CaptureCase& c = GetParam();
  Screen screen;
  const Dib dib = BitmapCaptureRect(screen.dc, c.area);
  // An expected rectangle without area means that no picture may be returned at all, rather than a
  // picture of size zero.
  if (c.expected.empty()) {
    EXPECT_FALSE(dib);
    return;
  }
  ASSERT_TRUE(dib);
  ASSERT_EQ(BitmapWidth(dib), c.expected.width());
  ASSERT_EQ(BitmapHeight(dib), c.expected.height());
  // Coordinates in the picture count from the visible part, not from the area asked for: for {-3,
  // -2, 3, 2}, picture pixel (0, 0) is screen pixel (0, 0).
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x)
      ASSERT_EQ(dib.pixel(x, y), Screen::ColorAt(c.expected.left + x, c.expected.top + y)) << x << "," << y;
}

// Rectangles are left, top, right, bottom, with right and bottom excluded. On the 8 x 6 screen {6,
// 4, 20, 9} is therefore cut to {6, 4, 8, 6}, a 2 x 2 picture, and {8, 0, 12, 3} starts just past
// the last column and gives none.
INSTANTIATE_TEST_SUITE_P(Areas, Capture, ::testing::Values(
    CaptureCase{"inside", {2, 1, 5, 4}, {2, 1, 5, 4}},
    CaptureCase{"over the left and top edges", {-3, -2, 3, 2}, {0, 0, 3, 2}},
    CaptureCase{"over the right and bottom edges", {6, 4, 20, 9}, {6, 4, 8, 6}},
    CaptureCase{"larger than the screen", {-1, -1, 9, 7}, {0, 0, 8, 6}},
    CaptureCase{"one pixel in the corner", {7, 5, 8, 6}, {7, 5, 8, 6}},
    CaptureCase{"no width", {3, 1, 3, 4}, {}},
    CaptureCase{"right before left", {5, 1, 2, 4}, {}},
    CaptureCase{"right of the screen", {8, 0, 12, 3}, {}},
    CaptureCase{"above the screen", {0, -5, 4, 0}, {}}));

// On a real desktop the screen's pixels are fetched when the observer hears
// of a read; a capture must ask before it reads, and only for what it reads.
TEST(CaptureRect, AsksForTheScreenPixelsBeforeReadingThem) {
  // The observer paints the area green when it is asked. A capture that read first and asked
  // afterwards would return the old colours of the screen, and the loop at the end would fail.
  struct Fetching : gdi::SurfaceObserver {
    void beforeRead(gdi::Surface& s, const Rect& area) override {
      reads.push_back(area);
      for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) s.set(x, y, gdi::ToPixel(kGreen));
    }
    void afterWrite(gdi::Surface&, const Rect&) override { ++writes; }
    std::vector<Rect> reads;
    int writes = 0;
  } fetching;
  // Declared after the observer, so the surface that points to it is destroyed first.
  Screen screen;
  screen.surface->setObserver(&fetching);
  const Dib dib = BitmapCaptureRect(screen.dc, {-3, -2, 3, 2});
  ASSERT_TRUE(dib);
  // Exactly one request, already cut to the screen: the area asked for began at (-3, -2), and
  // asking for pixels outside the surface would be wrong.
  EXPECT_EQ(fetching.reads, (std::vector<Rect>{{0, 0, 3, 2}}));
  EXPECT_EQ(fetching.writes, 0);
  for (int y = 0; y < dib.height(); ++y)
    for (int x = 0; x < dib.width(); ++x) EXPECT_EQ(dib.pixel(x, y), kGreen);
}

TEST(CaptureRect, KeepsTheColourOfOwnedPixelsAndOfMonochromeOnes) {
  Screen screen(2, 1);
  // The flag shares the pixel value with the colour, so the capture has to drop it for the result
  // to equal plain blue.
  screen.surface->set(0, 0, gdi::kOwned | gdi::ToPixel(kBlue));
  const Dib dib = BitmapCaptureRect(screen.dc, {0, 0, 2, 1});
  ASSERT_TRUE(dib);
  EXPECT_EQ(dib.pixel(0, 0), kBlue);

  // Pixel (0, 0) is left as created and must come out black; only the pixel set to kMonoOne
  // becomes white.
  auto mono = gdi::Surface::Create(gdi::Format::Mono, 2, 1);
  mono->set(1, 0, gdi::kMonoOne);
  gdi::Dc monoDc(*mono);
  const Dib twoTone = BitmapCaptureRect(monoDc, {0, 0, 2, 1});
  ASSERT_TRUE(twoTone);
  EXPECT_EQ(twoTone.pixel(0, 0), kBlack);
  EXPECT_EQ(twoTone.pixel(1, 0), kWhite);
}

// A window half dragged off the screen is captured as far as it shows.
TEST(CaptureWindow, TakesTheFrameCutToTheScreen) {
  Screen screen;
  // Columns 5 to 7 and rows 0 to 2 remain of the frame, hence 3 x 3, with picture pixel (0, 0) at
  // screen (5, 0).
  const Dib dib = BitmapCaptureWindow(screen.dc, {5, -2, 11, 3});
  ASSERT_TRUE(dib);
  ASSERT_EQ(dib.width(), 3);
  ASSERT_EQ(dib.height(), 3);
  EXPECT_EQ(dib.pixel(0, 0), Screen::ColorAt(5, 0));
  EXPECT_EQ(dib.pixel(2, 2), Screen::ColorAt(7, 2));
}

TEST(Free, EmptiesTheHandle) {
  Screen screen;
  Dib dib = BitmapCaptureRect(screen.dc, {0, 0, 2, 2});
  ASSERT_TRUE(dib);
  BitmapFree(dib);
  EXPECT_FALSE(dib);
  EXPECT_EQ(BitmapWidth(dib), 0);
  EXPECT_EQ(BitmapHeight(dib), 0);
}

// A 2 x 2 picture:
//   R G
//   B K
Dib Quad() {
  // Four different colours, so a flipped, mirrored or transposed result cannot pass for the right
  // one.
  Dib dib = Dib::Create(2, 2);
  dib.setPixel(0, 0, kRed);
  dib.setPixel(1, 0, kGreen);
  dib.setPixel(0, 1, kBlue);
  dib.setPixel(1, 1, kBlack);
  return dib;
}

TEST(ToDevice, GivesAScreenBitmapOfThePictureWithOwnedPixels) {
  const Dib dib = Quad();
  const gdi::Bitmap device = BitmapToDevice(dib, BitmapPalette(dib));
  ASSERT_TRUE(device);
  ASSERT_FALSE(device->surface->mono());
  ASSERT_EQ(gdi::GetBitmapSize(device), (Size{2, 2}));
  const gdi::Surface& s = *device->surface;
  // Each pixel carries the flag, black included: an owned black differs from a bare zero pixel.
  EXPECT_EQ(s.at(0, 0), gdi::kOwned | gdi::ToPixel(kRed));
  EXPECT_EQ(s.at(1, 0), gdi::kOwned | gdi::ToPixel(kGreen));
  EXPECT_EQ(s.at(0, 1), gdi::kOwned | gdi::ToPixel(kBlue));
  EXPECT_EQ(s.at(1, 1), gdi::kOwned | gdi::ToPixel(kBlack));
  EXPECT_FALSE(BitmapToDevice(Dib(), Palette()));
}

// What a screen shows, one letter a pixel; a pixel that is not ours is
// shown in lower case ('.' stays '.', the screen being white).
std::vector<std::string> Shown(const gdi::Surface& s) {
  std::vector<std::string> rows;
  for (int y = 0; y < s.height(); ++y) {
    std::string row;
    for (int x = 0; x < s.width(); ++x) {
      // The flag bits are masked off before the lookup, as the letters are keyed by plain colours.
      // A colour without a letter shows as '?'.
      const char c = test::Letter(gdi::ToColorRef(s.at(x, y) & gdi::kColorBits));
      // Lower case is also how the dark colours 'r', 'g' and 'd' of the letter table are shown, so
      // a picture used with this function should keep to the bright ones. Owned and unowned white
      // both show as '.'.
      row += gdi::IsOwned(s.at(x, y)) ? c : static_cast<char>(std::tolower(c));
    }
    rows.push_back(row);
  }
  return rows;
}

struct PaintCase {
  const char* name;
  Rect dest;
  Rect src;
  std::vector<std::string> shown;  // the 6 x 4 screen afterwards
};

class Paint : public ::testing::TestWithParam<PaintCase> {};

TEST_P(Paint, PutsTheSourceRectangleIntoTheDestination) {
  const PaintCase& c = GetParam();
  auto screen = gdi::Surface::Create(gdi::Format::Color, 6, 4);
  screen->fill(gdi::ToPixel(kWhite));  // white, and none of it ours
  gdi::Dc dc(*screen);
  const Dib dib = Quad();
  const Palette palette = BitmapPalette(dib);
  const gdi::Bitmap device = BitmapToDevice(dib, palette);
  ASSERT_TRUE(BitmapPaint(dc, c.dest, device, c.src, palette));
  EXPECT_EQ(Shown(*screen), c.shown);
}

// Stretching repeats pixels and shrinking picks one without blending: doubled, columns 1 and 2
// both take source column 0, and shrunk to a single pixel only the top left R stays. Where the
// source reaches past the 2 x 2 picture, the screen keeps its white. For {5, 3, 7, 5} just one of
// four pixels lies on the 6 x 4 screen.
INSTANTIATE_TEST_SUITE_P(Rectangles, Paint, ::testing::Values(
    PaintCase{"same size", {1, 1, 3, 3}, {0, 0, 2, 2}, {"......", ".RG...", ".BK...", "......"}},
    PaintCase{"part of the picture", {4, 0, 5, 2}, {1, 0, 2, 2}, {"....G.", "....K.", "......", "......"}},
    PaintCase{"stretched by two", {1, 0, 5, 4}, {0, 0, 2, 2}, {".RRGG.", ".RRGG.", ".BBKK.", ".BBKK."}},
    PaintCase{"stretched by two across only", {0, 1, 4, 3}, {0, 0, 2, 2}, {"......", "RRGG..", "BBKK..", "......"}},
    PaintCase{"shrunk to one pixel", {5, 3, 6, 4}, {0, 0, 2, 2}, {"......", "......", "......", ".....R"}},
    PaintCase{"source reaching past the picture", {0, 0, 3, 3}, {0, 0, 3, 3}, {"RG....", "BK....", "......", "......"}},
    PaintCase{"destination past the screen", {5, 3, 7, 5}, {0, 0, 2, 2}, {"......", "......", "......", ".....R"}}));

TEST(PaintBitmap, PaintsABitmapThatIsSelectedIntoAContext) {
  auto screen = gdi::Surface::Create(gdi::Format::Color, 2, 2);
  gdi::Dc dc(*screen);
  const gdi::Bitmap device = BitmapToDevice(Quad(), Palette());
  gdi::Dc memory;
  // In Windows a bitmap can be selected into only one memory context at a time, so painting must
  // manage while this context still holds the bitmap.
  ASSERT_TRUE(gdi::SelectObject(memory, device));
  ASSERT_TRUE(BitmapPaint(dc, {0, 0, 2, 2}, device, {0, 0, 2, 2}, Palette()));
  EXPECT_EQ(Shown(*screen), (std::vector<std::string>{"RG", "BK"}));
}

TEST(PaintBitmap, RefusesAnEmptyBitmap) {
  auto screen = gdi::Surface::Create(gdi::Format::Color, 2, 2);
  screen->fill(gdi::ToPixel(kWhite));
  gdi::Dc dc(*screen);
  EXPECT_FALSE(BitmapPaint(dc, {0, 0, 2, 2}, gdi::Bitmap(), {0, 0, 2, 2}, BitmapSystemPalette()));
  // The refusal must come before any drawing: the white filled in above is untouched.
  EXPECT_EQ(Shown(*screen), (std::vector<std::string>{"..", ".."}));
}

// Palettes are the identity: a picture made and painted with one looks as
// without one, and selecting and realising them changes nothing.
TEST(Palettes, ChangeNothing) {
  const Dib dib = Quad();
  EXPECT_TRUE(BitmapPalette(dib));
  EXPECT_FALSE(BitmapPalette(Dib()));
  const Palette system = BitmapSystemPalette();
  ASSERT_TRUE(system);

  auto screen = gdi::Surface::Create(gdi::Format::Color, 2, 2);
  gdi::Dc dc(*screen);
  // Even the first selection returns a palette that is not empty, so callers can hand it back
  // later, as is done below.
  const Palette previous = SelectPalette(dc, system, false);
  EXPECT_TRUE(previous);
  // The result counts the entries that were remapped, and an identity palette has none.
  EXPECT_EQ(RealizePalette(dc), 0u);
  ASSERT_TRUE(BitmapPaint(dc, {0, 0, 2, 2}, BitmapToDevice(dib, system), {0, 0, 2, 2}, system));
  EXPECT_TRUE(SelectPalette(dc, previous, true));
  // An empty palette is refused, and the result is empty as well.
  EXPECT_FALSE(SelectPalette(dc, Palette(), false));
  EXPECT_EQ(Shown(*screen), (std::vector<std::string>{"RG", "BK"}));
}

}  // namespace
}  // namespace platform::bitmaps
