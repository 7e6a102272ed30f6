// The slide show player on the simulated desktop, through the dispatcher:
// where a slide lands on the screen and on what, one transfer per slide,
// stepping and wrapping, the slides' tools, broken and missing files,
// sounds, the automatic show on the virtual clock, the preview, ink going
// with the slide, the toolbar's membership, and the slide delay dialog.
#include "slides/player.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <fstream>
#include <string>
#include <utility>

#include "platform/bitmaps/bitmaps.h"
#include "tests/app/temp_dir.h"
#include "toolbar/program.h"

namespace orvanta::slides {
namespace {

namespace bitmaps = platform::bitmaps;
namespace user = platform::user;
using platform::ColorRef;
using platform::Point;
using platform::Rect;
using namespace ptrhooks;

// A slide's ActiveTool holds a position in the tool catalogue, not a tool number: position 1 is
// tool 2. The slides here carry 0 by default, which starts no tool.
constexpr int kPenPosition = 1;  // "Pen" (tool 2) in the catalogue
constexpr ColorRef kBlack = 0x000000;

// A colour for every pixel of a picture, so that a test sees which part of it shows.
ColorRef Marker(int x, int y) { return platform::RGB(x & 0xFF, y & 0xFF, 0x80 | (x >> 8) | ((y >> 8) << 4)); }

// The top byte is set, which the plain colours used here leave at zero, so the value can't be
// mistaken for one of them.
constexpr ColorRef kMarker = 0xFFFFFFFF;

// Describes one test slide: the picture to write and the settings stored with it. The defaults let
// a test give just a name and a size, for a green, centred slide with no tool and no sound.
struct SlideSpec {
  SlideSpec(std::string name, int w, int h, ColorRef colour = 0x00FF00, std::int16_t backColor = 2, bool fit = false,
            std::int16_t activeTool = 0, std::string sound = {})
      : name(std::move(name)), w(w), h(h), colour(colour), backColor(backColor), fit(fit), activeTool(activeTool),
        sound(std::move(sound)) {}
  std::string name;
  int w, h;
  ColorRef colour;  // every pixel; kMarker: Marker(x, y)
  std::int16_t backColor;
  bool fit;
  std::int16_t activeTool;
  std::string sound;
};

// Sets up a desktop with a page below, a player and an empty slide directory. Tests fill the show
// with add, then go through the dispatcher, or call the player directly after opening the slide
// show window themselves.
struct PlayerFixture : ::testing::Test {
  PlayerFixture() {
    desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"the page below"}});
    p.withPlayer();
    p.slides.BuildSlidePaths(dir.slashed());
    EXPECT_TRUE(p.slides.CreateSlideDirectory());
    // The screen before a show, taken once the setup is complete; tests compare with it to see
    // that a show, its ink and its timer are gone.
    start = p.picture();
  }
  // Writes the slide's file and puts the slide at the end of the show
  // (captured: at the end of the captured slides).
  void add(const SlideSpec& s, bool captured = false) {
    bitmaps::Dib dib = bitmaps::Dib::Create(s.w, s.h);
    for (int y = 0; y < s.h; ++y)
      for (int x = 0; x < s.w; ++x) dib.setPixel(x, y, s.colour == kMarker ? Marker(x, y) : s.colour);
    ASSERT_TRUE(bitmaps::BitmapSaveFile(dib, p.slides.SlidePrefix + s.name + ".bmp"));
    place(s, captured);
  }
  // A slide whose file holds the given bytes.
  void addFile(const SlideSpec& s, const std::string& bytes) {
    ASSERT_TRUE(test::WriteBytes(p.slides.SlidePrefix + s.name + ".bmp", bytes));
    place(s, false);
  }
  void place(const SlideSpec& s, bool captured) {
    // The slides of the show fill positions 0 to ShowCount - 1 and the captured ones follow up to
    // SlideCount - 1. With three show slides, a captured one goes to position 3: SlideCount
    // becomes 4 and ShowCount stays 3. The counts are raised here, after AddSlide has succeeded.
    p.slides.AddPosition = captured ? p.slides.SlideCount : p.slides.ShowCount;
    ASSERT_TRUE(p.slides.AddSlide(s.name, s.activeTool, s.backColor, s.sound, s.sound.empty() ? 0 : 1, s.fit ? 1 : 0));
    ++p.slides.SlideCount;
    if (!captured) ++p.slides.ShowCount;
  }
  void select(int tool) { p.dispatcher->SelectTool(tool); }
  // Lies inside a centred slide of 10 x 10 or more, so a slide of one colour can be told by this
  // pixel.
  ColorRef centre() const { return desk.pixel(320, 240); }
  // A slide's background number is one less than the number StandardColor takes. The default 2
  // matches the one in SlideSpec.
  ColorRef back(int backColor = 2) const { return model::StandardColor(backColor + 1); }
  void stroke(std::initializer_list<Point> points) {
    auto it = points.begin();
    user::SetCursorPos(it->x, it->y);
    p.event(kLeftPress);
    for (++it; it != points.end(); ++it) p.moveTo(it->x, it->y);
    p.event(kLeftRelease, 1);
  }

  platform::sim::Desktop desk;
  testing::Program p{desk};
  test::TempDir dir;
  std::vector<ColorRef> start;
};

// ---- placement ---------------------------------------------------------------

TEST(PlaceSlide, CentredClippedOrFitted) {
  struct Row {
    const char* name;
    int w, h;
    bool fit;
    Rect dest, src;
    bool background;
  };
  // Centring halves the space left over, rounding down: 320 x 200 leaves 320 and 280, so the
  // picture starts at (160, 140); one pixel leaves 639 and 479 and lands on (319, 239). A larger
  // picture is cut at the right and bottom, not shrunk. A background is asked for where the
  // picture leaves screen uncovered, but not for a fitted slide, even one without a picture.
  for (const Row& r : {
           Row{"smaller: centred", 320, 200, false, {160, 140, 480, 340}, {0, 0, 320, 200}, true},
           Row{"larger: its top-left", 800, 600, false, {0, 0, 640, 480}, {0, 0, 640, 480}, false},
           Row{"as wide, less high: bands", 640, 300, false, {0, 90, 640, 390}, {0, 0, 640, 300}, true},
           Row{"fitted: every pixel covered", 320, 240, true, {0, 0, 640, 480}, {0, 0, 320, 240}, false},
           Row{"screen-sized: no background", 640, 480, false, {0, 0, 640, 480}, {0, 0, 640, 480}, false},
           Row{"one pixel: background", 1, 1, false, {319, 239, 320, 240}, {0, 0, 1, 1}, true},
           Row{"no picture: background", 0, 0, false, {320, 240, 320, 240}, {0, 0, 0, 0}, true},
           Row{"no picture fitted: black", 0, 0, true, {0, 0, 640, 480}, {0, 0, 0, 0}, false},
       }) {
    const SlidePlacement got = PlaceSlide(r.w, r.h, 640, 480, r.fit);
    EXPECT_EQ(got.Destination, r.dest) << r.name;
    EXPECT_EQ(got.Source, r.src) << r.name;
    EXPECT_EQ(got.Background, r.background) << r.name;
  }
}

TEST_F(PlayerFixture, SlidesLandWhereTheyBelongOnWhatTheyBelong) {
  struct Probe {
    Point at;
    ColorRef colour;
  };
  struct Row {
    const char* name;
    SlideSpec slide;
    std::vector<Probe> probes;
  };
  const ColorRef green = 0x00FF00;
  // The probes sit on both sides of an edge: (479, 339) is the last pixel of the centred picture
  // and (480, 340) lies just beyond it. Fitting 320 x 240 doubles each pixel both ways, so (1, 1)
  // still shows source pixel (0, 0) and (639, 479) shows (319, 239).
  const std::vector<Row> rows = {
      {"320 x 200 centred over its background",
       {"small", 320, 200, green, 2},
       {{{160, 140}, green}, {{479, 339}, green}, {{159, 140}, back()}, {{480, 340}, back()}, {{0, 0}, back()}}},
      {"800 x 600 shows its top-left on black",
       {"large", 800, 600, kMarker, 2},
       {{{0, 0}, Marker(0, 0)}, {{639, 479}, Marker(639, 479)}, {{300, 200}, Marker(300, 200)}}},
      {"640 x 300 between bands of its background",
       {"wide", 640, 300, green, 5},
       {{{0, 89}, back(5)}, {{0, 90}, green}, {{639, 389}, green}, {{639, 390}, back(5)}}},
      {"320 x 240 fitted covers the last pixel",
       {"fitted", 320, 240, kMarker, 2, true},
       {{{0, 0}, Marker(0, 0)}, {{639, 479}, Marker(319, 239)}, {{1, 1}, Marker(0, 0)}}},
      {"1 x 1 at the centre over its background",
       {"dot", 1, 1, green, 9},
       {{{319, 239}, green}, {{320, 240}, back(9)}, {{318, 239}, back(9)}}},
  };
  for (const Row& r : rows) add(r.slide);
  // ShowSlide is called below without a show tool being selected, so its window has to be opened
  // by hand.
  p.layer->ShowSlideshowWindow();
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    p.player->ShowSlide(i);
    for (const Probe& probe : rows[static_cast<std::size_t>(i)].probes)
      EXPECT_EQ(desk.pixel(probe.at.x, probe.at.y), probe.colour)
          << rows[static_cast<std::size_t>(i)].name << " at " << probe.at.x << ", " << probe.at.y;
  }
  EXPECT_EQ(desk.pointer(), (Point{320, 240})) << "the pointer waits at the centre";
}

TEST_F(PlayerFixture, EachSlideIsOneTransfer) {
  add({"a", 320, 200});
  add({"b", 640, 480, kMarker});
  add({"c", 100, 100, 0x0000FF, 2, true});
  p.layer->ShowSlideshowWindow();
  for (int i = 0; i < 3; ++i) {
    // The difference counts this slide's transfers alone. Slide a needs both a background and a
    // picture, yet they must reach the screen together; two transfers would let the bare
    // background be seen in between.
    const int before = desk.popupTransfers();
    p.player->ShowSlide(i);
    EXPECT_EQ(desk.popupTransfers() - before, 1) << "slide " << i;
  }
}

// ---- stepping ----------------------------------------------------------------

struct ThreeSlides : PlayerFixture {
  ThreeSlides() {
    add({"one", 320, 200, kColours[0]});
    add({"two", 320, 200, kColours[1]});
    add({"three", 320, 200, kColours[2]});
  }
  void penOnSecond() { p.slides.Slides[1].ActiveTool = kPenPosition; }
  // Tells the slide by the colour at the centre; -1 means something else is there, such as black.
  int shown() const {
    for (int i = 0; i < 3; ++i)
      if (centre() == kColours[static_cast<std::size_t>(i)]) return i;
    return -1;
  }
  static constexpr std::array<ColorRef, 3> kColours{0x0000FF, 0x00FF00, 0xFF0000};
};

// Stepping wraps around the three slides: forward from 2 gives 0 and back from 0 gives 2. The pen
// on the second slide makes the first right press leave the tool, not step back, so the left press
// after it goes on from slide 1 to 2.
TEST_F(ThreeSlides, TheManualShowStepsAndWrapsBothWays) {
  penOnSecond();
  select(model::kManualSlideshowTool);
  ASSERT_TRUE(p.tables.SlideshowActive);
  EXPECT_EQ(shown(), 0) << "the show opens on its first slide";
  p.input(kKeyRight);
  EXPECT_EQ(shown(), 1);
  p.event(kRightPress);  // leaves the pen the second slide started: back to the show
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
  p.event(kLeftPress);
  EXPECT_EQ(shown(), 2);
  p.event(kLeftPress);
  EXPECT_EQ(shown(), 0) << "forward from the last wraps to the first";
  p.event(kRightPress);
  EXPECT_EQ(shown(), 2) << "back from the first wraps to the last";
  p.input(kKeyUp);
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool) << "going back starts no tool";
  EXPECT_EQ(shown(), 1);
  // The second argument marks the key as repeating while held.
  p.input(kKeyLeft, 1);
  EXPECT_EQ(shown(), 1) << "a repeated key does not step";
}

TEST_F(ThreeSlides, AShowReopensWhereItStoppedAndOnTheFirstAfterOk) {
  select(model::kManualSlideshowTool);
  // Two steps back from slide 0 go to 2 and then 1, a slide other than the first, so that
  // reopening there can't be mistaken for a fresh start.
  p.event(kRightPress);
  p.event(kRightPress);
  EXPECT_EQ(shown(), 1);
  select(model::kStopSlideshowTool);
  EXPECT_FALSE(p.tables.SlideshowActive);
  EXPECT_EQ(p.layer->SlideshowWindow, 0u);
  select(model::kManualSlideshowTool);
  EXPECT_EQ(shown(), 1) << "opens on the slide it stopped on";
  select(model::kStopSlideshowTool);
  // -1 stands for no current slide, from which the show opens on its first.
  p.player->CurrentSlide = -1;  // the configuration was confirmed with OK
  select(model::kManualSlideshowTool);
  EXPECT_EQ(shown(), 0);
}

TEST_F(ThreeSlides, ASlidesToolStartsGoingForwardOnly) {
  penOnSecond();
  select(model::kManualSlideshowTool);
  p.event(kLeftPress);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(p.tables.CurrentTool, 2) << "the second slide starts the Pen";
  stroke({{100, 100}, {200, 100}});
  p.event(kRightPress);  // leave the pen: back to the show
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
  // On to the third slide and back to the second, which now comes up without its pen.
  p.event(kLeftPress);
  p.event(kRightPress);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool) << "stepping back starts nothing";
}

TEST_F(PlayerFixture, OnlyThePositionsOfTheSlideToolsStartATool) {
  for (std::int16_t tool : {std::int16_t{-1}, std::int16_t{44}, std::int16_t{68}, std::int16_t{72},
                            std::int16_t{73}, std::int16_t{500}}) {
    // Each round needs a show of exactly one slide. The counts are reset along with the slides
    // because place raises them itself and takes the next position from them.
    p.slides.ClearSlides();
    p.slides.ShowCount = p.slides.SlideCount = 0;
    add({"s" + std::to_string(tool + 1), 10, 10, 0x00FF00, 2, false, tool});
    select(model::kManualSlideshowTool);
    EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool) << "ActiveTool " << tool;
    EXPECT_EQ(p.player->AutoShowTimer, 0u) << "ActiveTool " << tool;
    select(model::kStopSlideshowTool);
  }
}

TEST_F(ThreeSlides, TheAutomaticShowNeverStartsASlidesTool) {
  penOnSecond();
  select(model::kAutoSlideshowTool);
  desk.advance(5000);
  EXPECT_EQ(shown(), 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kAutoSlideshowTool);
}

// ---- decoding ahead ---------------------------------------------------------

// Rewrites a slide's file in place with other pixels of the same size and
// gives it back its time, so that its stamp stays as it was.
void RewriteKeepingTheStamp(const std::string& path, ColorRef colour, int w, int h) {
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  bitmaps::Dib dib = bitmaps::Dib::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.setPixel(x, y, colour);
  const std::string bytes = bitmaps::EncodeBitmapFile(dib);
  {
    // Opening for both reading and writing keeps the existing file and its length, where plain
    // output would truncate it. The block closes the stream, so the buffered bytes are written
    // before the times are set back; a later write would renew them.
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  const timespec times[2] = {st.st_atim, st.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

TEST_F(ThreeSlides, TheNeighboursAreDecodedAheadAndARecaptureShowsAnew) {
  select(model::kManualSlideshowTool);
  // Decoding ahead happens in a posted message, not while the slide is shown, so the queue must
  // run first. From slide 0 the neighbours are 1 and, by wrapping, 2, which makes three decoded
  // slides.
  desk.settle();  // the message posted after the slide
  EXPECT_EQ(p.player->DecodedSlides(), 3u) << "the first slide, and the second and third next to it";
  // The second slide's file changes under the same stamp: what shows is
  // the picture decoded ahead.
  RewriteKeepingTheStamp(p.slides.SlidePrefix + "two.bmp", 0xFF00FF, 320, 200);
  p.event(kLeftPress);
  EXPECT_EQ(shown(), 1) << "decoded before the step";
  // A recapture writes a new file: it shows anew.
  bitmaps::Dib dib = bitmaps::Dib::Create(320, 200);
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 320; ++x) dib.setPixel(x, y, 0x00FFFF);
  // Saved without restoring the times, so the picture held for slide 0 no longer matches its file
  // and must be decoded again.
  ASSERT_TRUE(bitmaps::BitmapSaveFile(dib, p.slides.SlidePrefix + "one.bmp"));
  p.event(kRightPress);
  EXPECT_EQ(centre(), 0x00FFFFu) << "the new picture";
  EXPECT_LE(p.player->DecodedSlides(), 3u);
  select(model::kStopSlideshowTool);
  EXPECT_EQ(p.player->DecodedSlides(), 0u) << "dropped with the show";
}

// ---- broken, missing and empty ---------------------------------------------------

TEST_F(PlayerFixture, AnEmptyShowIsBlack) {
  select(model::kManualSlideshowTool);
  EXPECT_EQ(centre(), kBlack);
  EXPECT_EQ(desk.pixel(0, 0), kBlack);
  // Steps both ways with no slides at all: wrapping must cope with a count of zero.
  p.event(kLeftPress);
  p.event(kRightPress);
  EXPECT_EQ(desk.pixel(639, 479), kBlack);
}

TEST_F(PlayerFixture, AMissingFileKeepsThePictureAndBrokenFilesShowTheBackground) {
  add({"good", 320, 200, 0x00FF00});
  add({"gone", 320, 200, 0x0000FF});
  ASSERT_EQ(std::remove((p.slides.SlidePrefix + "gone.bmp").c_str()), 0);
  const std::string good = test::ReadBytes(p.slides.SlidePrefix + "good.bmp").value();
  std::string forged = good;
  // Offset 18 of a BMP file holds the width, low byte first. 320 is stored as 40 01 00 00; with
  // the first three bytes set to FF it reads 16,777,215, while the pixel data is still that of a
  // 320-pixel picture.
  forged[18] = '\xFF';  // a width far beyond any picture
  forged[19] = '\xFF';
  forged[20] = '\xFF';
  // Long enough for the headers, far short of the pixels. The broken slides that aren't fitted
  // each have a background number of their own, so what shows can't be left over from the slide
  // before.
  addFile({"cut", 320, 200, 0, 4}, good.substr(0, 200));
  addFile({"forged", 320, 200, 0, 6}, forged);
  addFile({"png", 320, 200, 0, 8}, std::string("\x89PNG\r\n\x1A\n", 8) + std::string(64, '\0'));
  addFile({"cutfit", 320, 200, 0, 8, true}, good.substr(0, 100));
  select(model::kManualSlideshowTool);
  EXPECT_EQ(centre(), 0x00FF00);
  p.event(kLeftPress);
  EXPECT_EQ(centre(), 0x00FF00) << "a slide whose file is gone draws nothing";
  p.event(kLeftPress);
  EXPECT_EQ(centre(), back(4)) << "truncated";
  p.event(kLeftPress);
  EXPECT_EQ(centre(), back(6)) << "forged header";
  p.event(kLeftPress);
  EXPECT_EQ(centre(), back(8)) << "a PNG named .bmp";
  EXPECT_EQ(desk.pixel(0, 0), back(8));
  // This slide has the same background number as the one before it, but turns black: a fitted
  // slide asks for no background, as in the last row of the PlaceSlide test.
  p.event(kLeftPress);
  EXPECT_EQ(centre(), kBlack) << "fitted and truncated: black";
  EXPECT_TRUE(desk.boxes().empty());
}

TEST_F(PlayerFixture, EachSlidePlaysItsSoundAndAnUnplayableOneIsPassedOver) {
  const std::string wave = dir / "chime.wav";
  add({"a", 10, 10, 0x00FF00, 2, false, 0, wave});
  add({"b", 10, 10, 0x0000FF});
  add({"c", 10, 10, 0xFF0000, 2, false, 0, "missing.wav"});
  select(model::kManualSlideshowTool);
  p.event(kLeftPress);
  p.event(kLeftPress);
  // The desktop notes each request with its path and a flag that is false for the missing file, so
  // a sound that fails still counts: slides a and c make two.
  ASSERT_EQ(desk.sounds().size(), 2u) << "slide b has no sound";
  EXPECT_EQ(desk.sounds()[0].first, wave);
  EXPECT_EQ(desk.sounds()[1].first, dir.slashed() + "missing.wav") << "a relative sound lies in the data directory";
  EXPECT_FALSE(desk.sounds()[1].second);
  EXPECT_EQ(centre(), 0xFF0000) << "the slide shows all the same";
  EXPECT_TRUE(desk.beeps().empty());
}

// ---- the automatic show ------------------------------------------------------------

TEST_F(ThreeSlides, TheAutomaticShowKeepsTimeForEverFromTheFirstSlide) {
  select(model::kManualSlideshowTool);
  p.event(kLeftPress);
  select(model::kStopSlideshowTool);  // a manual show stood on the second slide
  select(model::kAutoSlideshowTool);
  EXPECT_EQ(shown(), 0) << "from the first slide";
  std::vector<int> seen;
  // Seven ticks go round the three slides twice and begin a third round. Each tick is split into
  // 4,999 ms and 1 ms, to catch a step that comes too early as well as one that is late or
  // missing.
  for (int tick = 0; tick < 7; ++tick) {
    desk.advance(4999);
    EXPECT_EQ(shown(), seen.empty() ? 0 : seen.back()) << "not before 5 s, tick " << tick;
    desk.advance(1);
    seen.push_back(shown());
  }
  EXPECT_EQ(seen, (std::vector<int>{1, 2, 0, 1, 2, 0, 1}));
}

TEST_F(ThreeSlides, EscapeOrARightPressEndsTheAutomaticShow) {
  for (bool escape : {true, false}) {
    select(model::kAutoSlideshowTool);
    if (escape)
      p.input(kKeyEscape);
    else
      p.event(kRightPress);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << escape;
    EXPECT_EQ(p.layer->SlideshowWindow, 0u) << escape;
    EXPECT_EQ(p.picture(), start) << escape;
    // Four delays of five seconds: a timer still running would have drawn a slide by now.
    desk.advance(20000);
    EXPECT_EQ(p.picture(), start) << "the timer went with the show";
  }
}

TEST_F(ThreeSlides, AStoredDelayOutsideItsRangeIsBroughtIntoIt) {
  struct Row {
    std::uint8_t stored;
    std::uint32_t interval;
  };
  // The stored byte counts seconds and is held to 1 to 65: 0 gives 1,000 ms and 200 gives 65,000
  // ms. Both limits are tried as well and pass unchanged.
  for (const Row r : {Row{0, 1000}, Row{200, 65000}, Row{65, 65000}, Row{1, 1000}}) {
    p.tables.Record(model::kAutoSlideshowTool).Option = r.stored;
    select(model::kAutoSlideshowTool);
    desk.advance(r.interval - 1);
    EXPECT_EQ(shown(), 0) << int{r.stored};
    desk.advance(1);
    EXPECT_EQ(shown(), 1) << int{r.stored};
    // Ends the show, so the next row starts a new one on the first slide with its own delay.
    select(model::kIdleTool);
  }
}

TEST_F(ThreeSlides, ATriggerForTheAutomaticShowDuringAManualOneIsRefused) {
  // Binds a trigger to the automatic show through the returned reference. Its event below must
  // then be answered with one beep, leaving the manual show as it is.
  p.tables.TriggerTool(model::kFirstTrigger + 1) = model::kAutoSlideshowTool;
  select(model::kManualSlideshowTool);
  p.event(model::kFirstTrigger + 1);
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
  EXPECT_EQ(desk.beeps(), (std::vector<unsigned>{0}));
  EXPECT_NE(p.layer->SlideshowWindow, 0u);
}

// ---- the preview ---------------------------------------------------------------------

TEST_F(ThreeSlides, ThePreviewShowsOneSlideOfEitherListUntilAPress) {
  add({"cap", 320, 200, 0xFFFF00}, true);
  struct Row {
    const char* name;
    // Below 10000, an index into the show; from 10000 on, the captured slides counted from zero,
    // so 10000 is the store's slide 3. Plain 3 is past the show and gives black, although the
    // store holds a slide there.
    int slide;
    ColorRef centre;
  };
  for (const Row& r : {Row{"a show slide", 2, kColours[2]}, Row{"a captured slide", 10000, 0xFFFF00},
                       Row{"past the captured ones", 10001, kBlack}, Row{"past the show", 3, kBlack},
                       Row{"negative", -1, kBlack}}) {
    // Chosen before the tool is selected, because selecting it draws the slide at once.
    p.player->SetPreviewSlide(r.slide);
    select(model::kSlidePreviewTool);
    EXPECT_EQ(centre(), r.centre) << r.name;
    p.event(kPreviewPress);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool) << r.name;
    EXPECT_EQ(p.picture(), start) << r.name;
  }
}

// ---- ink on the slides ---------------------------------------------------------------

TEST_F(ThreeSlides, InkGoesWithTheRedisplayTheNextSlideAndTheShow) {
  select(model::kManualSlideshowTool);
  const auto slide = p.picture();
  // Leaves ink on the slide and returns to the show. The stroke at y = 100 runs above the picture,
  // which starts at y = 140, so removing it takes a redrawn background, not just the picture.
  auto draw = [&] {
    select(2);
    stroke({{100, 100}, {300, 100}});
    ASSERT_NE(p.picture(), slide);
    p.event(kRightPress);
  };
  draw();
  select(74);  // Clear Screen during the show shows the slide again
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool);
  EXPECT_EQ(p.picture(), slide) << "RedisplaySlide";
  draw();
  p.event(kLeftPress);
  p.event(kRightPress);
  EXPECT_EQ(p.picture(), slide) << "the next slide and back";
  draw();
  select(model::kStopSlideshowTool);
  EXPECT_EQ(p.picture(), start) << "the show's end";
  EXPECT_TRUE(desk.ownedBox().empty());
}

// ---- the toolbar's membership -----------------------------------------------------------

TEST_F(ThreeSlides, TheShowGivesBackTheToolbarItFound) {
  auto hidden = [&](int tool) {
    return p.tables.ToolCatalogue[static_cast<std::size_t>(p.tables.CataloguePositionOf(tool))].Hidden;
  };
  // Both starting values are tried, because the show must put back what it found: showing the tool
  // afterwards in either case would pass with 0 and fail with 1.
  for (std::uint8_t manual : {std::uint8_t{1}, std::uint8_t{0}}) {
    p.tables.ToolCatalogue[static_cast<std::size_t>(p.tables.CataloguePositionOf(model::kManualSlideshowTool))]
        .Hidden = manual;
    select(model::kManualSlideshowTool);
    EXPECT_EQ(hidden(model::kManualSlideshowTool), 1);
    EXPECT_EQ(hidden(model::kStopSlideshowTool), 0) << "\"Stop Slideshow\" takes its place";
    select(model::kStopSlideshowTool);
    EXPECT_EQ(hidden(model::kManualSlideshowTool), manual);
    EXPECT_EQ(hidden(model::kStopSlideshowTool), 1);
  }
}

// ---- the slide delay dialog ---------------------------------------------------------------

TEST_F(PlayerFixture, TheDelayDialogTakesOneToSixtyFiveSeconds) {
  struct Row {
    const char* typed;
    std::uint8_t stored;
    const char* message;  // empty: accepted
  };
  // 0 and 66 lie just outside the range. 1234 fits the field's limit of eight but is refused with
  // the message for a wrong character, as is an empty field, while 999 is still read as a number
  // and fails on its range.
  const Row rows[] = {
      {"5", 5, ""},
      {"1", 1, ""},
      {"65", 65, ""},
      {"0", 7, "Slide delay must be 1 to 65 seconds."},
      {"66", 7, "Slide delay must be 1 to 65 seconds."},
      {"999", 7, "Slide delay must be 1 to 65 seconds."},
      {"12a", 7, "Invalid character in SlideTime"},
      {"", 7, "Invalid character in SlideTime"},
      {"1234", 7, "Invalid character in SlideTime"},
  };
  for (const Row& r : rows) {
    model::ToolRecord& rec = p.tables.Record(model::kAutoSlideshowTool);
    // 7 is none of the accepted values, so finding it afterwards means the refused text wasn't
    // stored.
    rec.Option = 7;
    const std::size_t boxes = desk.boxes().size();
    desk.typeIntoDialog(std::string(r.typed));
    if (*r.message) desk.typeIntoDialog(std::nullopt);  // the dialog stays open: Esc
    std::vector<bool> busy;
    // The callback must report true once and false once, even when a refusal keeps the dialog open
    // for a second answer.
    const std::uint8_t got = p.player->AskSlideDelay(model::kAutoSlideshowTool, [&](bool b) { busy.push_back(b); });
    EXPECT_EQ(got, r.stored) << r.typed;
    EXPECT_EQ(rec.Option, r.stored) << r.typed;
    EXPECT_EQ(busy, (std::vector<bool>{true, false})) << r.typed;
    if (*r.message) {
      ASSERT_EQ(desk.boxes().size(), boxes + 1) << r.typed;
      EXPECT_EQ(desk.boxes().back().text, r.message) << r.typed;
      EXPECT_EQ(desk.boxes().back().caption, "Data error") << r.typed;
      EXPECT_EQ(desk.boxes().back().owner, desk.fieldDialogs().back().field) << r.typed;
      // 0xF0 picks the icon bits out of the style; the buttons aren't compared.
      EXPECT_EQ(desk.boxes().back().style & 0xF0u, unsigned{user::MB_ICONEXCLAMATION}) << r.typed;
    } else {
      EXPECT_EQ(desk.boxes().size(), boxes) << r.typed;
    }
  }
  const auto& d = desk.fieldDialogs().back();
  EXPECT_EQ(d.caption, "Enter slide delay");
  EXPECT_EQ(d.fieldId, kSlideDelayField);
  EXPECT_EQ(d.limit, 8);
  EXPECT_EQ(d.text, "7") << "the field holds the delay";
  EXPECT_EQ(desk.pointer(), d.okCentre) << "the pointer waits on OK";
}

TEST_F(PlayerFixture, EscapeInTheDelayDialogChangesNothing) {
  p.tables.Record(model::kAutoSlideshowTool).Option = 9;
  desk.typeIntoDialog(std::nullopt);
  // Called with an empty callback, which AskSlideDelay has to accept.
  EXPECT_EQ(p.player->AskSlideDelay(model::kAutoSlideshowTool, {}), 9);
  EXPECT_EQ(p.tables.Record(model::kAutoSlideshowTool).Option, 9);
}

}  // namespace
}  // namespace orvanta::slides
