// The screen on a real X server, in both presentations: drawing through the
// screen context shows over the application and reads back, save-unders
// restore as each presentation must, repainting removes the ink, and the
// overlay goes with the compositing manager.
#include <gtest/gtest.h>

#include "platform/gdi/dc.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "session.h"
// After the session (X11's headers define None).
#include "platform/x11/screen.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>
#include <unistd.h>

namespace x11_tests {
namespace {

using namespace platform;
using gdi::ToColorRef;

ColorRef Ref(unsigned long rgb) { return ToColorRef(static_cast<gdi::Pixel>(rgb)); }

struct Presentation {
  const char* name;
  bool compositor;
  bool sharedMemory = true;  // false: the server offers no MIT-SHM
  xtest_env::CompositorKind kind = xtest_env::CompositorKind::Xcompmgr;
};
void PrintTo(const Presentation& p, std::ostream* os) { *os << p.name; }

class Screen : public ::testing::TestWithParam<Presentation> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.ok()) << "the test desktop did not come up";
    ASSERT_EQ(XShmQueryExtension(s.user->dpy()) != 0, GetParam().sharedMemory);
  }
  bool shows(int x, int y, unsigned long rgb) {
    return s.waitFor([&] { return s.user->pixel(x, y) == rgb; });
  }
  void fill(const Rect& r, unsigned long rgb) {
    auto dc = user::GetDC(0);
    ASSERT_TRUE(dc);
    gdi::FillRect(*dc, r, gdi::CreateSolidBrush(Ref(rgb)));
  }
  Session s{GetParam().compositor,
            GetParam().sharedMemory ? std::vector<std::string>{} : std::vector<std::string>{"-extension", "MIT-SHM"},
            GetParam().kind};
};

TEST_P(Screen, RectangleShowsOverTheApplicationAndReadsBack) {
  fill({150, 150, 200, 200}, kRed);
  EXPECT_TRUE(shows(175, 175, kRed));
  EXPECT_TRUE(shows(199, 199, kRed)) << "the last pixel inside";
  EXPECT_EQ(s.user->pixel(200, 175), kGreen) << "right edge is exclusive: the application is untouched";
  EXPECT_EQ(s.user->pixel(175, 210), kGreen);
  auto dc = user::GetDC(0);
  EXPECT_EQ(gdi::GetPixel(*dc, 175, 175), Ref(kRed));
  EXPECT_EQ(gdi::GetPixel(*dc, 250, 250), Ref(kGreen)) << "the rest reads from the live screen";
}

TEST_P(Screen, OutlinesLeaveTheRestOfTheirBoxAlone) {
  // The box of a step is wider than what it drew; the pixels between must
  // keep what the screen shows now, not an old copy. A line changes few
  // runs of pixels, an ellipse's outline more than are sent one by one.
  struct Case {
    const char* name;
    void (*draw)(gdi::Dc& dc);
    Point inside;  // a pixel of the box that the outline does not touch
    Point on;      // one that it does
  };
  const Case cases[] = {
      {"line",
       [](gdi::Dc& dc) {
         gdi::MoveTo(dc, 130, 120);
         gdi::LineTo(dc, 230, 220);
       },
       {200, 150},
       {180, 170}},
      {"ellipse", [](gdi::Dc& dc) { gdi::Ellipse(dc, 110, 110, 390, 290); }, {250, 200}, {110, 200}},
  };
  unsigned long colour = kGreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = user::GetDC(0);
    gdi::SelectObject(*dc, gdi::GetStockBrush(gdi::NULL_BRUSH));
    c.draw(*dc);  // the mirror learns the box while it shows one colour
    colour = colour == kBlue ? kGreen : kBlue;
    s.app->setColor(colour);
    ASSERT_TRUE(shows(c.inside.x, c.inside.y, colour));
    gdi::SelectObject(*dc, gdi::CreatePen(gdi::PS_SOLID, 1, Ref(kRed)));
    c.draw(*dc);
    EXPECT_TRUE(shows(c.on.x, c.on.y, kRed));
    EXPECT_EQ(s.user->pixel(c.inside.x, c.inside.y), colour) << "a pixel of the box the outline did not touch";
    user::InvalidateScreen();
  }
}

TEST_P(Screen, RestoredCopyShowsWhatEachPresentationPromises) {
  // Part of the screen, and whole rows of it (which move in one piece).
  const int width = s.desk->screen()->width();
  const Rect areas[] = {{150, 150, 250, 250}, {0, 150, width, 250}};
  unsigned long before = kGreen;
  for (const Rect& area : areas) {
    SCOPED_TRACE(area.width());
    auto screen = user::GetDC(0);
    auto mem = gdi::CreateCompatibleDC();
    gdi::Bitmap saved = gdi::CreateCompatibleBitmap(area.width(), area.height());
    gdi::SelectObject(*mem, saved);
    ASSERT_TRUE(gdi::BitBlt(*mem, 0, 0, area.width(), area.height(), screen.get(), area.left, area.top, gdi::SRCCOPY));
    EXPECT_EQ(saved->surface->at(200 - area.left, 50), gdi::ToPixel(Ref(before)))
        << "the copy holds the application's colour, not ours (whatever it keeps in the top byte)";
    // The application changes its picture while the copy is kept, then ink goes over it.
    const unsigned long after = before == kGreen ? kBlue : kGreen;
    s.app->setColor(after);
    ASSERT_TRUE(shows(200, 200, after));
    fill(area, kRed);
    ASSERT_TRUE(shows(200, 200, kRed));
    ASSERT_TRUE(gdi::BitBlt(*screen, area.left, area.top, area.width(), area.height(), mem.get(), 0, 0, gdi::SRCCOPY));
    if (GetParam().compositor) {
      EXPECT_TRUE(shows(200, 200, after)) << "with a compositor, putting the copy back lets the application show";
      EXPECT_FALSE(gdi::IsOwned(s.desk->screen()->at(200, 200)));
      before = after;
    } else {
      EXPECT_TRUE(shows(200, 200, before)) << "without one, the saved pixels are written back";
      user::InvalidateScreen();
      ASSERT_TRUE(shows(200, 200, after));
      before = after;
    }
  }
}

// A capture made just as a tool takes its ink away must not hold the ink: a
// compositor shows the root window without it only with its next frame.
TEST_P(Screen, AReadRightAfterAGiveBackHoldsWhatWasGivenBack) {
  struct Case {
    const char* name;
    void (*giveBack)(gdi::Dc& screen, gdi::Dc& saved);
    bool compositorOnly;  // without one, the applications repaint in their own time
  };
  const Case cases[] = {
      {"a saved copy put back",
       [](gdi::Dc& screen, gdi::Dc& saved) { gdi::BitBlt(screen, 150, 150, 100, 100, &saved, 0, 0, gdi::SRCCOPY); },
       false},
      {"every pixel of ours dropped", [](gdi::Dc&, gdi::Dc&) { user::InvalidateScreen(); }, true},
  };
  for (const Case& c : cases) {
    if (c.compositorOnly && !GetParam().compositor) continue;
    SCOPED_TRACE(c.name);
    auto screen = user::GetDC(0);
    auto mem = gdi::CreateCompatibleDC();
    gdi::Bitmap saved = gdi::CreateCompatibleBitmap(100, 100);
    gdi::SelectObject(*mem, saved);
    gdi::BitBlt(*mem, 0, 0, 100, 100, screen.get(), 150, 150, gdi::SRCCOPY);
    fill({150, 150, 250, 250}, kRed);
    ASSERT_TRUE(shows(200, 200, kRed));
    c.giveBack(*screen, *mem);
    // At once, before anything has waited for the compositor.
    auto copy = gdi::CreateCompatibleDC();
    gdi::Bitmap read = gdi::CreateCompatibleBitmap(100, 100);
    gdi::SelectObject(*copy, read);
    gdi::BitBlt(*copy, 0, 0, 100, 100, screen.get(), 150, 150, gdi::SRCCOPY);
    for (int y = 0; y < 100; y += 9)
      for (int x = 0; x < 100; x += 9)
        ASSERT_EQ(read->surface->at(x, y) & gdi::kColorBits, gdi::ToPixel(Ref(kGreen))) << "(" << x << ", " << y << ")";
    ASSERT_TRUE(shows(200, 200, kGreen));
  }
}

// A capture made right after a slide is written over ink must hold the
// slide: the read takes our pop-up's new content where the compositor may
// still show the old frame.
TEST_P(Screen, AReadRightAfterAPopupWriteHoldsItsNewContent) {
  user::WindowDesc desc;
  desc.kind = user::WindowKind::Popup;
  desc.rect = {200, 150, 300, 250};
  const user::Hwnd popup = user::CreateWindowObject(desc, {});
  auto content = user::GetDC(popup);
  ASSERT_TRUE(content);
  gdi::FillRect(*content, {0, 0, 100, 100}, gdi::CreateSolidBrush(Ref(kBlue)));
  user::ShowWindow(popup, user::SW_SHOWNA);
  ASSERT_TRUE(shows(250, 200, kBlue));
  fill({180, 190, 320, 210}, kRed);  // ink across the pop-up and beside it
  ASSERT_TRUE(shows(250, 200, kRed));
  gdi::FillRect(*content, {0, 0, 100, 100}, gdi::CreateSolidBrush(Ref(0x00FFFF)));
  // At once, before anything has waited for the compositor.
  auto screen = user::GetDC(0);
  auto copy = gdi::CreateCompatibleDC();
  gdi::Bitmap read = gdi::CreateCompatibleBitmap(140, 100);
  gdi::SelectObject(*copy, read);
  gdi::BitBlt(*copy, 0, 0, 140, 100, screen.get(), 180, 150, gdi::SRCCOPY);
  for (int y = 0; y < 100; y += 5)
    for (int x = 20; x < 120; x += 5)
      ASSERT_EQ(read->surface->at(x, y) & gdi::kColorBits, gdi::ToPixel(Ref(0x00FFFF))) << "(" << 180 + x << ", " << 150 + y << ")";
  EXPECT_EQ(read->surface->at(5, 50) & gdi::kColorBits, gdi::ToPixel(Ref(kRed))) << "the ink beside the pop-up stays";
  EXPECT_TRUE(shows(250, 200, 0x00FFFF));
  user::DestroyWindow(popup);
}

// Ink keeps what the desktop shows under it when it is drawn, not what was
// last read there: the application repaints in another colour after the
// screen last read the area, ink goes over it, and the next write puts that
// colour back as ours, at once. Given back, the pixels are not ours, and the
// application shows through when it changes again.
TEST_P(Screen, InkOverADesktopThatChangedKeepsWhatItShowsNow) {
  // A small area goes to the overlay as runs, a large one as an image.
  const Rect areas[] = {{150, 150, 170, 170}, {120, 120, 320, 220}};
  ASSERT_LE(static_cast<long long>(areas[0].width()) * areas[0].height(), x11::Screen::kRunArea);
  ASSERT_GT(static_cast<long long>(areas[1].width()) * areas[1].height(), x11::Screen::kRunArea);
  auto screen = user::GetDC(0);
  for (const Rect& a : areas) {
    SCOPED_TRACE(a.width());
    const Point probe{a.left + a.width() / 2, a.top + a.height() / 2};
    ASSERT_EQ(gdi::GetPixel(*screen, probe.x, probe.y), Ref(kGreen)) << "the screen reads the application";
    s.app->setColor(kBlue);
    ASSERT_TRUE(shows(probe.x, probe.y, kBlue));
    gdi::FillRect(*screen, a, gdi::CreateSolidBrush(Ref(kRed)));
    // The colour the ink covered, with nothing read in between.
    gdi::FillRect(*screen, a, gdi::CreateSolidBrush(Ref(kBlue)));
    if (GetParam().compositor) {
      EXPECT_FALSE(gdi::IsOwned(s.desk->screen()->at(probe.x, probe.y))) << "given back what it covered";
      EXPECT_FALSE(gdi::IsOwned(s.desk->screen()->at(a.left, a.top)));
    }
    s.app->setColor(kGreen);
    EXPECT_TRUE(shows(probe.x, probe.y, kGreen)) << "the application shows through";
    EXPECT_TRUE(shows(a.left, a.bottom - 1, kGreen));
    user::InvalidateScreen();
    ASSERT_TRUE(shows(probe.x, probe.y, kGreen));
  }
}

TEST_P(Screen, InvertingTwiceLeavesNothingOfOurs) {
  auto dc = user::GetDC(0);
  gdi::InvertRect(*dc, {150, 150, 200, 200});
  ASSERT_TRUE(shows(175, 175, 0xFF3FFF));
  gdi::InvertRect(*dc, {150, 150, 200, 200});
  EXPECT_TRUE(shows(175, 175, kGreen));
  if (GetParam().compositor) {
    EXPECT_FALSE(gdi::IsOwned(s.desk->screen()->at(175, 175))) << "given back what it covered, the pixel is not ours";
  }
}

// A rubber band: each step inverts the last outline back and inverts the
// next, which shares its anchor's edges with it.
TEST_P(Screen, AMovingInvertedOutlineShowsWholeAndLeavesNothing) {
  const unsigned long inverted = kGreen ^ 0xFFFFFF;
  auto dc = user::GetDC(0);
  gdi::SelectObject(*dc, gdi::GetStockPen(gdi::BLACK_PEN));
  gdi::SelectObject(*dc, gdi::GetStockBrush(gdi::NULL_BRUSH));
  gdi::SetROP2(*dc, gdi::R2_NOT);
  Rect last{};
  for (int i = 1; i <= 6; ++i) {
    if (!last.empty()) gdi::Rectangle(*dc, last.left, last.top, last.right, last.bottom);
    last = {150, 150, 150 + 30 * i, 150 + 20 * i};
    gdi::Rectangle(*dc, last.left, last.top, last.right, last.bottom);
  }
  const Point edges[] = {{200, 150}, {150, 200}, {329, 200}, {200, 269}};
  for (const Point e : edges) EXPECT_TRUE(shows(e.x, e.y, inverted)) << e.x << ", " << e.y;
  EXPECT_EQ(s.user->pixel(200, 190), kGreen) << "an old outline's edge is gone";
  gdi::Rectangle(*dc, last.left, last.top, last.right, last.bottom);
  for (const Point e : edges) EXPECT_TRUE(shows(e.x, e.y, kGreen)) << e.x << ", " << e.y;
}

// Inverted shapes show pixel for pixel as the engine draws them over what
// the screen shows now, also where the application repainted after the
// screen was last read; a step that inverts the last outline back and the
// next one in one batch (a rubber band's move) leaves only the next.
TEST_P(Screen, InvertedShapesShowAsDrawnOverWhatTheScreenShowsNow) {
  struct Case {
    const char* name;
    void (*draw)(gdi::Dc& dc, int shift);
  };
  const Case cases[] = {
      {"rectangle across the application's edge",
       [](gdi::Dc& dc, int d) { gdi::Rectangle(dc, 80 + d, 120 + d, 300 + d, 260 + d); }},
      {"small rectangle", [](gdi::Dc& dc, int d) { gdi::Rectangle(dc, 150 + d, 150, 190 + d, 180); }},
      {"ellipse", [](gdi::Dc& dc, int d) { gdi::Ellipse(dc, 120, 110 + d, 380, 290 + d); }},
      {"line",
       [](gdi::Dc& dc, int d) {
         gdi::MoveTo(dc, 130 + d, 290);
         gdi::LineTo(dc, 370 + d, 110);
       }},
  };
  const Rect area{60, 90, 420, 320};
  const int w = area.width(), h = area.height();
  unsigned long colour = kGreen;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto dc = user::GetDC(0);
    gdi::SelectObject(*dc, gdi::GetStockPen(gdi::BLACK_PEN));
    gdi::SelectObject(*dc, gdi::GetStockBrush(gdi::NULL_BRUSH));
    {
      // The screen learns the area, then the application repaints it.
      auto copy = gdi::CreateCompatibleDC();
      gdi::Bitmap read = gdi::CreateCompatibleBitmap(w, h);
      gdi::SelectObject(*copy, read);
      gdi::BitBlt(*copy, 0, 0, w, h, dc.get(), area.left, area.top, gdi::SRCCOPY);
    }
    colour = colour == kBlue ? kGreen : kBlue;
    s.app->setColor(colour);
    ASSERT_TRUE(shows(250, 200, colour));
    const std::vector<unsigned long> before = s.user->pixels(area.left, area.top, w, h);
    // Which pixels the next outline covers, drawn on white in memory.
    auto mem = gdi::CreateCompatibleDC();
    gdi::Bitmap mask = gdi::CreateCompatibleBitmap(area.right, area.bottom);
    gdi::SelectObject(*mem, mask);
    gdi::PatBlt(*mem, 0, 0, area.right, area.bottom, gdi::WHITENESS);
    gdi::SelectObject(*mem, gdi::GetStockBrush(gdi::NULL_BRUSH));
    gdi::SetROP2(*mem, gdi::R2_NOT);
    c.draw(*mem, 7);
    std::vector<unsigned long> expected = before;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if ((mask->surface->at(area.left + x, area.top + y) & gdi::kColorBits) != 0xFFFFFF)
          expected[static_cast<std::size_t>(y) * w + x] ^= 0xFFFFFF;

    gdi::SetROP2(*dc, gdi::R2_NOT);
    c.draw(*dc, 0);
    {
      const gdi::DrawingBatch batch(dc.get());
      c.draw(*dc, 0);
      c.draw(*dc, 7);
    }
    EXPECT_TRUE(s.waitFor([&] { return s.user->pixels(area.left, area.top, w, h) == expected; }));
    c.draw(*dc, 7);
    EXPECT_TRUE(s.waitFor([&] { return s.user->pixels(area.left, area.top, w, h) == before; }))
        << "inverted back, the outline leaves the screen as it was";
    user::InvalidateScreen();
  }
}

TEST_P(Screen, RepaintRequestRemovesTheInkAndKeepsTheApplication) {
  fill({150, 150, 200, 200}, kRed);
  ASSERT_TRUE(shows(175, 175, kRed));
  user::InvalidateScreen();
  EXPECT_TRUE(shows(175, 175, kGreen));
  EXPECT_EQ(s.user->pixel(300, 250), kGreen);
  EXPECT_FALSE(gdi::IsOwned(s.desk->screen()->at(175, 175)));
}

TEST_P(Screen, PopupShowsItsContentWithoutTakingTheFocus) {
  user::WindowDesc desc;
  desc.kind = user::WindowKind::Popup;
  desc.rect = {420, 50, 520, 150};
  // Ink where the pop-up will come, before it is shown.
  fill({400, 60, 440, 80}, kRed);
  ASSERT_TRUE(shows(430, 70, kRed));
  const user::Hwnd popup = user::CreateWindowObject(desc, {});
  auto dc = user::GetDC(popup);
  ASSERT_TRUE(dc);
  gdi::FillRect(*dc, {0, 0, 100, 100}, gdi::CreateSolidBrush(Ref(kBlue)));
  user::ShowWindow(popup, user::SW_SHOWNA);
  EXPECT_TRUE(shows(470, 100, kBlue));
  Window focus = 0;
  int revert = 0;
  XGetInputFocus(s.user->dpy(), &focus, &revert);
  EXPECT_EQ(focus, s.app->window()) << "our window never takes the focus";
  if (GetParam().compositor) {
    EXPECT_EQ(s.user->pixel(430, 70), kRed) << "the overlay stays above our windows";
  }
  // Covered and uncovered again, it repaints from its own content.
  user::ShowWindow(popup, user::SW_HIDE);
  EXPECT_TRUE(s.waitFor([&] { return s.user->pixel(470, 100) != kBlue; }));
  user::ShowWindow(popup, user::SW_SHOWNA);
  EXPECT_TRUE(shows(470, 100, kBlue));
  user::DestroyWindow(popup);
}

// A picture painted before a pop-up shows it takes the window's place in
// one exchange: the window shows it (the ink over it gone, the ink beside it
// kept), a read at once finds it, and the picture hands back what the window
// showed. A bitmap of ordinary memory is exchanged as well; one of another
// size, or selected into a context, is refused and changes nothing.
TEST_P(Screen, APopupTakesAPictureAsItsContentInOneExchange) {
  user::WindowDesc desc;
  desc.kind = user::WindowKind::Popup;
  desc.rect = {200, 150, 300, 250};
  const user::Hwnd popup = user::CreateWindowObject(desc, {});
  {
    auto content = user::GetDC(popup);
    ASSERT_TRUE(content);
    gdi::FillRect(*content, {0, 0, 100, 100}, gdi::CreateSolidBrush(Ref(kBlue)));
  }
  user::ShowWindow(popup, user::SW_SHOWNA);
  ASSERT_TRUE(shows(250, 200, kBlue));
  fill({180, 190, 320, 210}, kRed);  // ink across the pop-up and beside it
  ASSERT_TRUE(shows(250, 200, kRed));

  constexpr unsigned long kCyan = 0x00FFFF, kYellow = 0xFFFF00, kMagenta = 0xFF00FF;
  auto painted = [](gdi::Bitmap b, unsigned long left, unsigned long right) {
    auto dc = gdi::CreateCompatibleDC();
    gdi::SelectObject(*dc, b);
    gdi::FillRect(*dc, {0, 0, 50, 100}, gdi::CreateSolidBrush(Ref(left)));
    gdi::FillRect(*dc, {50, 0, 100, 100}, gdi::CreateSolidBrush(Ref(right)));
    return b;
  };
  auto colourAt = [](const gdi::Bitmap& b, int x, int y) { return b->surface->at(x, y) & gdi::kColorBits; };
  const gdi::Bitmap picture = painted(user::CreateWindowBitmap(popup), kCyan, kYellow);
  ASSERT_TRUE(picture);
  ASSERT_EQ(picture->surface->width(), 100);
  ASSERT_EQ(picture->surface->height(), 100);
  ASSERT_TRUE(user::SwapWindowBitmap(popup, picture));
  {
    // At once, before anything has waited for the compositor.
    auto screen = user::GetDC(0);
    auto copy = gdi::CreateCompatibleDC();
    gdi::Bitmap read = gdi::CreateCompatibleBitmap(140, 100);
    gdi::SelectObject(*copy, read);
    gdi::BitBlt(*copy, 0, 0, 140, 100, screen.get(), 180, 150, gdi::SRCCOPY);
    EXPECT_EQ(colourAt(read, 40, 50), gdi::ToPixel(Ref(kCyan))) << "(220, 200)";
    EXPECT_EQ(colourAt(read, 90, 50), gdi::ToPixel(Ref(kYellow))) << "(270, 200)";
    EXPECT_EQ(colourAt(read, 5, 50), gdi::ToPixel(Ref(kRed))) << "the ink beside the pop-up stays";
  }
  EXPECT_TRUE(shows(220, 200, kCyan)) << "the ink over the pop-up is gone";
  EXPECT_TRUE(shows(270, 200, kYellow));
  EXPECT_TRUE(shows(190, 200, kRed));
  EXPECT_EQ(colourAt(picture, 10, 10), gdi::ToPixel(Ref(kBlue))) << "the picture holds what the window showed";
  EXPECT_EQ(colourAt(picture, 90, 90), gdi::ToPixel(Ref(kBlue)));

  const gdi::Bitmap plain = painted(gdi::CreateCompatibleBitmap(100, 100), kMagenta, kMagenta);
  ASSERT_TRUE(user::SwapWindowBitmap(popup, plain));
  EXPECT_TRUE(shows(250, 200, kMagenta)) << "a bitmap of ordinary memory";
  EXPECT_EQ(colourAt(plain, 10, 10), gdi::ToPixel(Ref(kCyan)));
  EXPECT_EQ(colourAt(plain, 90, 10), gdi::ToPixel(Ref(kYellow)));

  const gdi::Bitmap small = painted(gdi::CreateCompatibleBitmap(50, 100), kCyan, kCyan);
  EXPECT_FALSE(user::SwapWindowBitmap(popup, small)) << "another size";
  auto holder = gdi::CreateCompatibleDC();
  gdi::SelectObject(*holder, picture);
  EXPECT_FALSE(user::SwapWindowBitmap(popup, picture)) << "selected into a context";
  EXPECT_EQ(colourAt(picture, 10, 10), gdi::ToPixel(Ref(kBlue)));
  EXPECT_EQ(s.user->pixel(250, 200), kMagenta) << "nothing changed";
  holder.reset();
  user::DestroyWindow(popup);
  EXPECT_TRUE(shows(250, 200, kGreen)) << "the application again, with no ink";
}

// A picture painted for a pop-up may be let go after the desktop and its
// connection ended: it stays readable and asks nothing of the server then.
TEST(ScreenPopups, AWindowPictureMayOutliveTheDesktop) {
  gdi::Bitmap kept;
  {
    Session s;
    ASSERT_TRUE(s.ok());
    user::WindowDesc desc;
    desc.kind = user::WindowKind::Popup;
    desc.rect = {0, 0, 64, 32};
    const user::Hwnd popup = user::CreateWindowObject(desc, {});
    kept = user::CreateWindowBitmap(popup);
    ASSERT_TRUE(kept);
    user::DestroyWindow(popup);
  }
  kept->surface->set(63, 31, 0x123456);
  EXPECT_EQ(kept->surface->at(63, 31), 0x123456u);
  kept.reset();
}

// A picture put over an area with one write (a zoom, a clock's frame, a
// save-under put back) follows the same rules at every size and shape: what
// is drawn shows, a pixel changed to the colour it covered stops being ours,
// one the write leaves as it was stays as it was, and what each pixel
// covered comes back with the desktop. Small areas and large
// ones (whole rows, off the edges of the screen's words, the whole screen)
// take different ways to the overlay; every row of the table must show and
// keep the same. The pixels of an area fall into five classes, pixel by
// pixel or in bands wider than a word, and each step of a sequence puts a
// colour on each class: ink (red or blue) or the desktop's own colour, as
// ours or as a plain copy of the screen.
TEST_P(Screen, PicturesOfEveryShapeKeepWhatTheyCover) {
  const int width = s.desk->screen()->width(), height = s.desk->screen()->height();
  struct Shape {
    const char* name;
    Rect area;
  };
  const Shape shapes[] = {
      {"a small block", {150, 150, 190, 190}},
      {"one row", {0, 150, width, 151}},
      {"one column", {130, 0, 131, height}},
      {"a band ten pixels wide across a word's edge", {123, 0, 133, height}},
      {"a block off the words' edges over the application's corner", {61, 97, 317, 233}},
      {"whole rows", {0, 140, width, 260}},
      {"the whole screen", {0, 0, width, height}},
  };
  // The first three go the way of small writes, the others the way of large ones.
  const auto pixels = [](const Rect& r) { return static_cast<long long>(r.width()) * r.height(); };
  for (int i = 0; i < 3; ++i) ASSERT_LE(pixels(shapes[i].area), x11::Screen::kRunArea) << shapes[i].name;
  for (int i = 3; i < 7; ++i) ASSERT_GT(pixels(shapes[i].area), x11::Screen::kRunArea) << shapes[i].name;
  struct Pattern {
    const char* name;
    int (*classOf)(int x, int y);
  };
  const Pattern patterns[] = {
      {"pixel by pixel", [](int x, int y) { return (x * 7 + y * 3) % 5; }},
      {"in bands", [](int x, int y) { return (x / 67 + y / 5) % 5; }},
  };
  enum Ink { kX, kY, kDesk };
  struct Put {
    Ink ink;
    bool ours;
  };
  constexpr Put X{kX, true}, Y{kY, true}, D{kDesk, true}, Copy{kDesk, false};
  struct Step {
    const char* name;
    Put put[5];
    Ink shows[5];
    bool owned[5];
  };
  const Step steps[] = {
      {"a picture all ours", {X, X, X, X, X}, {kX, kX, kX, kX, kX}, {true, true, true, true, true}},
      {"the desktop put back", {Copy, Copy, Copy, Copy, Copy}, {kDesk, kDesk, kDesk, kDesk, kDesk}, {}},
      {"ink, the desktop's colours as ours, and a copy",
       {X, D, X, X, Copy},
       {kX, kDesk, kX, kX, kDesk},
       {true, true, true, true, false}},
      {"changed ink, covered colours over ink and over themselves, a copy over ours, ink where the copy was",
       {Y, D, D, Copy, X},
       {kY, kDesk, kDesk, kDesk, kX},
       {true, true, false, false, true}},
      {"the desktop's colours as ours", {D, D, D, D, D}, {kDesk, kDesk, kDesk, kDesk, kDesk},
       {false, true, true, true, false}},
      // What the last step made ours stays so; what it gave back is ours again.
      {"the same again", {D, D, D, D, D}, {kDesk, kDesk, kDesk, kDesk, kDesk}, {true, true, true, true, true}},
      {"the desktop put back", {Copy, Copy, Copy, Copy, Copy}, {kDesk, kDesk, kDesk, kDesk, kDesk}, {}},
  };
  auto screen = user::GetDC(0);
  for (const Shape& shape : shapes) {
    for (const Pattern& pattern : patterns) {
      SCOPED_TRACE(std::string(shape.name) + ", " + pattern.name);
      const Rect a = shape.area;
      const int w = a.width(), h = a.height();
      const std::vector<unsigned long> desktop = s.user->pixels(a.left, a.top, w, h);
      ASSERT_EQ(desktop.size(), static_cast<std::size_t>(w) * h);
      auto mem = gdi::CreateCompatibleDC();
      gdi::Bitmap picture = gdi::CreateCompatibleBitmap(w, h);
      gdi::SelectObject(*mem, picture);
      auto readDc = gdi::CreateCompatibleDC();
      gdi::Bitmap read = gdi::CreateCompatibleBitmap(w, h);
      gdi::SelectObject(*readDc, read);
      for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        std::vector<unsigned long> shows(desktop.size());
        for (int y = 0; y < h; ++y) {
          gdi::Pixel* row = picture->surface->row(y);
          for (int x = 0; x < w; ++x) {
            const int c = pattern.classOf(a.left + x, a.top + y);
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            const auto colour = [&](Ink ink) {
              return ink == kX ? kRed : ink == kY ? kBlue : desktop[i];
            };
            const Put put = step.put[c];
            row[x] = static_cast<gdi::Pixel>(colour(put.ink)) | (put.ours ? gdi::kOwned : 0u);
            shows[i] = colour(step.shows[c]);
          }
        }
        ASSERT_TRUE(gdi::BitBlt(*screen, a.left, a.top, w, h, mem.get(), 0, 0, gdi::SRCCOPY));
        // Read back at once, before the compositor can have shown the write.
        ASSERT_TRUE(gdi::BitBlt(*readDc, 0, 0, w, h, screen.get(), a.left, a.top, gdi::SRCCOPY));
        int wrongRead = 0, wrongOwned = 0;
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * w + x;
            if ((read->surface->at(x, y) & gdi::kColorBits) != shows[i]) ++wrongRead;
            const int c = pattern.classOf(a.left + x, a.top + y);
            if (GetParam().compositor && gdi::IsOwned(s.desk->screen()->at(a.left + x, a.top + y)) != step.owned[c])
              ++wrongOwned;
          }
        EXPECT_EQ(wrongRead, 0) << "pixels read back wrong";
        EXPECT_EQ(wrongOwned, 0) << "pixels wrongly ours or not ours";
        std::vector<unsigned long> shown;
        const bool right = s.waitFor([&] {
          shown = s.user->pixels(a.left, a.top, w, h);
          return shown == shows;
        });
        if (!right) {
          std::size_t i = 0;
          while (i < shown.size() && shown[i] == shows[i]) ++i;
          ADD_FAILURE() << "the screen shows " << std::hex << (i < shown.size() ? shown[i] : 0ul) << " at ("
                        << std::dec << a.left + static_cast<int>(i % w) << ", " << a.top + static_cast<int>(i / w)
                        << "), not " << std::hex << (i < shows.size() ? shows[i] : 0ul);
          return;
        }
      }
      user::InvalidateScreen();
      ASSERT_TRUE(s.waitFor([&] { return s.user->pixels(a.left, a.top, w, h) == desktop; }));
    }
  }
}

// A picture drawn a second time as it was (a clock's frame between two
// seconds) still shows all of itself while the application below it
// changes, also where it has the colour of what it covers (a black frame
// over a black desktop): drawing it again must not hand those pixels back.
TEST_P(Screen, APictureDrawnAgainKeepsShowingOverAChangingApplication) {
  if (!GetParam().compositor) GTEST_SKIP() << "without a compositor an application's repaint goes over the ink";
  struct Case {
    const char* name;
    Rect area;  // inside the application, away from its bottom-right corner
  };
  const Case cases[] = {
      {"a small block", {150, 150, 190, 190}},
      {"a large block", {110, 120, 370, 280}},
  };
  ASSERT_LE(static_cast<long long>(cases[0].area.width()) * cases[0].area.height(), x11::Screen::kRunArea);
  ASSERT_GT(static_cast<long long>(cases[1].area.width()) * cases[1].area.height(), x11::Screen::kRunArea);
  auto screen = user::GetDC(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect a = c.area;
    const int w = a.width(), h = a.height();
    // Blue, and across its middle a band in the application's own green; all ours.
    auto mem = gdi::CreateCompatibleDC();
    gdi::Bitmap picture = gdi::CreateCompatibleBitmap(w, h);
    gdi::SelectObject(*mem, picture);
    auto inBand = [&](int y) { return y >= a.top + h / 3 && y < a.top + 2 * h / 3; };
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        picture->surface->row(y)[x] = static_cast<gdi::Pixel>(inBand(a.top + y) ? kGreen : kBlue) | gdi::kOwned;
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(gdi::BitBlt(*screen, a.left, a.top, w, h, mem.get(), 0, 0, gdi::SRCCOPY));
    ASSERT_TRUE(shows(a.left + 2, a.top + 2, kBlue));
    s.app->setColor(kRed);
    ASSERT_TRUE(shows(395, 295, kRed)) << "the application outside the picture";
    const int mid = a.top + h / 2;
    const std::vector<unsigned long> band = s.user->pixels(a.left, mid, w, 1);
    for (int x = 0; x < w; x += 3) EXPECT_EQ(band[static_cast<std::size_t>(x)], kGreen) << "(" << a.left + x << ", " << mid << ")";
    EXPECT_TRUE(gdi::IsOwned(s.desk->screen()->at(a.left + w / 2, mid)));
    EXPECT_EQ(s.user->pixel(a.left + w / 2, a.top + 2), kBlue);
    user::InvalidateScreen();
    s.app->setColor(kGreen);
    ASSERT_TRUE(shows(a.left + w / 2, mid, kGreen));
    ASSERT_TRUE(shows(a.left + 2, a.top + 2, kGreen));
  }
}

// Frames of one picture written one after another with nothing read in
// between (a clock ticking): each shows as it was drawn, the same frame
// again, a changed band, and the band changed back.
TEST_P(Screen, FramesWrittenOneAfterAnotherEachShow) {
  const Rect a{110, 120, 370, 280};
  const int w = a.width(), h = a.height();
  ASSERT_GT(static_cast<long long>(w) * h, x11::Screen::kRunArea);
  constexpr unsigned long kYellow = 0xFFFF00;
  auto screen = user::GetDC(0);
  auto mem = gdi::CreateCompatibleDC();
  gdi::Bitmap picture = gdi::CreateCompatibleBitmap(w, h);
  gdi::SelectObject(*mem, picture);
  const int bandTop = h / 3, bandBottom = 2 * h / 3;
  const unsigned long bands[] = {kGreen, kGreen, kGreen, kYellow, kGreen, kYellow, kYellow, kGreen};
  int frame = 0;
  for (const unsigned long band : bands) {
    SCOPED_TRACE("frame " + std::to_string(frame++));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        picture->surface->row(y)[x] = static_cast<gdi::Pixel>(y >= bandTop && y < bandBottom ? band : kBlue) | gdi::kOwned;
    ASSERT_TRUE(gdi::BitBlt(*screen, a.left, a.top, w, h, mem.get(), 0, 0, gdi::SRCCOPY));
    EXPECT_TRUE(shows(a.left + w / 2, a.top + 2, kBlue));
    EXPECT_TRUE(shows(a.left + w - 3, a.top + h - 3, kBlue));
    EXPECT_TRUE(shows(a.left + w / 2, a.top + h / 2, band));
    EXPECT_TRUE(shows(a.left + 5, a.top + bandTop, band));
  }
  user::InvalidateScreen();
  EXPECT_TRUE(shows(a.left + w / 2, a.top + 2, kGreen));
}

INSTANTIATE_TEST_SUITE_P(Presentations, Screen,
                         ::testing::Values(Presentation{"RootWindow", false}, Presentation{"Overlay", true},
                                           Presentation{"RootWindowWithoutSharedMemory", false, false},
                                           Presentation{"OverlayWithoutSharedMemory", true, false},
                                           Presentation{"OverlayUnderPicom", true, true, xtest_env::CompositorKind::Picom}),
                         [](const auto& info) { return std::string(info.param.name); });

// Overlay-only behaviour.
TEST(ScreenCompositor, OverlayGoesWhenTheCompositorExits) {
  Session s(true);
  ASSERT_TRUE(s.ok());
  auto dc = user::GetDC(0);
  gdi::FillRect(*dc, {150, 150, 200, 200}, gdi::CreateSolidBrush(Ref(kRed)));
  ASSERT_TRUE(s.waitFor([&] { return s.user->pixel(175, 175) == kRed; }));
  s.compositor->stop();
  EXPECT_TRUE(s.waitFor([&] { return !s.desk->composited(); }));
  // The desktop is visible again, not the black of an uncomposited ARGB window.
  EXPECT_TRUE(s.waitFor([&] { return s.user->pixel(300, 250) == kGreen; }));
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  XQueryTree(s.user->dpy(), DefaultRootWindow(s.user->dpy()), &root, &parent, &children, &n);
  int fullScreenViewable = 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (XGetWindowAttributes(s.user->dpy(), children[i], &a) && a.map_state == IsViewable &&
        a.width == xtest_env::XServer::kWidth && a.height == xtest_env::XServer::kHeight)
      ++fullScreenViewable;
  }
  if (children) XFree(children);
  EXPECT_EQ(fullScreenViewable, 0);
}

// Another program maps or raises a window after a stroke: the overlay goes
// back above it and the stroke stays in sight. A window of this process
// (a dialog or message box of ours, known by its _NET_WM_PID) stays above.
class Stacking : public ::testing::TestWithParam<xtest_env::CompositorKind> {
 protected:
  // The overlay, as any client sees it: the top-level of that name.
  static Window OverlayOn(Display* dpy) {
    Window root = 0, parent = 0, *children = nullptr, found = 0;
    unsigned n = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
    for (unsigned i = 0; i < n && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(dpy, children[i], &name) && name && std::string(name) == "orvanta screen") found = children[i];
      if (name) XFree(name);
    }
    if (children) XFree(children);
    return found;
  }
  // Whether top-level `upper` lies above `lower` in the server's stack.
  static bool Stacked(Display* dpy, Window upper, Window lower) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n);
    int u = -1, l = -1;
    for (unsigned i = 0; i < n; ++i) {
      if (children[i] == upper) u = static_cast<int>(i);
      if (children[i] == lower) l = static_cast<int>(i);
    }
    if (children) XFree(children);
    return u >= 0 && l >= 0 && u > l;
  }
};

TEST_P(Stacking, StrokesStayAboveWindowsMappedLaterAndBelowOurDialogs) {
  Session s(true, {}, GetParam());
  ASSERT_TRUE(s.ok());
  auto dc = user::GetDC(0);
  gdi::FillRect(*dc, {150, 150, 200, 200}, gdi::CreateSolidBrush(Ref(kRed)));
  ASSERT_TRUE(s.waitFor([&] { return s.user->pixel(175, 175) == kRed; }));
  Display* user = s.user->dpy();
  const Window overlay = OverlayOn(user);
  ASSERT_NE(overlay, 0u);

  xtest_env::TestApp later(s.server.name(), 120, 120, 200, 200, kBlue);
  ASSERT_TRUE(later.ok());
  auto pumpBoth = [&] {
    s.pump();
    later.pump();
  };
  // Each answer is waited for in the stack as well as on the screen: the
  // compositor may still show the last frame when the stack has changed.
  auto inkOnTop = [&] { return Stacked(user, overlay, later.window()) && s.user->pixel(175, 175) == kRed; };
  auto dialogOnTop = [&] { return Stacked(user, later.window(), overlay) && s.user->pixel(175, 175) == kBlue; };
  ASSERT_TRUE(xtest_env::WaitFor([&] { return s.user->pixel(300, 300) == kBlue; }, pumpBoth));
  EXPECT_TRUE(xtest_env::WaitFor(inkOnTop, pumpBoth)) << "the stroke is above the window mapped after it";
  XRaiseWindow(user, later.window());
  XSync(user, False);
  EXPECT_TRUE(xtest_env::WaitFor(inkOnTop, pumpBoth)) << "and above it when it is raised again";

  // The same window as one of ours: raised, it stays above the overlay.
  const Atom pid = XInternAtom(user, "_NET_WM_PID", False);
  const unsigned long self = static_cast<unsigned long>(getpid());
  XChangeProperty(user, later.window(), pid, XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&self), 1);
  XRaiseWindow(user, later.window());
  XSync(user, False);
  EXPECT_TRUE(xtest_env::WaitFor(dialogOnTop, pumpBoth)) << "our own dialog lies above the ink";

  // A raise of the overlay that lands after our dialog's (as an answer to
  // an older restack can): the overlay goes back below the dialog.
  XRaiseWindow(user, overlay);
  XSync(user, False);
  EXPECT_TRUE(xtest_env::WaitFor(dialogOnTop, pumpBoth)) << "a late raise of the overlay is undone";
}

INSTANTIATE_TEST_SUITE_P(Compositors, Stacking,
                         ::testing::Values(xtest_env::CompositorKind::Xcompmgr, xtest_env::CompositorKind::Picom),
                         [](const auto& info) { return std::string(xtest_env::NameOf(info.param)); });

}  // namespace
}  // namespace x11_tests
