// The road of one gesture on the simulated desktop, with the real hooks:
// a long right click calls up the toolbar, a right press walks it, a left
// click chooses the pen, a drag draws, a right press returns to Idle.
#include <gtest/gtest.h>

#include "program.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace orvanta::toolbar {
namespace {

using platform::sim::Button;
namespace user = platform::user;

TEST(Road, OneGestureFromTriggerToStroke) {
  platform::sim::Desktop desk;
  const user::Hwnd app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {"text"}});
  testing::Program p(desk);
  ptrhooks::ResetLibraryState();
  p.reportState = [&] {
    user::InterruptGuard lock(user::InterruptLock());
    UPDATESTATUS(p.tables.CurrentTool, p.tables.ToolRunning, &p.tables.Triggers, p.tables.Tracking);
  };
  SETWALKAROUNDWINDOWHANDLE(p.mainWindow, 0);
  p.reportState();
  INSTALLHOOKS();
  const auto before = p.picture();

  // 1. A long right click: the toolbar comes at the 500 ms mark.
  desk.moveAt(0, {300, 200});
  desk.pressAt(10, Button::Right);
  desk.releaseAt(700, Button::Right);
  desk.advance(520);
  ASSERT_EQ(p.tables.CurrentTool, model::kToolbarTool);
  EXPECT_EQ(desk.interest(), platform::HookInterest::PointerAndKeyboard) << "the library now takes all input";
  desk.advance(300);

  // 2. A right press walks to the next button.
  const int first = p.toolbar->ToolbarButtonAt();
  desk.clickAt(10, Button::Right);
  desk.advance(100);
  EXPECT_EQ(p.toolbar->ToolbarButtonAt(), first % 9 + 1);

  // 3. A left click on the pen chooses it and puts the screen back.
  desk.moveAt(10, p.middleOf(p.buttonOf(2)));
  desk.clickAt(20, Button::Left);
  desk.advance(100);
  ASSERT_EQ(p.tables.CurrentTool, 2);
  EXPECT_EQ(p.picture(), before);

  // 4. A drag draws a stroke in the pen's colour.
  desk.moveAt(10, {100, 300});
  desk.pressAt(20, Button::Left);
  for (int i = 1; i <= 10; ++i) desk.moveAt(20 + 10 * i, {100 + 20 * i, 300});
  desk.releaseAt(150, Button::Left);
  desk.advance(200);
  EXPECT_EQ(desk.pixel(200, 300), model::PaletteColor(p.tables.Record(2).Palette, p.tables.Record(2).Color));

  // 5. A right press returns to Idle; the next short click reaches the application.
  desk.clickAt(10, Button::Right);
  desk.advance(100);
  EXPECT_EQ(p.tables.CurrentTool, model::kIdleTool);
  EXPECT_EQ(desk.interest(), platform::HookInterest::RightButton);
  EXPECT_TRUE(desk.received(app).empty() ||
              std::none_of(desk.received(app).begin(), desk.received(app).end(),
                           [](const platform::sim::Received& r) { return r.message != user::WM_MOUSEMOVE; }))
      << "nothing but moves reached the application so far";
  const auto seen = desk.received(app).size();
  desk.clickAt(10, Button::Right);
  desk.advance(700);
  std::vector<unsigned> late;
  for (std::size_t i = seen; i < desk.received(app).size(); ++i)
    if (desk.received(app)[i].message != user::WM_MOUSEMOVE) late.push_back(desk.received(app)[i].message);
  EXPECT_EQ(late, (std::vector<unsigned>{user::WM_RBUTTONDOWN, user::WM_RBUTTONUP}));
  REMOVEHOOKS();
}

// The program stalls for 180 ms right after the pen's press: the press and
// the moves are handled late, each where it happened, so the stroke keeps
// its start instead of shrinking to where the pointer is by then.
TEST(Road, AStrokeHandledLateStartsWhereThePressWas) {
  platform::sim::Desktop desk;
  desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {}});
  testing::Program p(desk);
  ptrhooks::ResetLibraryState();
  p.reportState = [&] {
    user::InterruptGuard lock(user::InterruptLock());
    UPDATESTATUS(p.tables.CurrentTool, p.tables.ToolRunning, &p.tables.Triggers, p.tables.Tracking);
  };
  SETWALKAROUNDWINDOWHANDLE(p.mainWindow, 0);
  INSTALLHOOKS();
  p.dispatcher->SelectTool(2);
  p.reportState();
  ASSERT_EQ(p.tables.CurrentTool, 2);

  desk.moveAt(10, {100, 300});
  desk.pressAt(20, Button::Left);
  desk.stallAt(15, 180);
  for (int i = 1; i <= 38; ++i) desk.moveAt(20 + 10 * i, {100 + 10 * i, 300});
  desk.releaseAt(410, Button::Left);
  desk.advance(600);
  REMOVEHOOKS();

  const platform::ColorRef ink = model::PaletteColor(p.tables.Record(2).Palette, p.tables.Record(2).Color);
  for (int x : {101, 110, 120, 250, 470})
    EXPECT_EQ(desk.pixel(x, 300), ink) << "x " << x;
  EXPECT_NE(desk.pixel(90, 300), ink) << "nothing before the press";
}

}  // namespace
}  // namespace orvanta::toolbar
