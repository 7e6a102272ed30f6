// The program's frame with its real configuration screen (Qt's offscreen
// platform) on the simulated desktop.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "app/frame.h"
#include "config/about_dialog.h"
#include "config/configuration_screen.h"
#include "config/tool_list.h"
#include "platform/sim/desktop.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/temp_dir.h"

namespace orvanta::app {
namespace {

namespace user = platform::user;

// Drives the screen's real controls by their numeric ids and checks what reaches the frame, its
// tables and the slide lists. Each test calls Start itself, so it can prepare tables or make
// allocations fail at the right moment, and then calls restore to bring the screen up from the
// icon. Actions on controls are followed by a settle, because their effects may arrive as posted
// messages. The `screen` pointer is borrowed from the frame and is null until the frame has made
// its configuration screen.
class FrameWithScreen : public ::testing::Test {
 protected:
  FrameWithScreen() {
    ptrhooks::ResetLibraryState();
    frame.MakeConfiguration = [this](user::Hwnd main) {
      auto s = std::make_unique<config::ConfigurationScreen>(main, &frame.Tables);
      screen = s.get();
      return s;
    };
    frame.Ended = [this] { ended = true; };
  }
  template <class W>
  W* control(int id) const {
    return dynamic_cast<W*>(screen->Control(id));
  }
  // A failed ASSERT leaves only this helper, so the test that called it goes on.
  void restore() {
    desk.chooseConfiguration();
    desk.settle();
    ASSERT_TRUE(screen->Shown());
  }
  // The tool list's first n lines selected, the rest not.
  void selectTools(int n) {
    QListWidget* tools = control<QListWidget>(109);
    for (int i = 0; i < tools->count(); ++i) tools->item(i)->setSelected(i < n);
  }
  void clickOk() {
    control<QPushButton>(107)->click();
    desk.settle();
  }

  // Declared before the frame and thus destroyed after it, as is the directory.
  platform::sim::Desktop desk;
  orvanta::testing::TempDir dir;
  Frame frame{{SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS}};
  config::ConfigurationScreen* screen = nullptr;
  bool ended = false;
};

TEST_F(FrameWithScreen, AFreshStartIsAnIconAndTheScreenShowsTheSettings) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  EXPECT_TRUE(desk.mainIconShown());
  EXPECT_TRUE(frame.HooksInstalled);
  EXPECT_FALSE(screen->Shown());
  restore();
  // Control 109 is the tool list, 111 the toolbar's trigger and 110 its location.
  EXPECT_EQ(control<QListWidget>(109)->selectedItems().size(), 9);
  EXPECT_EQ(control<QComboBox>(111)->currentText().toStdString(), "Long Right Click");
  EXPECT_EQ(control<QComboBox>(110)->currentText().toStdString(), "Cursor");
}

TEST_F(FrameWithScreen, OkRefusesAnEmptyOrOverfullToolbarAndAppliesTheRest) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  restore();
  struct Row {
    int tools;
    const char* refusal;
  };
  // The order matters: a refusal leaves the screen up for the next row, while the accepted row
  // hides it and so comes last. 26 is the first count over the limit of 25.
  for (const Row r : {Row{0, "At least one tool must be included on the toolbar."},
                      Row{26, "The toolbar cannot hold more than 25 tools."}, Row{3, nullptr}}) {
    selectTools(r.tools);
    // The desktop keeps all boxes shown so far, so each refusal is measured against the count
    // before it.
    const auto boxes = desk.boxes().size();
    clickOk();
    if (r.refusal) {
      ASSERT_EQ(desk.boxes().size(), boxes + 1) << r.tools;
      EXPECT_EQ(desk.boxes().back().text, r.refusal);
      EXPECT_TRUE(screen->Shown());
    } else {
      EXPECT_FALSE(screen->Shown());
      EXPECT_TRUE(desk.mainIconShown());
      EXPECT_EQ(frame.Tables.ToolbarCount(), 3);
    }
  }
}

TEST_F(FrameWithScreen, TheToolbarTriggerAndLocationChosenOnTheScreenApply) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  restore();
  control<QComboBox>(111)->setCurrentIndex(1);  // "Short Right Click"
  control<QComboBox>(110)->setCurrentIndex(5);  // "Center"
  desk.settle();
  EXPECT_EQ(frame.Tables.TriggerTool(151), kToolbarTool);
  EXPECT_EQ(frame.Tables.TriggerTool(152), 0) << "the toolbar has one trigger";
  clickOk();
  EXPECT_EQ(frame.Config.Location, 5);
}

TEST_F(FrameWithScreen, EscSavesTheSettingsAndEnds) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  restore();
  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(screen->Dialog(), &esc);
  desk.settle();
  EXPECT_TRUE(ended);
  EXPECT_TRUE(std::filesystem::exists(dir / "Orvantix.ini"));
}

TEST_F(FrameWithScreen, AFailedAllocationWarnsAndLeavesTheToolsOff) {
  // Has to be set before Start, which is where the memory for the tools is reserved. Start still
  // succeeds, only without the hooks.
  desk.failBitmapsFrom(640 * 480);
  ASSERT_TRUE(frame.Start(dir.slashed()));
  EXPECT_FALSE(frame.HooksInstalled);
  ASSERT_FALSE(desk.boxes().empty());
  // rfind from position 0 that returns 0 means "starts with", so the rest of the message is left
  // open.
  EXPECT_EQ(desk.boxes().back().text.rfind("Warning:\r\rCould not reserve enough memory for Tools!", 0), 0u);
  restore();
  EXPECT_FALSE(control<QListWidget>(109)->isEnabled()) << "the tool controls are disabled";
}

// The slide lists' focus rule through the real controls: an empty list
// passes the focus to one with lines, and with both empty the focus stays
// (passing it on would bounce it between the two without end).
TEST_F(FrameWithScreen, AnEmptySlideListPassesTheFocusOnlyToAListWithLines) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  restore();
  QListWidget* captured = control<QListWidget>(104);
  QListWidget* show = control<QListWidget>(108);
  // Qt gives keyboard focus only within the active window, so without this the lists would get
  // none.
  QApplication::setActiveWindow(screen->Dialog());
  captured->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  desk.settle();
  if (QApplication::focusWidget() != captured) GTEST_SKIP() << "this Qt platform gives no focus to the screen";
  // Several rounds give a focus change that keeps posting another one the chance to show itself.
  for (int i = 0; i < 10; ++i) {
    QApplication::processEvents();
    desk.settle();
  }
  EXPECT_EQ(QApplication::focusWidget(), captured) << "both lists empty: the focus stays";

  // The file must be closed before ReloadSlides reads the directory, hence the inner block. The
  // names are then set by hand, so that the show has one line and the Captured list none, whatever
  // the reload put there.
  std::filesystem::create_directories(frame.Slides.SlideDir);
  { std::ofstream(frame.Slides.SlidePrefix + "a.bmp") << "BM"; }
  frame.Slides.ReloadSlides();
  frame.Slides.ShowNames = {"a"};
  frame.Slides.CapturedNames = {};
  frame.Slides.TakeOverLists();
  frame.FillScreen();
  // The Captured list still has the focus from the first half. Moving it away first makes the next
  // setFocus a real change that the list is told about.
  show->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  desk.settle();
  captured->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  desk.settle();
  QApplication::processEvents();
  EXPECT_EQ(QApplication::focusWidget(), show) << "the empty Captured list passed the focus on";
  EXPECT_TRUE(captured->selectedItems().isEmpty());
}

// A tool that held the trigger the toolbar is given loses it, and its line
// loses the mark with it.
TEST_F(FrameWithScreen, ChoosingTheToolbarsTriggerTakesTheMarkOffItsFormerHolder) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  const int pen = frame.Tables.ToolCatalogue[1].ToolId;
  // Leaves slot 154 as the pen's only trigger, so that losing it must give kNoTrigger.
  frame.Tables.ClearTriggersFor(pen);
  frame.Tables.TriggerTool(154) = static_cast<std::uint8_t>(pen);  // "Right + Left"
  restore();
  QListWidget* tools = control<QListWidget>(109);
  // Counts the pure black and white pixels in the 7 by 16 area of the mark on the first line,
  // which is the pen's. The line is grabbed anew at each call, so the second count sees the
  // redrawn state.
  auto markPixels = [&] {
    const QImage line = tools->viewport()->grab(tools->visualItemRect(tools->item(0))).toImage();
    int dark = 0;
    for (int y = config::kTriggerMarkY; y < config::kTriggerMarkY + 16; ++y)
      for (int x = config::kTriggerMarkX; x < config::kTriggerMarkX + 7; ++x) {
        const QColor c = line.pixelColor(x, y);
        dark += c == QColor(Qt::black) || c == QColor(Qt::white);
      }
    return dark;
  };
  EXPECT_GT(markPixels(), 0);
  control<QComboBox>(111)->setCurrentIndex(4);
  desk.settle();
  EXPECT_EQ(frame.Tables.TriggerOf(pen), kNoTrigger);
  EXPECT_EQ(markPixels(), 0);
}

TEST_F(FrameWithScreen, TheAboutButtonOpensAboutOverTheScreen) {
  ASSERT_TRUE(frame.Start(dir.slashed()));
  restore();
  // No timer is needed here as with a modal dialog: the click returns with About still open.
  control<QPushButton>(100)->click();
  desk.settle();
  config::AboutDialog* about = screen->About();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_EQ(about->windowTitle(), "About ...");
  qobject_cast<QPushButton*>(about->Control(config::kAboutOk))->click();
  EXPECT_FALSE(about->isVisible());
}

}  // namespace
}  // namespace orvanta::app
