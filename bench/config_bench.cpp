// The configuration screen's lists under Qt's offscreen platform: a pointer
// move during a slide drag beside a repaint of one line's rectangle, and a
// one-line wheel scroll of the owner-drawn tool list beside the same scroll
// of a plain text list with lines as high.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QWheelEvent>
#include <memory>

#include "config/dnd_list_box.h"
#include "config/tool_list.h"
#include "model/catalogue.h"
#include "platform/user/resources.h"

// Builds small widget fixtures, feeds them synthetic events and times the handling. Events go
// straight to a list's viewport with sendEvent, and processEvents inside the timed loop makes the
// queued painting count as part of each step. Both fixtures take the one shared application from
// App(), which sets up the platform, resources and wheel step on first use. Setup and the first
// showing stay outside the timed loops.
void RegisterProgramResources();

namespace {

using orvanta::config::DndListBox;

// Built once and never deleted. The platform variable must be set before the QApplication is
// constructed, and argc and argv are static because Qt keeps referring to them for the
// application's lifetime.
QApplication& App() {
  static int argc = 1;
  static char name[] = "config_bench";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    auto* a = new QApplication(argc, argv);
    RegisterProgramResources();
    QApplication::setWheelScrollLines(1);
    return a;
  }();
  return *app;
}

// Two slide lists on a window, the first with 20 lines of the dialog font's height.
struct SlideLists {
  SlideLists() {
    window.resize(300, 240);
    list = new DndListBox(&window, true, false, window.fontMetrics().height());
    list->setGeometry(10, 10, 90, 200);
    for (int i = 0; i < 20; ++i) {
      auto* item = new QListWidgetItem(QStringLiteral("slide%1").arg(i));
      item->setData(Qt::UserRole, item->text().toUtf8());
      list->Add(item);
    }
    window.show();
    QApplication::processEvents();
  }
  void mouse(QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent e(type, at, list->viewport()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &e);
  }
  // Declared ahead of the window: members are constructed in this order, and a QWidget needs an
  // existing QApplication.
  QApplication& app = App();
  QWidget window;
  DndListBox* list = nullptr;
};

void BM_DragPointerMove(benchmark::State& state) {
  SlideLists s;
  const QPoint start = s.list->visualItemRect(s.list->item(2)).center();
  s.mouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
  int dy = 0;
  for (auto _ : state) {
    // Alternates 1, 0, 1, 0, so each move differs from the last position while the pointer stays
    // within a pixel of the press.
    dy = dy == 0 ? 1 : 0;
    s.mouse(QEvent::MouseMove, start + QPoint(0, dy), Qt::LeftButton);
    QApplication::processEvents();
  }
  s.mouse(QEvent::MouseButtonRelease, start, Qt::NoButton);
}
BENCHMARK(BM_DragPointerMove);

void BM_LineRepaint(benchmark::State& state) {
  SlideLists s;
  const QRect line = s.list->visualItemRect(s.list->item(2));
  for (auto _ : state) {
    // update only queues the rectangle; the painting happens in processEvents below.
    s.list->viewport()->update(line);
    QApplication::processEvents();
  }
}
BENCHMARK(BM_LineRepaint);

// The tool list as the screen makes it, or a plain text list with 34-pixel lines.
struct ToolLists {
  explicit ToolLists(bool drawn) {
    tables.InitCatalogue();
    for (orvanta::model::CatalogueEntry& e : tables.ToolCatalogue)
      e.Bitmap = platform::user::LoadBitmapResource(e.BitmapId);
    list.setGeometry(0, 0, 160, 180);
    list.setSelectionMode(QAbstractItemView::MultiSelection);
    list.setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    list.setUniformItemSizes(true);
    // The view does not own its delegate, so the list is passed as parent to delete it. The tables
    // it points to are declared before the list and so outlive it.
    if (drawn) list.setItemDelegate(new orvanta::config::ToolLineDelegate(&tables, &list));
    for (int p = 1; p <= orvanta::model::LastSelectablePosition; ++p) {
      auto* item = new QListWidgetItem(QString::fromLatin1(tables.ToolCatalogue[static_cast<std::size_t>(p)].Name));
      item->setSizeHint(QSize(140, orvanta::config::kToolLineHeight));
      list.addItem(item);
      // Selection belongs to the list, so this works only after addItem.
      item->setSelected(p <= 9);
    }
    list.show();
    QApplication::processEvents();
  }
  QApplication& app = App();
  orvanta::model::ToolTables tables;
  QListWidget list;
};

void WheelScroll(benchmark::State& state, bool drawn) {
  ToolLists t(drawn);
  QWidget* v = t.list.viewport();
  const QPointF at(20, 20);
  bool down = true;
  for (auto _ : state) {
    // 120 is one wheel notch, which App() sets to one line; turning back each time keeps the list
    // near its top.
    QWheelEvent e(at, v->mapToGlobal(at), QPoint(), QPoint(0, down ? -120 : 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(v, &e);
    QApplication::processEvents();
    down = !down;
  }
  // One-line steps leave the bar at 0 after an even number of iterations and at 1 after an odd
  // number.
  if (t.list.verticalScrollBar()->value() > 1) state.SkipWithError("the wheel scrolled more than a line");
}
void BM_ToolListWheelScroll(benchmark::State& state) { WheelScroll(state, true); }
void BM_PlainListWheelScroll(benchmark::State& state) { WheelScroll(state, false); }
BENCHMARK(BM_ToolListWheelScroll);
BENCHMARK(BM_PlainListWheelScroll);

}  // namespace

BENCHMARK_MAIN();
