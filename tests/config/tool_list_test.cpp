// The tool list's lines as the presenter sees them: 34 pixels high, the
// line's fill, the trigger mark, the tool's picture and its name, each in
// its place, in both the selected and the plain colours.
#include "config/tool_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QListWidget>
#include <memory>
#include <ostream>
#include <string>

#include "config/configuration_screen.h"
#include "config/surface_image.h"
#include "model/catalogue.h"
#include "platform/sim/desktop.h"
#include "platform/user/resources.h"

namespace orvanta::config {
namespace {

namespace user = platform::user;

class ToolList : public ::testing::Test {
 protected:
  ToolList() {
    tables.InitTriggerTable([](const std::string&) {});
    tables.InitCatalogue();
    for (model::CatalogueEntry& e : tables.ToolCatalogue) e.Bitmap = user::LoadBitmapResource(e.BitmapId);
    for (int k = 0; k < 5; ++k) tables.TriggerTool(model::kFirstTrigger + k) = model::kNoTool;
    mainWindow = user::CreateWindowObject({}, {});
    screen = std::make_unique<ConfigurationScreen>(mainWindow, &tables);
    app::ScreenRecord r;
    for (int p = 1; p <= model::LastSelectablePosition; ++p) r.ToolNames.emplace_back(tables.ToolCatalogue[p].Name);
    screen->WriteRecord(r);
  }
  QListWidget* list() const { return qobject_cast<QListWidget*>(screen->Control(kToolList)); }
  int toolOf(int line) const { return tables.ToolCatalogue[static_cast<std::size_t>(line + 1)].ToolId; }
  // The line's pixels as the list shows them.
  QImage line(int i) const {
    const QRect r = list()->visualItemRect(list()->item(i));
    return list()->viewport()->grab(r).toImage().convertToFormat(QImage::Format_RGB32);
  }

  platform::sim::Desktop desk;
  model::ToolTables tables;
  user::Hwnd mainWindow = 0;
  std::unique_ptr<ConfigurationScreen> screen;
};

struct LineRow {
  const char* name;
  bool selected, bound;
};
void PrintTo(const LineRow& r, std::ostream* os) { *os << r.name; }

class ToolLine : public ToolList, public ::testing::WithParamInterface<LineRow> {};

TEST_P(ToolLine, ShowsItsPartsInTheirPlaces) {
  const LineRow& row = GetParam();
  const int i = 2;
  if (row.bound) tables.TriggerTool(152) = static_cast<std::uint8_t>(toolOf(i));
  list()->item(i)->setSelected(row.selected);
  const QColor fill = row.selected ? QColor(128, 128, 128) : QColor(192, 192, 192);
  const QColor text = row.selected ? Qt::white : Qt::black;

  EXPECT_EQ(list()->visualItemRect(list()->item(i)).height(), 34);
  const QImage shot = line(i);
  ASSERT_EQ(shot.height(), 34);
  // Between the picture and the name the line is its fill, top to bottom.
  for (int y = 0; y < 34; ++y) ASSERT_EQ(shot.pixelColor(38, y), fill) << y;

  // The mark's rows: 0 bits in the text colour, 1 bits in the fill; no mark, all fill.
  const platform::gdi::Bitmap mark = user::LoadBitmapResource(kTriggerMarkBitmap);
  ASSERT_TRUE(mark && mark->surface);
  ASSERT_EQ(mark->surface->width(), 7);
  ASSERT_EQ(mark->surface->height(), 16);
  int dark = 0;
  for (int my : {9, 12, 15})
    for (int mx = 0; mx < 7; ++mx) {
      const bool one = (mark->surface->row(my)[mx] & platform::gdi::kColorBits) != 0;
      dark += one ? 0 : 1;
      const QColor want = row.bound && !one ? text : fill;
      EXPECT_EQ(shot.pixelColor(2 + mx, 10 + my), want) << mx << "," << my;
    }
  EXPECT_GT(dark, 0) << "the rows checked hold part of the mouse";

  // The picture, pixel for pixel as its resource.
  const QImage picture = SurfaceImage(*tables.ToolCatalogue[static_cast<std::size_t>(i + 1)].Bitmap->surface);
  ASSERT_EQ(picture.size(), QSize(24, 24));
  EXPECT_EQ(shot.copy(11, 5, 24, 24), picture);

  // The name: its first pixels that are not fill lie from x 43 on, and some
  // are nearer the text colour than the fill (the glyphs' edges are smoothed).
  const auto distance = [](const QColor& a, const QColor& b) { return std::abs(a.red() - b.red()); };
  int first = shot.width();
  bool textColour = false;
  for (int y = 10; y < 34; ++y)
    for (int x = 36; x < shot.width(); ++x)
      if (shot.pixelColor(x, y) != fill) {
        first = std::min(first, x);
        textColour = textColour || distance(shot.pixelColor(x, y), text) < distance(shot.pixelColor(x, y), fill);
      }
  EXPECT_GE(first, 43);
  EXPECT_LE(first, 43 + 3);
  EXPECT_TRUE(textColour);
  if (::testing::Test::HasFailure()) shot.save(QString("/tmp/tool-line-%1.png").arg(row.name));
}

INSTANTIATE_TEST_SUITE_P(Lines, ToolLine,
                         ::testing::Values(LineRow{"PlainUnbound", false, false}, LineRow{"PlainBound", false, true},
                                           LineRow{"SelectedUnbound", true, false},
                                           LineRow{"SelectedBound", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A binding changed in the tables shows as soon as the list repaints.
TEST_F(ToolList, TheMarkFollowsTheBindingOnARepaint) {
  const QColor black(Qt::black);
  auto markShown = [&] {
    const QImage shot = line(0);
    for (int y = 10; y < 26; ++y)
      for (int x = 2; x < 9; ++x)
        if (shot.pixelColor(x, y) == black) return true;
    return false;
  };
  EXPECT_FALSE(markShown());
  tables.TriggerTool(153) = static_cast<std::uint8_t>(toolOf(0));
  screen->RepaintToolList();
  EXPECT_TRUE(markShown());
  tables.ClearTriggersFor(toolOf(0));
  screen->RepaintToolList();
  EXPECT_FALSE(markShown());
}

// The current line of the focused list has a dotted edge: every other pixel
// of it inverted, from the top-left corner; the lines around it have none.
TEST_F(ToolList, TheFocusedListsCurrentLineHasADottedEdge) {
  screen->Show();
  QApplication::setActiveWindow(screen->Dialog());
  list()->setFocus();
  list()->setCurrentRow(1, QItemSelectionModel::NoUpdate);
  ASSERT_TRUE(list()->hasFocus());
  const QImage shot = line(1);
  const QColor grey(192, 192, 192), inverted(63, 63, 63);
  EXPECT_EQ(shot.pixelColor(0, 0), inverted);
  EXPECT_EQ(shot.pixelColor(1, 0), grey);
  EXPECT_EQ(shot.pixelColor(2, 0), inverted);
  EXPECT_EQ(shot.pixelColor(0, 2), inverted);
  EXPECT_EQ(shot.pixelColor(0, 3), grey);
  EXPECT_EQ(shot.pixelColor(1, 1), grey) << "inside the edge nothing changes";
  EXPECT_EQ(line(0).pixelColor(0, 0), grey);
  EXPECT_EQ(line(2).pixelColor(0, 0), grey);
  screen->Hide();
}

// Without tables (or with a picture missing) the places stay filled.
TEST_F(ToolList, WithoutTablesTheLinesShowTheirNamesOnTheFill) {
  ConfigurationScreen plain(mainWindow);
  app::ScreenRecord r;
  r.ToolNames = {"Pen", "Tick"};
  plain.WriteRecord(r);
  auto* l = qobject_cast<QListWidget*>(plain.Control(kToolList));
  const QImage shot = l->viewport()->grab(l->visualItemRect(l->item(0))).toImage();
  for (int y = 0; y < 34; ++y)
    for (int x = 0; x < 43; ++x) ASSERT_EQ(shot.pixelColor(x, y), QColor(192, 192, 192)) << x << "," << y;
}

}  // namespace
}  // namespace orvanta::config
