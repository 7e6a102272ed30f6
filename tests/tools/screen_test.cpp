// The drawing layer on the simulated desktop.
#include <gtest/gtest.h>

#include <map>

#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "tools/screen.h"

namespace orvanta::tools {
namespace {

namespace user = platform::user;
using platform::ColorRef;
using platform::Rect;

// A cursor per id, so the test can tell which one is current.
class Cursors {
 public:
  // Makes the cursor for an id on its first request and hands back the same one afterwards. The
  // shape text is the same for each id, so tests tell cursors apart by handle, not by picture.
  user::Cursor get(int id) {
    auto& c = cursors_[id];
    if (!c) c = user::ParseCursor("hotspot 0 0\n#\n");
    return c;
  }

 private:
  std::map<int, user::Cursor> cursors_;
};

// The layer reads the tables and calls back into this fixture, so a test steers it by changing
// plain members. Member order matters: layer comes last and is destroyed first, while the tables,
// cursors and desktop it uses still exist.
class Layer : public ::testing::Test {
 protected:
  // The hatched page with text gives the picture detail, so a pixel put back in the wrong place
  // shows up in a comparison.
  Layer() {
    tables.InitTriggerTable({});
    tables.InitCatalogue();
    tables.ResetToolRecords(640, 480, false);
    app = desk.addApplication({"Page", {0, 0, 640, 480}, 0x00FFFF, platform::gdi::HS_DIAGCROSS, {"text"}});
    // The services are a report counter, the icon state, a 32 x 32 size that the swatch takes, and
    // the cursor source. They read the members at call time, so a later change to minimised takes
    // effect.
    layer = std::make_unique<DrawingLayer>(tables, ScreenServices{[this] { ++reports; }, [this] { return minimised; },
                                                                   [] { return platform::Size{32, 32}; },
                                                                   [this](int id) { return cursors.get(id); }});
    EXPECT_TRUE(layer->CreatePlaceholder());
    EXPECT_TRUE(layer->CreateScreenCopies());
  }
  void select(int tool, bool running = false) {
    tables.CurrentTool = static_cast<std::uint8_t>(tool);
    tables.ToolRunning = running;
    layer->PrepareToolObjects();
  }
  // Every pixel of the framebuffer as the applications painted it.
  std::vector<ColorRef> picture() {
    std::vector<ColorRef> p;
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) p.push_back(desk.pixel(x, y));
    return p;
  }

  platform::sim::Desktop desk;
  model::ToolTables tables;
  Cursors cursors;
  user::Hwnd app = 0;
  int reports = 0;
  bool minimised = true;
  std::unique_ptr<DrawingLayer> layer;
};

TEST(ContrastColor, InvertsEveryColourButMiddleGrey) {
  struct Row {
    ColorRef in, out;
  };
  // Inverting 0x808080 would give 0x7F7F7F, which can hardly be told from it, so middle grey gets
  // white instead. 0x00FFFF is inverted to 0xFF0000.
  for (const Row r : {Row{0x808080, 0xFFFFFF}, Row{0x000000, 0xFFFFFF}, Row{0x00FFFF, 0xFF0000}, Row{0xFFFFFF, 0}})
    EXPECT_EQ(ContrastColor(r.in), r.out) << std::hex << r.in;
  EXPECT_TRUE(IsDark(0x000080));
  EXPECT_FALSE(IsDark(0x00FFFF));
}

TEST_F(Layer, AcquiringAnOpenSlotChangesNothingAndReleaseFreesTheBitmap) {
  platform::gdi::Bitmap a = platform::gdi::CreateCompatibleBitmap(4, 4), b = platform::gdi::CreateCompatibleBitmap(4, 4);
  layer->AcquireSlot(1, a);
  // R2_NOT serves as a marker: opening the slot again would set the tool's mix mode and wipe it
  // out.
  platform::gdi::SetROP2(layer->Slot(1), platform::gdi::R2_NOT);
  layer->AcquireSlot(1, b);
  EXPECT_EQ(layer->Slot(1).rop2(), platform::gdi::R2_NOT) << "nothing selected a second time";
  EXPECT_TRUE(layer->Slot(1).bitmap() == a);
  layer->ReleaseSlot(1);
  layer->ReleaseSlot(1);  // releasing a free slot does nothing
  EXPECT_FALSE(layer->Slots[1].Dc);
  // GDI lets a bitmap be selected into one memory context at a time, so selecting it here succeeds
  // just when the slot has let it go.
  platform::gdi::Dc other;
  EXPECT_TRUE(platform::gdi::SelectObject(other, a)) << "the slot let go of its bitmap";
}

TEST_F(Layer, SlotsOpenWithTheToolsObjects) {
  // The objects are prepared before the slot is opened, because AcquireSlot selects the pen, brush
  // and mix mode that exist at that moment.
  select(4);  // Highlight
  layer->AcquireSlot(0);
  EXPECT_EQ(layer->Slot(0).rop2(), platform::gdi::R2_MASKPEN);
  EXPECT_TRUE(layer->Slot(0).pen() == layer->ToolPen);
  EXPECT_TRUE(layer->Slot(0).brush() == layer->ToolBrush);
  layer->ReleaseSlot(0);
  layer->AcquireSlot(2);
  EXPECT_TRUE(layer->Slot(2).bitmap() == layer->PlaceholderBitmap) << "a memory slot without a bitmap";
  layer->ReleaseSlot(2);
}

TEST_F(Layer, PrepareToolObjectsFollowsTheToolTable) {
  struct Row {
    const char* name;
    int tool;
    int mix;
    int penWidth;  // 0: do not check
    int brushStyle;
    bool stock;
  };
  const Row rows[] = {
      {"Pen", 2, platform::gdi::R2_COPYPEN, tables.Record(2).PenWidth, platform::gdi::BS_SOLID, false},
      {"Highlight", 4, platform::gdi::R2_MASKPEN, tables.Record(4).PenWidth, platform::gdi::BS_SOLID, false},
      {"BoxDrag", 6, platform::gdi::R2_COPYPEN, tables.Record(6).PenWidth, platform::gdi::BS_NULL, true},
      {"ZoomBound", 7, platform::gdi::R2_NOT, 0, platform::gdi::BS_NULL, true},
      {"ShadeHor", 33, platform::gdi::R2_COPYPEN, 1, platform::gdi::BS_PATTERN, false},
      {"Idle", 44, platform::gdi::R2_COPYPEN, 0, platform::gdi::BS_SOLID, false},
  };
  // The ShadeHor row expects a pattern brush, so the pattern has to exist before the loop selects
  // tool 33.
  layer->ShadePattern = platform::gdi::CreateBitmap(8, 8, 1, 1);
  for (const Row& r : rows) {
    select(r.tool);
    EXPECT_EQ(layer->ToolMixMode, r.mix) << r.name;
    if (r.penWidth) {
      EXPECT_EQ(layer->ToolPen->width, r.penWidth) << r.name;
    }
    EXPECT_EQ(layer->ToolBrush->style, r.brushStyle) << r.name;
    EXPECT_EQ(layer->BrushIsStock, r.stock) << r.name;
  }
  select(8);  // Time: text in the contrast colour on the tool's colour
  EXPECT_EQ(layer->ToolBkColor, layer->ToolColor());
  EXPECT_EQ(layer->ToolTextColor, ContrastColor(layer->ToolColor()));
  EXPECT_GT(reports, 0) << "every preparation reports the state";
}

TEST_F(Layer, PointerShapeChangesFromWaitingToRunning) {
  select(2, false);
  EXPECT_EQ(desk.pointerShape(), cursors.get(2000).get());
  select(2, true);
  EXPECT_EQ(desk.pointerShape(), cursors.get(2004).get());
  select(44);
  EXPECT_EQ(desk.pointerShape(), nullptr) << "Idle has the arrow";
}

TEST_F(Layer, PreparingMakesAHiddenPointerVisibleAndLeavesAVisibleOneAlone) {
  struct Row {
    int before, after;
  };
  // The count carries over from row to row: after ending at 1, one hide gives the 0 of the second
  // row and one show the 2 of the third. Preparing raises the count to at least 1 and does not
  // lower a higher one.
  for (const Row r : {Row{-3, 1}, Row{0, 1}, Row{2, 2}}) {
    while (user::CursorDisplayCount() > r.before) user::ShowCursor(false);
    while (user::CursorDisplayCount() < r.before) user::ShowCursor(true);
    select(2);
    EXPECT_EQ(user::CursorDisplayCount(), r.after) << "from " << r.before;
  }
}

TEST_F(Layer, SaveAndRestoreLeaveNothingOfOurs) {
  const auto before = picture();
  layer->SaveScreen(DrawingLayer::Copy::A);
  {
    // The block ends the screen context's lifetime before the restore. The black area covers
    // columns 10..309 and rows 10..209, so there is real damage to undo.
    auto dc = user::GetDC(0);
    platform::gdi::PatBlt(*dc, 10, 10, 300, 200, platform::gdi::BLACKNESS);
  }
  layer->RestoreScreen(DrawingLayer::Copy::A);
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(desk.ownedBox(), Rect{});
}

TEST_F(Layer, SwatchStaysOnTheScreenAndIsRedrawnInPlace) {
  const auto before = picture();
  select(2);
  // With the pointer in the last pixel the swatch would run off the screen. It is held at 639 - 32
  // = 607 and 479 - 32 = 447, so it ends at column 638 and row 478.
  user::SetCursorPos(639, 479);
  layer->RecordPointer(false);
  layer->ShowSwatch();
  ASSERT_TRUE(layer->SwatchShown);
  EXPECT_EQ(layer->SwatchLeft, 639 - 32);
  EXPECT_EQ(layer->SwatchTop, 479 - 32);
  EXPECT_EQ(desk.pixel(layer->SwatchLeft + 2, layer->SwatchTop + 2), layer->ToolColor());
  const Rect firstBox = desk.ownedBox();
  EXPECT_EQ(firstBox, (Rect{607, 447, 639, 479}));
  // The new colour must be painted without saving the screen again. A second save would take in
  // the old swatch, and HideSwatch would then put that back instead of the page.
  tables.StepColor(true, true);
  layer->ShowSwatch();
  EXPECT_EQ(desk.ownedBox(), firstBox) << "redrawn in place";
  EXPECT_EQ(desk.pixel(layer->SwatchLeft + 2, layer->SwatchTop + 2), layer->ToolColor());
  layer->HideSwatch();
  EXPECT_EQ(picture(), before) << "what was saved the first time comes back";
  EXPECT_EQ(desk.ownedBox(), Rect{});
}

TEST_F(Layer, SwatchOnlyWhileTheMainWindowIsAnIcon) {
  minimised = false;
  select(2);
  layer->ShowSwatch();
  EXPECT_FALSE(layer->SwatchShown);
  EXPECT_EQ(desk.ownedBox(), Rect{});
}

TEST_F(Layer, SlideshowWindowCoversTheScreenInBlackUntilDestroyed) {
  const auto before = picture();
  layer->ShowSlideshowWindow();
  ASSERT_TRUE(layer->SlideshowWindow);
  EXPECT_EQ(desk.pixel(320, 240), 0u);
  EXPECT_EQ(desk.ownedBox(), (Rect{0, 0, 640, 480}));
  EXPECT_EQ(user::GetActiveWindow(), app) << "never activated";
  platform::gdi::Dc* dc = layer->OpenSlideshowWindowDc();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(layer->OpenSlideshowWindowDc(), dc) << "one context at a time";
  // The context is still open here, so destroying the window has to cope with that and let the
  // page reappear underneath.
  layer->DestroySlideshowWindow();
  EXPECT_EQ(layer->SlideshowWindow, 0u);
  EXPECT_EQ(picture(), before);
  EXPECT_EQ(desk.ownedBox(), Rect{});
}

}  // namespace
}  // namespace orvanta::tools
