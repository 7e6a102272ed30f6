// Screen capture to slides on the simulated desktop, through the dispatcher:
// the name dialog and its checks, what the saved file holds, the captured
// area, and every failure told.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "platform/bitmaps/bmp_file.h"
#include "platform/gdi/surface.h"
#include "support/temp_dir.h"
#include "toolbar/program.h"

namespace orvanta::slides {
namespace {

namespace fs = std::filesystem;
namespace gdi = platform::gdi;
namespace user = platform::user;
namespace bitmaps = platform::bitmaps;
using platform::ColorRef;
using platform::Point;

constexpr int kCaptureScreen = 56, kCaptureWindow = 57, kCaptureArea = 59;

// Gives each pixel of the 640 x 480 screen a colour of its own, so that a saved pixel tells where
// it was taken from. Red and green hold the low eight bits of x and y; blue holds the rest, x >> 8
// in its lowest bits and y >> 8 from bit 4. Example: (639, 479) gives red 127, green 223 and blue
// 0x40 | 2 | 0x10 = 0x52.
ColorRef Marker(int x, int y) { return platform::RGB(x & 0xFF, y & 0xFF, 0x40 | (x >> 8) | ((y >> 8) << 4)); }

// The colour of pixel (x, y) of a saved slide.
ColorRef PixelOf(const bitmaps::Dib& dib, int x, int y) {
  // A pixel takes three bytes, stored blue, green, red, hence the reversed order in the call
  // below. y must count from the top for the comparisons with Marker to hold.
  const std::uint8_t* p = dib.row(y) + 3 * x;
  return platform::RGB(p[2], p[1], p[0]);
}

// Eight characters pass and nine fail. Dots and slashes are refused, which keeps a name to one
// file within the slide directory, and so are the two bytes of a UTF-8 letter.
TEST(CaptureName, CharactersAndLength) {
  for (const char* good : {"slide_1", "$ab", "Z9", "abcdefgh"}) EXPECT_TRUE(IsCaptureName(good)) << good;
  for (const char* bad : {"", "slide-1", "a b", "..", ".", "a/b", "\xC3\xA4", "abcdefghi"})
    EXPECT_FALSE(IsCaptureName(bad)) << bad;
}

// Gives each test a fresh desktop, program and temporary slide directory. A test queues its typed
// names and box answers first, then selects a tool: the dialog runs inside SelectTool, so the
// results can be read once the call returns.
struct CaptureFixture : ::testing::Test {
  CaptureFixture() {
    app = desk.addApplication({"Page", {100, 50, 400, 300}, 0xFFFFFF, -1, {"a page"}});
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) desk.framebuffer().set(x, y, gdi::ToPixel(Marker(x, y)));
    p.slides.BuildSlidePaths(dir.slashed());
    EXPECT_TRUE(p.slides.CreateSlideDirectory());
  }
  fs::path slide(const std::string& file) const { return fs::path(dir.path()) / "Slides" / file; }
  // Sorted because directory_iterator gives no fixed order and the tests compare whole lists.
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(fs::path(dir.path()) / "Slides")) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  void captureScreen() { p.dispatcher->SelectTool(kCaptureScreen); }
  // Plays a whole area capture. The pointer is placed before the press because the press event is
  // given no position; the release ends the outline and runs the capture. With move false, the
  // release follows on the same spot.
  void drag(Point from, Point to, bool move = true) {
    p.dispatcher->SelectTool(kCaptureArea);
    user::SetCursorPos(from.x, from.y);
    p.event(ptrhooks::kLeftPress);
    if (move) p.moveTo(to.x, to.y);
    p.event(ptrhooks::kLeftRelease);
  }

  // Declared before p, which is built on it; members are destroyed in reverse, so the desktop
  // outlives the program.
  platform::sim::Desktop desk;
  user::Hwnd app = 0;
  testing::Program p{desk};
  orvanta::testing::TempDir dir;
};

TEST_F(CaptureFixture, CaptureScreenAsksTheNameAndSavesTheWholeScreen) {
  desk.typeIntoDialog("slide_1");
  captureScreen();
  ASSERT_EQ(desk.fieldDialogs().size(), 1u);
  const auto& d = desk.fieldDialogs()[0];
  EXPECT_EQ(d.caption, "Enter slide name");
  EXPECT_EQ(d.fieldId, 801u);
  EXPECT_EQ(d.limit, 8);
  EXPECT_EQ(desk.pointer(), d.okCentre) << "the pointer was put on OK";
  EXPECT_EQ(files(), (std::vector<std::string>{"slide_1.bmp"}));
  const bitmaps::Dib saved = bitmaps::BitmapLoadFile(slide("slide_1.bmp"));
  ASSERT_EQ(saved.width(), 640);
  ASSERT_EQ(saved.height(), 480);
  for (Point q : {Point{0, 0}, Point{639, 479}, Point{321, 123}}) EXPECT_EQ(PixelOf(saved, q.x, q.y), Marker(q.x, q.y));
  EXPECT_EQ(p.slidesChanged, 1) << "the store is told";
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_FALSE(p.dispatcher->DialogBusy);
}

TEST_F(CaptureFixture, TheNameTest) {
  struct Row {
    const char* name;
    // One entry per attempt; nullopt stands for Esc. A refused name leaves the dialog waiting, so
    // a row that ends in a refusal needs a closing nullopt.
    std::vector<std::optional<std::string>> typed;
    std::vector<std::string> boxes;  // texts of the boxes shown
    std::vector<unsigned> beeps;
    std::vector<std::string> files;
  };
  // The ninth character is lost at the field's limit of eight, so abcdefghi is saved as abcdefgh
  // and not refused by IsCaptureName. An empty field gets a beep and no box; a wrong character
  // gets a box and no beep.
  const Row rows[] = {
      {"accepted", {"Z9"}, {}, {}, {"Z9.bmp"}},
      {"a dollar", {"$ab"}, {}, {}, {"$ab.bmp"}},
      {"a ninth character is not taken", {"abcdefghi"}, {}, {}, {"abcdefgh.bmp"}},
      {"a hyphen, then a good name", {"slide-1", "ok1"}, {"Invalid character in Filename"}, {}, {"ok1.bmp"}},
      {"a blank", {"a b", std::nullopt}, {"Invalid character in Filename"}, {}, {}},
      {"dots", {"..", std::nullopt}, {"Invalid character in Filename"}, {}, {}},
      {"a letter beyond ASCII", {"\xC3\xA4", std::nullopt}, {"Invalid character in Filename"}, {}, {}},
      {"nothing typed beeps", {"", std::nullopt}, {}, {0}, {}},
      {"Esc writes nothing", {std::nullopt}, {}, {}, {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (const auto& f : files()) fs::remove(slide(f));
    // The desktop keeps its boxes and beeps from row to row, so each row looks past the counts
    // noted here.
    const std::size_t boxesBefore = desk.boxes().size(), beepsBefore = desk.beeps().size();
    for (const auto& t : r.typed) desk.typeIntoDialog(t);
    captureScreen();
    std::vector<std::string> boxes;
    for (std::size_t i = boxesBefore; i < desk.boxes().size(); ++i) {
      boxes.push_back(desk.boxes()[i].text);
      EXPECT_EQ(desk.boxes()[i].caption, "Data error");
      EXPECT_EQ(desk.boxes()[i].owner, desk.fieldDialogs().back().field) << "owned by the name field";
      EXPECT_EQ(desk.boxes()[i].style, user::MB_OK | user::MB_ICONEXCLAMATION);
    }
    EXPECT_EQ(boxes, r.boxes);
    EXPECT_EQ(std::vector<unsigned>(desk.beeps().begin() + static_cast<long>(beepsBefore), desk.beeps().end()), r.beeps);
    EXPECT_EQ(files(), r.files);
  }
}

TEST_F(CaptureFixture, AnExistingNameAsksBeforeItIsReplaced) {
  desk.typeIntoDialog("intro");
  captureScreen();
  const auto first = bitmaps::BitmapLoadFile(slide("intro.bmp"));
  ASSERT_TRUE(first);
  desk.framebuffer().fill(gdi::ToPixel(platform::RGB(255, 0, 0)));

  // No keeps the old picture and the dialog, the text selected, the pointer on OK.
  desk.answerNextBox(user::IDNO);
  // Two attempts in one capture: INTRO meets intro.bmp and is answered No, then other is saved in
  // its place.
  desk.typeIntoDialog("INTRO");
  desk.typeIntoDialog("other");
  captureScreen();
  ASSERT_GE(desk.boxes().size(), 1u);
  EXPECT_EQ(desk.boxes().back().text, "Overwrite slide?");
  EXPECT_EQ(desk.boxes().back().caption, "Slide Exists");
  EXPECT_EQ(desk.boxes().back().style, user::MB_YESNO | user::MB_ICONHAND);
  EXPECT_EQ(files(), (std::vector<std::string>{"intro.bmp", "other.bmp"}));
  EXPECT_EQ(PixelOf(bitmaps::BitmapLoadFile(slide("intro.bmp")), 5, 5), Marker(5, 5)) << "the old picture";

  // Yes replaces the file found without regard to case: one file, the new picture.
  desk.answerNextBox(user::IDYES);
  // The name differs from the file only in case. Where the file system tells case apart, a plain
  // write would add INTRO.bmp beside intro.bmp; the list below must still hold two files.
  desk.typeIntoDialog("INTRO");
  captureScreen();
  EXPECT_EQ(files(), (std::vector<std::string>{"intro.bmp", "other.bmp"}));
  EXPECT_EQ(PixelOf(bitmaps::BitmapLoadFile(slide("intro.bmp")), 5, 5), platform::RGB(255, 0, 0));
}

TEST_F(CaptureFixture, ALinkInTheNamesPlaceIsReplacedNeverFollowed) {
  orvanta::testing::TempDir outside;
  const fs::path target = fs::path(outside.path()) / "outside.bmp";
  { std::ofstream(target) << "keep me"; }
  // The link counts as an existing name, hence the Yes queued next. Saving must put a new file
  // where the link stood; writing through it would overwrite outside.bmp.
  fs::create_symlink(target, slide("link.bmp"));
  desk.answerNextBox(user::IDYES);
  desk.typeIntoDialog("link");
  captureScreen();
  EXPECT_FALSE(fs::is_symlink(slide("link.bmp")));
  EXPECT_TRUE(bitmaps::BitmapLoadFile(slide("link.bmp")));
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep me") << "the file outside is left alone";
}

TEST_F(CaptureFixture, AFailedSaveIsToldAndTheDialogComesBack) {
  struct Row {
    const char* name;
    std::function<void(const fs::path& slides)> prepare;
  };
  const Row rows[] = {
      {"no slide directory", [](const fs::path& d) { fs::remove_all(d); }},
      {"a directory in the name's place", [](const fs::path& d) { fs::create_directory(d / "name.bmp"); }},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    const fs::path slides = fs::path(dir.path()) / "Slides";
    fs::remove_all(slides);
    fs::create_directory(slides);
    r.prepare(slides);
    p.messages.clear();
    const std::size_t shown = desk.fieldDialogs().size();
    // The first entry is the attempt that fails, the second answers the dialog that opens again,
    // which makes the two dialogs counted below.
    desk.typeIntoDialog("name");
    desk.typeIntoDialog(std::nullopt);  // Esc gives up
    captureScreen();
    EXPECT_EQ(p.messages, (std::vector<std::string>{"The slide could not be saved."}));
    ASSERT_EQ(desk.fieldDialogs().size(), shown + 2);
    EXPECT_EQ(desk.fieldDialogs().back().text, "name") << "the dialog opens again with the name";
    EXPECT_EQ(p.slidesChanged, 0);
    EXPECT_FALSE(fs::is_regular_file(slides / "name.bmp"));
  }
}

TEST_F(CaptureFixture, TheAreaIsWhatTheOutlineEnclosed) {
  struct Row {
    const char* name;
    Point from, to;
    bool move;
    int width, height;  // 0: nothing captured
  };
  // The size is the distance between the two points, with the right and bottom edges left out: 100
  // to 105 is 5 pixels and is captured, 100 to 104 is 4 and is dropped without a dialog.
  for (const Row& r : {Row{"dragged up and left", {300, 300}, {100, 100}, true, 200, 200},
                       Row{"four pixels wide", {100, 100}, {104, 300}, true, 0, 0},
                       Row{"five pixels wide", {100, 100}, {105, 300}, true, 5, 200},
                       Row{"a click without a move", {100, 100}, {100, 100}, false, 0, 0}}) {
    SCOPED_TRACE(r.name);
    for (const auto& f : files()) fs::remove(slide(f));
    const std::size_t shown = desk.fieldDialogs().size();
    // Queued only where a dialog is expected; an unused entry would be left over for a later row.
    if (r.width != 0) desk.typeIntoDialog("area");
    drag(r.from, r.to, r.move);
    EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
    if (r.width == 0) {
      EXPECT_EQ(desk.fieldDialogs().size(), shown) << "no dialog";
      EXPECT_TRUE(files().empty());
      continue;
    }
    const bitmaps::Dib saved = bitmaps::BitmapLoadFile(slide("area.bmp"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved.width(), r.width);
    EXPECT_EQ(saved.height(), r.height);
    // The drag may run either way, so the corner is the smaller of each pair: (300, 300) to (100,
    // 100) starts at (100, 100) and ends with pixel (299, 299).
    const int left = std::min(r.from.x, r.to.x), top = std::min(r.from.y, r.to.y);
    EXPECT_EQ(PixelOf(saved, 0, 0), Marker(left, top)) << "the screen's pixel, not the inverted outline";
    EXPECT_EQ(PixelOf(saved, r.width - 1, r.height - 1), Marker(left + r.width - 1, top + r.height - 1));
  }
}

TEST_F(CaptureFixture, CaptureWindowTakesTheActiveWindowWithItsFrame) {
  desk.typeIntoDialog("win");
  p.dispatcher->SelectTool(kCaptureWindow);
  const bitmaps::Dib saved = bitmaps::BitmapLoadFile(slide("win.bmp"));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved.width(), 300);
  EXPECT_EQ(saved.height(), 250);
  EXPECT_EQ(PixelOf(saved, 0, 0), ColorRef(desk.pixel(100, 50)));
}

TEST_F(CaptureFixture, WithoutAWindowOnViewNothingIsCaptured) {
  desk.setIconic(app, true);
  p.dispatcher->SelectTool(kCaptureWindow);
  EXPECT_EQ(p.messages, (std::vector<std::string>{"No Window is Active!"}));
  EXPECT_TRUE(desk.fieldDialogs().empty());
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
}

TEST_F(CaptureFixture, DuringTheDialogHookInputIsDroppedAndAShowReturnsAfter) {
  // With a show marked active, the capture hands over to the manual slide show at its end instead
  // of the idle tool.
  p.tables.SlideshowActive = true;
  // Set before the capture because it runs while SelectTool is still inside the dialog.
  // CurrentTool stays on the capture until the dialog is over, and neither hook event may start
  // another tool.
  desk.duringNextDialog([&] {
    EXPECT_TRUE(p.idleWhileDialog);
    p.event(ptrhooks::kTriggerLongClick);
    p.event(ptrhooks::kRightPress);
    EXPECT_EQ(p.tables.CurrentTool, kCaptureScreen) << "nothing acted on";
  });
  desk.typeIntoDialog("show");
  captureScreen();
  EXPECT_FALSE(p.idleWhileDialog);
  EXPECT_EQ(p.tables.CurrentTool, model::kManualSlideshowTool) << "back to the slide show";
  EXPECT_TRUE(fs::exists(slide("show.bmp")));
}

TEST_F(CaptureFixture, ACaptureChosenFromTheToolbarHoldsNoToolbar) {
  p.dispatcher->SelectTool(model::kToolbarTool);
  ASSERT_NE(p.picture(), std::vector<ColorRef>()) << "the toolbar is up";
  desk.typeIntoDialog("clean");
  captureScreen();
  const bitmaps::Dib saved = bitmaps::BitmapLoadFile(slide("clean.bmp"));
  ASSERT_TRUE(saved);
  // Every third pixel each way is compared; ASSERT stops at the first mismatch instead of
  // reporting thousands.
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(PixelOf(saved, x, y), Marker(x, y)) << x << ", " << y;
}

}  // namespace
}  // namespace orvanta::slides
