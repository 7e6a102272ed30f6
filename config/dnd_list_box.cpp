#include "config/dnd_list_box.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include "platform/user/dialogs.h"

namespace orvanta::config {

namespace {

constexpr unsigned kDefaultBeep = 0;

platform::Rect FromQRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }
platform::Point FromQPoint(const QPoint& p) { return {p.x(), p.y()}; }

QByteArray Key(const QListWidgetItem* item) { return item->data(Qt::UserRole).toByteArray(); }

// Lines of one height and no hover: the outline's pixels are the only
// thing a pointer move changes.
class LineDelegate final : public QStyledItemDelegate {
 public:
  LineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), height_(height) {}
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QStyleOptionViewItem o = option;
    o.state &= ~QStyle::State_MouseOver;
    QStyledItemDelegate::paint(painter, o, index);
  }
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
  }

 private:
  int height_;
};

}  // namespace

DndListBox::DndListBox(QWidget* parent, bool removeOnDrop, bool addSorted, int lineHeight)
    : QListWidget(parent), RemoveOnDrop(removeOnDrop), AddSorted(addSorted), lineHeight_(lineHeight) {
  setSelectionMode(QAbstractItemView::SingleSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setUniformItemSizes(true);
  setSpacing(0);
  setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  setFrameShape(QFrame::Box);
  setLineWidth(1);
  setMouseTracking(false);
  viewport()->setAttribute(Qt::WA_Hover, false);
  setItemDelegate(new LineDelegate(lineHeight_, this));
  // Whatever changes the list's own picture makes the copy kept for a drag stale.
  const auto stale = [this] { picture_ = QPixmap(); };
  connect(model(), &QAbstractItemModel::dataChanged, this, stale);
  connect(model(), &QAbstractItemModel::rowsInserted, this, stale);
  connect(model(), &QAbstractItemModel::rowsRemoved, this, stale);
  connect(model(), &QAbstractItemModel::modelReset, this, stale);
  connect(model(), &QAbstractItemModel::layoutChanged, this, stale);
  connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, stale);
  connect(selectionModel(), &QItemSelectionModel::currentChanged, this, stale);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, stale);
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, stale);
}

void DndListBox::changeEvent(QEvent* event) {
  picture_ = QPixmap();
  QListWidget::changeEvent(event);
}

void DndListBox::resizeEvent(QResizeEvent* event) {
  picture_ = QPixmap();
  QListWidget::resizeEvent(event);
}

void DndListBox::focusInEvent(QFocusEvent* event) {
  picture_ = QPixmap();
  QListWidget::focusInEvent(event);
}

void DndListBox::focusOutEvent(QFocusEvent* event) {
  picture_ = QPixmap();
  QListWidget::focusOutEvent(event);
}

void DndListBox::Add(QListWidgetItem* item) {
  int at = count();
  if (AddSorted) {
    // A sorted list stays sorted: the line goes before the first greater
    // one, found by halving (a list of thousands of slides is filled line by
    // line at every start).
    const QByteArray key = Key(item);
    int low = 0;
    while (low < at) {
      const int mid = low + (at - low) / 2;
      if (key < Key(this->item(mid)))
        at = mid;
      else
        low = mid + 1;
    }
  }
  insertItem(at, item);
}

int DndListBox::RowAt(int y) const {
  // Lines scroll one at a time, so the scroll bar's value is the top line.
  const int top = verticalScrollBar()->value();
  return (y >= 0 ? y / lineHeight_ : -((-y + lineHeight_ - 1) / lineHeight_)) + top;
}

// Until one is given, the drag area is the parent's client area where it is
// on the screen now: the dialog is placed only after its controls are made,
// and may move.
platform::Rect DndListBox::GetArea() const {
  if (areaSet_ || !parentWidget()) return DragArea;
  const QWidget* p = parentWidget();
  const QPoint topLeft = p->mapToGlobal(QPoint(0, 0));
  return {topLeft.x(), topLeft.y(), topLeft.x() + p->width(), topLeft.y() + p->height()};
}
void DndListBox::SetArea(const platform::Rect& area) {
  DragArea = area;
  areaSet_ = true;
}
void DndListBox::SetSelectAfter(bool selectAfterRemove) { SelectAfterRemove = selectAfterRemove; }
void DndListBox::DragStart(int, platform::Rect& area) { area = GetArea(); }

platform::Rect DndListBox::Outline() const { return Dragging && Moved ? DragRect : platform::Rect{}; }

void DndListBox::selectOnly(int line) {
  clearSelection();
  if (line >= 0 && line < count()) setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

void DndListBox::MoveItem(int from, int to) {
  if (from < 0 || from >= count()) return;
  QListWidgetItem* item = takeItem(from);
  int at = to == -1 ? count() : (to > from ? to - 1 : to);
  at = std::clamp(at, 0, count());
  insertItem(at, item);
  selectOnly(at);
}

bool DndListBox::DropItem(const DndListBox& source, int line, int screenY) {
  const QListWidgetItem* from = source.item(line);
  if (!from) return false;
  const int y = std::max(0, viewport()->mapFromGlobal(QPoint(0, screenY)).y());
  int t = RowAt(y);
  if (t > count() - 1) t = -1;
  QListWidgetItem* copy = from->clone();
  if (AddSorted)
    Add(copy);
  else
    insertItem(t == -1 ? count() : t, copy);
  selectOnly(row(copy));
  setFocus(Qt::MouseFocusReason);
  return true;
}

void DndListBox::ItemTaken(int line) {
  if (!RemoveOnDrop || line < 0 || line >= count()) return;
  delete takeItem(line);
  if (SelectAfterRemove && count() > 0)
    selectOnly(std::min(line, count() - 1));
  else
    clearSelection();
}

void DndListBox::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || Dragging) {
    QListWidget::mousePressEvent(event);
    return;
  }
  LastPoint = FromQPoint(event->position().toPoint());
  const int i = RowAt(LastPoint.y);
  // Below the last line the press is the list's no-op: the selection stays.
  if (i < 0 || i > count() - 1) return;
  selectOnly(i);
  ItemRect = FromQRect(visualItemRect(item(i)));
  DragRect = ItemRect;
  if (DragRect.contains(LastPoint)) {
    Dragging = true;
    platform::Rect area = GetArea();
    DragStart(i, area);
    Moved = false;
  }
  QListWidget::mousePressEvent(event);
}

void DndListBox::mouseMoveEvent(QMouseEvent* event) {
  if (!Dragging) return;
  if (picture_.isNull()) {
    picturing_ = true;
    picture_ = viewport()->grab();
    picturing_ = false;
  }
  const platform::Point p = FromQPoint(event->position().toPoint());
  const platform::Rect old = DragRect;
  const bool shown = Moved;
  Moved = true;
  DragRect = DragRect.offset(p.x - LastPoint.x, p.y - LastPoint.y);
  LastPoint = p;
  if (shown) updateOutline(old);
  updateOutline(DragRect);
}

void DndListBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !Dragging) {
    QListWidget::mouseReleaseEvent(event);
    return;
  }
  const bool moved = Moved;
  Dragging = false;
  Moved = false;
  picture_ = QPixmap();
  if (!moved) {
    QListWidget::mouseReleaseEvent(event);
    return;
  }
  // After a drag the item view does not see the release: it would select
  // the line under the pointer. Its press is over all the same.
  updateOutline(DragRect);
  drop(event->position().toPoint());
  setState(QAbstractItemView::NoState);
}

void DndListBox::drop(const QPoint& at) {
  const int selected = currentRow() >= 0 && item(currentRow())->isSelected() ? currentRow() : -1;
  if (selected < 0) return;
  const platform::Point p = FromQPoint(at);
  if (FromQRect(viewport()->rect()).contains(p)) {
    if (ItemRect.contains(p) || count() == 1) return;
    int t = RowAt(p.y);
    if (t > count()) t = -1;
    MoveItem(selected, t);
    return;
  }
  // Outside: the first list of this kind whose window holds the point
  // strictly, else the parent's child under it.
  QWidget* parent = parentWidget();
  if (!parent) {
    platform::user::MessageBeep(kDefaultBeep);
    return;
  }
  const QPoint s = viewport()->mapToGlobal(at);
  QWidget* target = nullptr;
  for (QObject* child : parent->children()) {
    auto* list = qobject_cast<DndListBox*>(child);
    if (!list || !list->isVisible()) continue;
    const QPoint tl = list->mapToGlobal(QPoint(0, 0));
    if (tl.x() < s.x() && s.x() < tl.x() + list->width() && tl.y() < s.y() && s.y() < tl.y() + list->height()) {
      target = list;
      break;
    }
  }
  if (!target) {
    target = parent->childAt(parent->mapFromGlobal(s));
    while (target && target->parentWidget() != parent) target = target->parentWidget();
    if (!target && parent->rect().contains(parent->mapFromGlobal(s))) target = parent;
  }
  auto* list = qobject_cast<DndListBox*>(target);
  if (!target || target == parent || target == this || !list) {
    platform::user::MessageBeep(kDefaultBeep);
    return;
  }
  if (list->DropItem(*this, selected, s.y())) ItemTaken(selected);
}

// Only the outline's own pixels change: its four edges are repainted, the
// inside keeps what the list drew.
void DndListBox::updateOutline(const platform::Rect& r) {
  if (r.empty()) return;
  QRegion edges(r.left, r.top, r.width(), 1);
  edges += QRect(r.left, r.bottom - 1, r.width(), 1);
  edges += QRect(r.left, r.top, 1, r.height());
  edges += QRect(r.right - 1, r.top, 1, r.height());
  viewport()->update(edges);
}

// The outline is drawn over the list's own paint: the one-pixel border of
// DragRect, each pixel inverted once, the interior left as the list drew it.
// While a drag runs the list does not change under the outline, so its
// picture is kept and copied back where the outline was: a pointer move
// costs two thin copies instead of repainting every line the outline crosses.
void DndListBox::paintEvent(QPaintEvent* event) {
  if (picturing_ || !Dragging || picture_.isNull()) {
    QListWidget::paintEvent(event);
  } else {
    QPainter copy(viewport());
    copy.drawPixmap(0, 0, picture_);
  }
  if (picturing_ || !Dragging || !Moved || DragRect.empty()) return;
  QPainter painter(viewport());
  painter.setCompositionMode(QPainter::RasterOp_NotSourceXorDestination);
  const platform::Rect& r = DragRect;
  const QColor black(Qt::black);
  painter.fillRect(r.left, r.top, r.width(), 1, black);
  if (r.height() > 1) painter.fillRect(r.left, r.bottom - 1, r.width(), 1, black);
  if (r.height() > 2) {
    painter.fillRect(r.left, r.top + 1, 1, r.height() - 2, black);
    if (r.width() > 1) painter.fillRect(r.right - 1, r.top + 1, 1, r.height() - 2, black);
  }
}

}  // namespace orvanta::config
