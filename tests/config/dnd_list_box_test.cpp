// The slide lists' drag and drop on the configuration screen: lines moved
// within a list and between the two, the drops that are refused with a
// beep, the selection afterwards, and the outline that follows the pointer.
#include "config/dnd_list_box.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QPushButton>
#include <QTest>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "config/configuration_screen.h"
#include "platform/sim/desktop.h"

namespace orvanta::config {
namespace {

namespace user = platform::user;
using Lines = std::vector<std::string>;

class Drag : public ::testing::Test {
 protected:
  Drag() {
    mainWindow = user::CreateWindowObject({}, {});
    screen = std::make_unique<ConfigurationScreen>(mainWindow);
  }
  ~Drag() override { screen->Hide(); }

  void fill(Lines captured, Lines show) {
    app::ScreenRecord r;
    r.CapturedNames = std::move(captured);
    r.ShowNames = std::move(show);
    screen->WriteRecord(r);
    screen->Show();
    QApplication::setActiveWindow(screen->Dialog());
  }
  DndListBox* list(int id) const { return qobject_cast<DndListBox*>(screen->Control(id)); }
  DndListBox* captured() const { return list(kCapturedList); }
  DndListBox* show() const { return list(kShowList); }
  static Lines lines(const DndListBox* l) {
    Lines out;
    for (int i = 0; i < l->count(); ++i) out.push_back(l->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    return out;
  }
  static Lines selected(const DndListBox* l) {
    Lines out;
    for (const QListWidgetItem* item : l->selectedItems()) out.push_back(item->data(Qt::UserRole).toByteArray().toStdString());
    return out;
  }
  static QPoint lineCentre(const DndListBox* l, int line) { return l->visualItemRect(l->item(line)).center(); }

  // The presenter's drag: a press on `line` of `from`, two moves, and the
  // release at the global point `to`; the source's viewport holds the grab.
  void drag(DndListBox* from, int line, QPoint to) {
    QWidget* v = from->viewport();
    const QPoint start = lineCentre(from, line);
    QTest::mousePress(v, Qt::LeftButton, {}, start);
    const QPoint end = v->mapFromGlobal(to);
    QTest::mouseMove(v, (start + end) / 2);
    QTest::mouseMove(v, end);
    QTest::mouseRelease(v, Qt::LeftButton, {}, end);
    desk.settle();
  }
  // A global point on line `line` of `l`, or just below its last line.
  static QPoint onLine(const DndListBox* l, int line) { return l->viewport()->mapToGlobal(lineCentre(l, line)); }
  static QPoint belowLast(const DndListBox* l) {
    return l->viewport()->mapToGlobal(QPoint(10, l->count() * l->LineHeight() + l->LineHeight() / 2));
  }

  platform::sim::Desktop desk;
  user::Hwnd mainWindow = 0;
  std::unique_ptr<ConfigurationScreen> screen;
};

// ---- within a list --------------------------------------------------------------

struct MoveRow {
  const char* name;
  int line;
  int onto;  // -1: below the last line
  Lines after;
  std::string selected;
};
void PrintTo(const MoveRow& r, std::ostream* os) { *os << r.name; }

class MoveWithin : public Drag, public ::testing::WithParamInterface<MoveRow> {};

// The moved line lands just before the line it was dropped on, or last.
TEST_P(MoveWithin, PutsTheLineBeforeTheOneUnderThePointer) {
  const MoveRow& r = GetParam();
  for (const int id : {kShowList, kCapturedList}) {
    fill({}, {});
    fill(id == kShowList ? Lines{} : Lines{"a", "b", "c", "d"}, id == kShowList ? Lines{"a", "b", "c", "d"} : Lines{});
    DndListBox* l = list(id);
    drag(l, r.line, r.onto < 0 ? belowLast(l) : onLine(l, r.onto));
    EXPECT_EQ(lines(l), r.after) << id;
    EXPECT_EQ(selected(l), Lines{r.selected}) << id;
    EXPECT_EQ(desk.beeps().size(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(Lists, MoveWithin,
                         ::testing::Values(MoveRow{"FirstOntoThird", 0, 2, {"b", "a", "c", "d"}, "a"},
                                           MoveRow{"LastOntoFirst", 3, 0, {"d", "a", "b", "c"}, "d"},
                                           MoveRow{"SecondBelowTheLast", 1, -1, {"a", "c", "d", "b"}, "b"},
                                           MoveRow{"SecondOntoTheNext", 1, 2, {"a", "b", "c", "d"}, "b"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- between the lists -------------------------------------------------------------

// The captured list keeps its lines sorted however they come: before the
// first line, between two, after the last, next to an equal one.
TEST_F(Drag, TheCapturedListSortsTheLinesItIsFilledWith) {
  fill({"m", "c", "x", "a", "c", "b", "z", "n"}, {});
  EXPECT_EQ(lines(captured()), (Lines{"a", "b", "c", "c", "m", "n", "x", "z"}));
  fill({}, {"m", "c", "x"});
  EXPECT_EQ(lines(show()), (Lines{"m", "c", "x"})) << "the show keeps its order";
}

TEST_F(Drag, FromTheShowIntoCapturedTheLineLandsSortedWhateverTheRow) {
  for (int row : {0, 2}) {
    fill({"b", "d", "f"}, {"x", "c", "y"});
    drag(show(), 1, onLine(captured(), row));
    EXPECT_EQ(lines(captured()), (Lines{"b", "c", "d", "f"})) << row;
    EXPECT_EQ(lines(show()), (Lines{"x", "y"})) << "the line left the show";
    EXPECT_EQ(selected(captured()), Lines{"c"});
    EXPECT_TRUE(selected(show()).empty());
    EXPECT_TRUE(captured()->hasFocus()) << "the list that took the line has the focus";
  }
}

TEST_F(Drag, FromCapturedIntoTheShowTheLineLandsAtTheRow) {
  struct Row {
    const char* name;
    std::function<QPoint(const DndListBox*)> at;
    Lines show;
  };
  for (const Row& r : {Row{"OnTheSecondLine", [](const DndListBox* l) { return onLine(l, 1); }, {"x", "b", "y", "z"}},
                       Row{"OnTheFirstLine", [](const DndListBox* l) { return onLine(l, 0); }, {"b", "x", "y", "z"}},
                       Row{"BelowTheLast", [](const DndListBox* l) { return belowLast(l); }, {"x", "y", "z", "b"}}}) {
    fill({"a", "b", "c"}, {"x", "y", "z"});
    drag(captured(), 1, r.at(show()));
    EXPECT_EQ(lines(show()), r.show) << r.name;
    EXPECT_EQ(lines(captured()), (Lines{"a", "c"})) << r.name;
    EXPECT_EQ(selected(show()), Lines{"b"}) << r.name;
  }
}

// Back and forth, every line is in exactly one of the two lists.
TEST_F(Drag, EveryLineIsInExactlyOneList) {
  fill({"a", "b"}, {"c", "d"});
  drag(captured(), 0, onLine(show(), 1));
  drag(show(), 0, onLine(captured(), 0));
  drag(show(), 1, belowLast(captured()));
  drag(captured(), 2, onLine(show(), 0));
  Lines all = lines(captured());
  for (const std::string& s : lines(show())) all.push_back(s);
  std::sort(all.begin(), all.end());
  EXPECT_EQ(all, (Lines{"a", "b", "c", "d"}));
  EXPECT_EQ(lines(captured()), (Lines{"b", "c"}));
  EXPECT_EQ(lines(show()), (Lines{"d", "a"}));
}

// A slide named intro beside intro2 selects intro, not the first line that begins with its name.
TEST_F(Drag, TheMovedLineItselfIsSelected) {
  fill({"intro2", "zz"}, {"intro"});
  drag(show(), 0, onLine(captured(), 1));
  EXPECT_EQ(lines(captured()), (Lines{"intro", "intro2", "zz"}));
  EXPECT_EQ(selected(captured()), Lines{"intro"});
}

// ---- what changes nothing -------------------------------------------------------------

TEST_F(Drag, AClickWithoutMovingChangesNothing) {
  fill({}, {"a", "b", "c"});
  QTest::mousePress(show()->viewport(), Qt::LeftButton, {}, lineCentre(show(), 1));
  QTest::mouseRelease(show()->viewport(), Qt::LeftButton, {}, lineCentre(show(), 1));
  EXPECT_EQ(lines(show()), (Lines{"a", "b", "c"}));
  EXPECT_EQ(selected(show()), Lines{"b"}) << "the click selects as the list does";
  EXPECT_EQ(desk.beeps().size(), 0u);
}

TEST_F(Drag, ADropOnTheDraggedLineItselfChangesNothing) {
  fill({}, {"a", "b", "c"});
  const QPoint on = show()->viewport()->mapToGlobal(lineCentre(show(), 1) + QPoint(3, 1));
  drag(show(), 1, on);
  EXPECT_EQ(lines(show()), (Lines{"a", "b", "c"}));
  EXPECT_EQ(desk.beeps().size(), 0u);
}

TEST_F(Drag, AOneLineListKeepsItsLine) {
  fill({}, {"a"});
  drag(show(), 0, belowLast(show()));
  EXPECT_EQ(lines(show()), Lines{"a"});
  EXPECT_EQ(selected(show()), Lines{"a"});
}

// Below the last line a press starts nothing and keeps the selection.
TEST_F(Drag, APressBelowTheLastLineKeepsTheSelection) {
  fill({}, {"a", "b", "c"});
  show()->setCurrentRow(2);
  const QPoint below = show()->viewport()->mapFromGlobal(belowLast(show()));
  QTest::mousePress(show()->viewport(), Qt::LeftButton, {}, below);
  QTest::mouseMove(show()->viewport(), below - QPoint(0, 40));
  EXPECT_TRUE(show()->Outline().empty());
  QTest::mouseRelease(show()->viewport(), Qt::LeftButton, {}, below - QPoint(0, 40));
  EXPECT_EQ(lines(show()), (Lines{"a", "b", "c"}));
  EXPECT_EQ(selected(show()), Lines{"c"});
}

struct RefusedRow {
  const char* name;
  std::function<QPoint(const ConfigurationScreen&)> at;
};
void PrintTo(const RefusedRow& r, std::ostream* os) { *os << r.name; }

class RefusedDrop : public Drag, public ::testing::WithParamInterface<RefusedRow> {};

// Dropped where no other list of its kind is, the line stays; one beep says so.
TEST_P(RefusedDrop, BeepsOnceAndChangesNothing) {
  fill({"p", "q"}, {"a", "b", "c"});
  drag(show(), 1, GetParam().at(*screen));
  EXPECT_EQ(desk.beeps(), std::vector<unsigned>{0});
  EXPECT_EQ(lines(show()), (Lines{"a", "b", "c"}));
  EXPECT_EQ(lines(captured()), (Lines{"p", "q"}));
}

INSTANTIATE_TEST_SUITE_P(
    Places, RefusedDrop,
    ::testing::Values(
        RefusedRow{"OnAPushButton",
                   [](const ConfigurationScreen& s) {
                     QWidget* b = s.Control(kDeleteButton);
                     return b->mapToGlobal(b->rect().center());
                   }},
        RefusedRow{"OnTheDialog",
                   [](const ConfigurationScreen& s) {
                     const DialogBase base = s.Base();
                     return s.Dialog()->mapToGlobal(QPoint(UnitsToPixelsX(250, base), UnitsToPixelsY(20, base)));
                   }},
        RefusedRow{"BackOnTheSourcesBorder",
                   [](const ConfigurationScreen& s) {
                     QWidget* l = s.Control(kShowList);
                     return l->mapToGlobal(QPoint(0, l->height() / 2));
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- the outline ---------------------------------------------------------------------

QImage Shot(const DndListBox* l) { return l->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The list as it was with the one-pixel border of r inverted where it lies
// on the list.
QImage WithBorderInverted(QImage image, const QRect& r) {
  const auto invert = [&](int x, int y) {
    if (!image.rect().contains(x, y)) return;
    const QRgb p = image.pixel(x, y);
    image.setPixel(x, y, qRgb(255 - qRed(p), 255 - qGreen(p), 255 - qBlue(p)));
  };
  for (int x = r.left(); x <= r.right(); ++x) {
    invert(x, r.top());
    invert(x, r.bottom());
  }
  for (int y = r.top() + 1; y < r.bottom(); ++y) {
    invert(r.left(), y);
    invert(r.right(), y);
  }
  return image;
}

TEST_F(Drag, TheOutlineIsTheLinesBorderInvertedAndGoesWithTheRelease) {
  fill({}, {"a", "b", "c", "d"});
  DndListBox* l = show();
  QWidget* v = l->viewport();
  const QPoint start = lineCentre(l, 1);
  QTest::mousePress(v, Qt::LeftButton, {}, start);
  const QImage before = Shot(l);
  const QRect line = l->visualItemRect(l->item(1));

  struct Step {
    const char* name;
    QPoint by;
  };
  // Down and right, then half out of the list to the left: the outline is clipped to the list.
  for (const Step s : {Step{"Inside", {5, 7}}, Step{"ClippedOnTheLeft", {-v->width() / 2 - 10, 20}}}) {
    QTest::mouseMove(v, start + s.by);
    const QImage during = Shot(l);
    EXPECT_EQ(during, WithBorderInverted(before, line.translated(s.by))) << s.name;
  }
  // A line that changes while the drag runs shows its new text at once.
  const QRect fourth = l->visualItemRect(l->item(3));
  l->item(3)->setText("changed");
  QTest::mouseMove(v, start + QPoint(5, 7));
  EXPECT_NE(Shot(l).copy(fourth), before.copy(fourth));
  l->item(3)->setText("d");
  QTest::mouseMove(v, start + QPoint(5, 8));
  EXPECT_EQ(Shot(l), WithBorderInverted(before, line.translated(5, 8)));

  // Back onto the line itself and released: nothing moves, nothing stays.
  QTest::mouseMove(v, start + QPoint(2, 1));
  QTest::mouseRelease(v, Qt::LeftButton, {}, start + QPoint(2, 1));
  EXPECT_EQ(Shot(l), before);
  EXPECT_EQ(lines(l), (Lines{"a", "b", "c", "d"}));
}

// ---- the list's operations ---------------------------------------------------------

TEST_F(Drag, ItemTakenSelectsTheSameNumberOnlyWhenAsked) {
  fill({}, {"a", "b", "c"});
  show()->ItemTaken(2);
  EXPECT_EQ(lines(show()), (Lines{"a", "b"}));
  EXPECT_TRUE(selected(show()).empty());
  show()->SetSelectAfter(true);
  show()->ItemTaken(1);
  EXPECT_EQ(selected(show()), Lines{"a"}) << "past the end: the last line";

  DndListBox keeps(nullptr, false, false, 10);
  keeps.addItem("x");
  keeps.ItemTaken(0);
  EXPECT_EQ(keeps.count(), 1) << "a list that does not remove on drop keeps its line";
}

TEST_F(Drag, TheDragAreaIsTheDialogsClientAreaOnTheScreen) {
  fill({}, {"a"});
  const QPoint tl = screen->Dialog()->mapToGlobal(QPoint(0, 0));
  const platform::Rect want{tl.x(), tl.y(), tl.x() + screen->Dialog()->width(), tl.y() + screen->Dialog()->height()};
  EXPECT_EQ(show()->GetArea(), want);
  platform::Rect given{1, 2, 3, 4}, got;
  show()->SetArea(given);
  show()->DragStart(0, got);
  EXPECT_EQ(got, given);
}

TEST_F(Drag, RowsCountFromTheTopVisibleLine) {
  fill({}, Lines(40, "s"));
  DndListBox* l = show();
  const int h = l->LineHeight();
  EXPECT_EQ(h, screen->Base().charHeight);
  EXPECT_EQ(l->visualItemRect(l->item(0)).height(), h);
  EXPECT_EQ(l->RowAt(0), 0);
  EXPECT_EQ(l->RowAt(h - 1), 0);
  EXPECT_EQ(l->RowAt(3 * h), 3);
  l->scrollToItem(l->item(39));
  const int top = l->indexAt(QPoint(1, 1)).row();
  ASSERT_GT(top, 0);
  EXPECT_EQ(l->RowAt(h + 1), top + 1);
}

}  // namespace
}  // namespace orvanta::config
