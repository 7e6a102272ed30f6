// The dialogs' shared look and the About dialog: which screens get the
// coloured look, the patterned background, the panel's frame in both looks,
// and the About dialog's controls where its template puts them.
#include "config/dialog_look.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFontInfo>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "config/about_dialog.h"
#include "config/configuration_screen.h"
#include "config/surface_image.h"
#include "platform/sim/desktop.h"
#include "platform/user/resources.h"

namespace orvanta::config {
namespace {

namespace user = platform::user;

// Builds dialogs on a simulated desktop, renders them to images and compares pixels, geometry,
// palettes and focus with values worked out from dialog units. One suite checks how the colour
// count picks a look; the background and frame tests then force a look through MakeDialogLook, so
// they do not hang on the display settings. Expected backgrounds come from PatternAt, which counts
// from the dialog's client origin, so panel-relative positions are shifted before the lookup. The
// later suites share the Look fixture's desktop and grab helper, and the tests that check focus
// show and activate their dialog first.
const QColor kGrey(192, 192, 192), kDark(128, 128, 128), kWhite(255, 255, 255), kBlack(0, 0, 0);

// "MY_BRUSH" from the dialog's client origin: rows 1, 3, 5, 7 alternate white
// and light grey from white; the even rows are light grey.
QColor PatternAt(int x, int y) { return (y % 2 == 1 && x % 2 == 0) ? kWhite : kGrey; }

struct CapsRow {
  // Becomes the end of the generated test name, so it has to be unique within the suite and made
  // of letters, digits or underscores.
  const char* name;
  int colors;
  bool color;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the row type's namespace;
// without it a failure prints the row as raw bytes.
void PrintTo(const CapsRow& r, std::ostream* os) { *os << r.name; }

class Caps : public ::testing::TestWithParam<CapsRow> {
 protected:
  // As a fixture member it is built before the test body creates a widget and outlives the widgets
  // local to that body.
  platform::sim::Desktop desk;
};

// A true-colour screen reports -1 colours and is a colour display; a plain
// "above 7" would give it the monochrome look.
TEST_P(Caps, ChooseTheLook) {
  // The last argument is 4 for each row but the true-colour one, so Eight and Seven differ only in
  // the colour count.
  desk.setDisplayCaps(GetParam().colors, 1, GetParam().colors == -1 ? 24 : 4);
  // The call without an argument has to follow the display set above, and the one given the count
  // must agree with it.
  EXPECT_EQ(ColorDisplay(), GetParam().color);
  EXPECT_EQ(ColorDisplay(GetParam().colors), GetParam().color);
}

// 8 and 7 sit on either side of the limit; -1 is below it and must still come out as colour.
INSTANTIATE_TEST_SUITE_P(Displays, Caps,
                         ::testing::Values(CapsRow{"TrueColour", -1, true}, CapsRow{"Sixteen", 16, true},
                                           CapsRow{"Eight", 8, true}, CapsRow{"Seven", 7, false},
                                           CapsRow{"Monochrome", 2, false}),
                         [](const auto& info) { return std::string(info.param.name); });

class Look : public ::testing::Test {
 protected:
  // Grabbing renders the widget and its children without it having to be shown. The fixed format
  // matters where two images are compared whole, because QImage equality also compares the format.
  QImage shot(QWidget& w) { return w.grab().toImage().convertToFormat(QImage::Format_RGB32); }
  platform::sim::Desktop desk;
};

TEST_F(Look, TheColouredBackgroundIsThePatternFromTheClientOrigin) {
  AboutDialog about(nullptr, MakeDialogLook(true));
  const QImage image = shot(about);
  // The top-left corner, outside the panel, and a stretch between the panel and OK.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(image.pixelColor(x, y), PatternAt(x, y)) << x << "," << y;
  const DialogBase base = about.Base();
  // The panel ends at unit 10 + 140 = 150 and OK starts at 154, so unit 151 lies in between. The
  // two extra pixels keep the row off the sunken frame's bottom line, which is drawn just below
  // the panel.
  const int top = UnitsToPixelsY(151, base) + 2;
  for (int x = 0; x < 16; ++x) EXPECT_EQ(image.pixelColor(x, top), PatternAt(x, top)) << x;
}

TEST_F(Look, TheColouredLookPutsTextsAndCheckBoxesOnGreyAndTextInBlack) {
  static const ControlTemplate controls[] = {
      {10, ControlKind::Text, "Active tool", {4, 4, 60, 8}},
      {11, ControlKind::CheckBox, "Play sound", {4, 16, 60, 12}},
      {12, ControlKind::DropDownCombo, "", {4, 32, 60, 40}},
  };
  // The count is passed beside the array, so a control added above needs the 3 raised too.
  const DialogTemplate form{"Look", {0, 0, 80, 60}, true, "", 8, controls, 3};
  LookDialog colour(nullptr, form, MakeDialogLook(true));
  const QImage image = shot(colour);
  for (int id : {10, 11}) {
    const QRect r = colour.Control(id)->geometry();
    // Two neighbouring rows are sampled because the pattern has white only on odd rows; an even
    // row alone would be grey with or without it.
    EXPECT_EQ(image.pixelColor(r.right() - 1, r.top() + 1), kGrey) << id << ": solid, not the pattern";
    EXPECT_EQ(image.pixelColor(r.right() - 1, r.top() + 2), kGrey) << id;
    EXPECT_EQ(colour.Control(id)->palette().color(QPalette::WindowText), kBlack) << id;
  }
  EXPECT_EQ(colour.Control(12)->palette().color(QPalette::Base), kGrey);
  EXPECT_EQ(colour.Control(12)->palette().color(QPalette::Text), kBlack);

  LookDialog plain(nullptr, form, MakeDialogLook(false));
  // The plain look must leave the platform's own palette in force, so the expected brushes are
  // read from the application instead of being written out as colours.
  const QPalette platform = QApplication::palette(&plain);
  EXPECT_EQ(plain.palette().brush(QPalette::Window), platform.brush(QPalette::Window));
  EXPECT_EQ(plain.Control(12)->palette().color(QPalette::Base), platform.color(QPalette::Base));
  EXPECT_FALSE(plain.Control(10)->autoFillBackground());
}

// A template's dialog sits at its units from the owner's client origin, its
// focus starts on the first control that takes it, and Tab follows the template.
TEST_F(Look, ATemplateIsPlacedOnItsOwnerAndTabbedInItsOrder) {
  // The panel and the text come first but take no focus, so the combo box, 151, is where the focus
  // is expected to start.
  static const ControlTemplate controls[] = {
      {3001, ControlKind::FramedPanel, "", {7, 5, 102, 45}},
      {-1, ControlKind::Text, "Select a directory", {13, 9, 89, 18}},
      {151, ControlKind::DropDownCombo, "", {13, 29, 89, 75}},
      {153, ControlKind::CheckBox, "Play sound", {12, 50, 48, 12}},
      {1, ControlKind::DefaultButton, "&OK", {41, 56, 35, 14}},
  };
  const DialogTemplate form{"Slide Directory", {13, 22, 116, 77}, false, "", 8, controls, 5};
  QWidget owner;
  // An owner away from the screen's corner makes a position that ignores the owner show up as a
  // wrong result.
  owner.setGeometry(100, 80, 400, 300);
  owner.show();
  LookDialog d(&owner, form, MakeDialogLook(true));
  const DialogBase base = d.Base();
  // Checked before show(), so the constructor must already have placed and sized the dialog.
  EXPECT_EQ(d.pos(), owner.mapToGlobal(QPoint(UnitsToPixelsX(13, base), UnitsToPixelsY(22, base))));
  EXPECT_EQ(d.size(), QSize(UnitsToPixelsX(116, base), UnitsToPixelsY(77, base)));
  d.show();
  // A widget reports focus only while its window is the active one.
  QApplication::setActiveWindow(&d);
  // The focus may sit on a child inside the combo box, so an ancestor counts as well. This is an
  // ASSERT because the key clicks below go to the focus widget, which must not be null.
  ASSERT_TRUE(d.Control(151)->hasFocus() || d.Control(151)->isAncestorOf(QApplication::focusWidget()));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.Control(153));
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), d.Control(1));
  int commands = 0;
  // Escape has to close the dialog without reporting any command to its owner.
  d.Command = [&](int) { ++commands; };
  QTest::keyClick(&d, Qt::Key_Escape);
  EXPECT_FALSE(d.isVisible());
  EXPECT_EQ(commands, 0);
  owner.hide();
}

struct FrameRow {
  const char* name;
  // Picks the look to build and also which background is expected where the frame draws nothing.
  bool color;
  // The frame's colour at (x, y), panel-relative, for a panel of w x h; an
  // invalid colour where the frame draws nothing.
  std::function<QColor(int x, int y, int w, int h)> line;
};
void PrintTo(const FrameRow& r, std::ostream* os) { *os << r.name; }

// Look already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class PanelFrame : public Look, public ::testing::WithParamInterface<FrameRow> {};

// Around the panel's edge every pixel is the frame's or the background's;
// the corner gaps stay background.
TEST_P(PanelFrame, DrawsItsLinesAndNothingElse) {
  const FrameRow& row = GetParam();
  AboutDialog about(nullptr, MakeDialogLook(row.color));
  const QImage image = shot(about);
  const QRect panel = about.Control(kAboutPanel)->geometry();
  const DialogBase base = about.Base();
  EXPECT_EQ(panel, QRect(UnitsToPixelsX(17, base), UnitsToPixelsY(10, base), UnitsToPixelsX(135, base),
                         UnitsToPixelsY(140, base)));
  const QColor plain = about.palette().color(QPalette::Window);
  const int w = panel.width(), h = panel.height();
  int lines = 0;
  // Covers a band from three pixels outside the panel to three pixels inside, so a line drawn one
  // pixel off or too long is caught.
  for (int y = -3; y <= h + 2; ++y)
    for (int x = -3; x <= w + 2; ++x) {
      if (x > 2 && x < w - 3 && y > 2 && y < h - 3) continue;  // the panel's inside holds its controls
      const QColor line = row.line(x, y, w, h);
      const QColor background = row.color ? PatternAt(panel.x() + x, panel.y() + y) : plain;
      lines += line.isValid();
      // ASSERT stops at the first wrong pixel; a shifted frame would otherwise report hundreds.
      ASSERT_EQ(image.pixelColor(panel.x() + x, panel.y() + y), line.isValid() ? line : background)
          << x << "," << y;
    }
  // Counts the expected pixels so that a row whose function returns too few lines cannot pass
  // unnoticed. For a 10 x 8 panel the sunken frame has 11 + 8 + 9 + 9 = 37 pixels, and the black
  // one 20 + 16 - 4 = 32, its corners being shared.
  EXPECT_EQ(lines, row.color ? (w + 1) + h + (w - 1) + (h + 1) : 2 * w + 2 * h - 4);
}

INSTANTIATE_TEST_SUITE_P(
    Looks, PanelFrame,
    ::testing::Values(FrameRow{"Sunken", true,
                               [](int x, int y, int w, int h) {
                                 // The sunken frame lies wholly outside the panel, at -1 and at w
                                 // or h. The dark lines own the top-left corner and the white ones
                                 // the bottom-right; (w, -1), (-1, h) and (w - 1, h) belong to
                                 // neither and stay background.
                                 if (y == -1 && x >= -1 && x < w) return kDark;
                                 if (x == -1 && y >= 0 && y < h) return kDark;
                                 if (y == h && x >= 0 && x < w - 1) return kWhite;
                                 if (x == w && y >= 0 && y <= h) return kWhite;
                                 return QColor();
                               }},
                      FrameRow{"Black", false,
                               [](int x, int y, int w, int h) {
                                 // The black frame lies on the panel's own outermost pixels. This
                                 // test alone also holds on the edges' extensions, such as (-2,
                                 // 0), hence the range check in the return.
                                 const bool edge = (y == 0 || y == h - 1 || x == 0 || x == w - 1);
                                 return edge && x >= 0 && x < w && y >= 0 && y < h ? kBlack : QColor();
                               }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- About ------------------------------------------------------------------------

struct AboutRow {
  const char* name;
  int id;
  // UTF-8, and compared only when the control proves to be a label or a push button.
  const char* text;
  UnitRect units;
};
void PrintTo(const AboutRow& r, std::ostream* os) { *os << r.name; }

class AboutControl : public Look, public ::testing::WithParamInterface<AboutRow> {};

TEST_P(AboutControl, SitsAtItsUnits) {
  const AboutRow& r = GetParam();
  AboutDialog about(nullptr);
  // The dialog's own base: 10-point Arial as fontconfig matches it.
  const QFontMetrics m(about.font());
  EXPECT_EQ(about.Base().charWidth, m.averageCharWidth());
  EXPECT_EQ(about.Base().charHeight, m.height());
  QWidget* w = about.Control(r.id);
  ASSERT_NE(w, nullptr);
  // Repeats the conversion on its own instead of calling the code under test: quarters of the
  // character width across, eighths of its height down. With a width of 6, x = 17 gives 25.5,
  // rounded to 26, and the panel's 135 gives 202.5, rounded to 203.
  auto px = [](int units, int b, int div) { return static_cast<int>(std::lround(units * b / double(div))); };
  EXPECT_EQ(w->geometry(), QRect(px(r.units.x, m.averageCharWidth(), 4), px(r.units.y, m.height(), 8),
                                 px(r.units.cx, m.averageCharWidth(), 4), px(r.units.cy, m.height(), 8)));
  if (auto* label = qobject_cast<QLabel*>(w)) {
    EXPECT_EQ(label->text(), QString::fromUtf8(r.text));
    EXPECT_EQ(label->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
  }
  if (auto* button = qobject_cast<QPushButton*>(w)) {
    EXPECT_EQ(button->text(), QString::fromUtf8(r.text));
    EXPECT_TRUE(button->isDefault());
  }
}

INSTANTIATE_TEST_SUITE_P(Template, AboutControl,
                         ::testing::Values(AboutRow{"Panel", kAboutPanel, "", {17, 10, 135, 140}},
                                           AboutRow{"Name", kAboutName, "Orvanta\u2122", {22, 17, 125, 9}},
                                           AboutRow{"Version", kAboutVersion, "Ver 2.0 - February 16, 1995",
                                                    {22, 33, 125, 12}},
                                           AboutRow{"Ok", kAboutOk, "&OK", {67, 154, 38, 15}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Look, AboutIsTheProductsDialogWithItsIcon) {
  AboutDialog about(nullptr);
  EXPECT_EQ(about.windowTitle(), "About ...");
  // QFont::family() gives the family asked for, so this holds even where another font is
  // substituted.
  EXPECT_EQ(about.font().family(), "Arial");
  EXPECT_EQ(about.font().pointSize(), 10);
  const DialogBase base = about.Base();
  EXPECT_EQ(about.size(), QSize(UnitsToPixelsX(169, base), UnitsToPixelsY(175, base)));
  // Equal limits mean the user cannot resize the dialog.
  EXPECT_EQ(about.minimumSize(), about.maximumSize());

  // The icon is recognised by being a label with a pixmap, since it is not looked up by an id
  // here.
  QLabel* icon = nullptr;
  for (QLabel* l : about.findChildren<QLabel*>())
    if (!l->pixmap().isNull()) icon = l;
  ASSERT_NE(icon, nullptr);
  // Only the position is scaled from units; the size stays 32 x 32 pixels whatever the font.
  EXPECT_EQ(icon->geometry(), QRect(UnitsToPixelsX(77, base), UnitsToPixelsY(49, base), 32, 32));
  const platform::gdi::Bitmap bitmap = user::LoadBitmapResource("Toolbox_Icon");
  // Rules out an empty handle and a missing surface before both are dereferenced below.
  ASSERT_TRUE(bitmap && bitmap->surface);
  EXPECT_EQ(shot(about).copy(icon->geometry()), SurfaceImage(*bitmap->surface));
}

struct CloseRow {
  const char* name;
  std::function<void(AboutDialog&)> close;
};
void PrintTo(const CloseRow& r, std::ostream* os) { *os << r.name; }

class AboutCloses : public Look, public ::testing::WithParamInterface<CloseRow> {};

TEST_P(AboutCloses, WithOkEnterOrEsc) {
  AboutDialog about(nullptr);
  about.show();
  QApplication::setActiveWindow(&about);
  ASSERT_TRUE(about.Control(kAboutOk)->hasFocus()) << "the focus starts on OK, its only control that takes it";
  GetParam().close(about);
  EXPECT_FALSE(about.isVisible());
}

// Both keys are sent to the dialog itself, not to the focused button, so the dialog has to handle
// them.
INSTANTIATE_TEST_SUITE_P(
    Keys, AboutCloses,
    ::testing::Values(CloseRow{"Ok", [](AboutDialog& d) { qobject_cast<QPushButton*>(d.Control(kAboutOk))->click(); }},
                      CloseRow{"Enter", [](AboutDialog& d) { QTest::keyClick(&d, Qt::Key_Return); }},
                      CloseRow{"Esc", [](AboutDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen's About opens one modal dialog, centred over the screen.
TEST_F(Look, TheScreenOpensAboutModalOverItself) {
  const user::Hwnd main = user::CreateWindowObject({}, {});
  ConfigurationScreen screen(main);
  screen.Show();
  screen.ShowAbout();
  AboutDialog* about = screen.About();
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(about->isVisible());
  EXPECT_TRUE(about->isModal());
  EXPECT_EQ(about->parentWidget(), screen.Dialog());
  // Centred as a window: the client areas' centres differ by the window frame's top-left at most.
  const QPoint offset = about->geometry().center() - screen.Dialog()->geometry().center();
  // The frame's thickness at the left and top, zero where windows have no frame. The limit below
  // is then still one pixel, as integer centres can differ by that much through rounding.
  const QPoint frame = about->geometry().topLeft() - about->frameGeometry().topLeft();
  EXPECT_LE(std::abs(offset.x()), std::max(1, frame.x())) << offset.x();
  EXPECT_LE(std::abs(offset.y()), std::max(1, frame.y())) << offset.y();
  // A second call while the dialog is open must keep the same object and not stack another on top.
  screen.ShowAbout();
  EXPECT_EQ(screen.About(), about);
  EXPECT_EQ(screen.Dialog()->findChildren<AboutDialog*>().size(), 1u);
  QTest::keyClick(about, Qt::Key_Escape);
  // No event loop runs in the test, so pending deferred deletions are delivered by hand. The local
  // pointer must not be used after this.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(screen.About(), nullptr) << "gone when closed";
  screen.Hide();
}

}  // namespace
}  // namespace orvanta::config
