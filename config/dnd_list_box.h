// A list box whose lines the presenter drags: within the list to move a
// line, or onto another list of this kind to move it over. The configuration
// screen's slide lists are two of them.
//
// The drag is the list's own, not Qt's: a press on a line selects it and
// starts the drag, pointer moves draw an inverted outline of the line that
// follows the pointer (and never reach the item view, so there is no drag
// selection, auto-scroll or drop indicator), and the release moves the line
// or hands it to the list under the pointer. A line leaves its list only
// after the other list has taken it, so a failed drop never loses one.
//
// Lines carry their text's bytes in Qt::UserRole; a sorted add keeps the
// lines in the byte order of those.
#pragma once

#include <QListWidget>
#include <QPixmap>

#include "platform/types.h"

namespace orvanta::config {

class DndListBox : public QListWidget {
  Q_OBJECT

 public:
  // removeOnDrop: a line another list accepted leaves this one. addSorted:
  // lines dropped here are added in sorted order instead of where they were
  // dropped. lineHeight: the height of every line, in pixels.
  DndListBox(QWidget* parent, bool removeOnDrop, bool addSorted, int lineHeight);

  // The list's ordinary add: in byte order when the list adds sorted, else at the end.
  void Add(QListWidgetItem* item);

  // Moves line `from` to just before the line `to` was, or to the end when
  // `to` is -1; the moved line is then the one selected.
  void MoveItem(int from, int to);
  // Copies line `line` of `source` into this list, sorted or at the row
  // under the screen position y (above the list: the first row; below the
  // last line: the end), selects it and takes the focus. True: accepted.
  bool DropItem(const DndListBox& source, int line, int screenY);
  // Another list accepted line `line`: with RemoveOnDrop it leaves this list.
  void ItemTaken(int line);
  void SetSelectAfter(bool selectAfterRemove);
  platform::Rect GetArea() const;
  void SetArea(const platform::Rect& area);
  // Called when a drag of `line` begins, with the drag area; does nothing
  // more here (a descendant may use it).
  virtual void DragStart(int line, platform::Rect& area);

  // The line under y (viewport pixels): y div the line height + the top line.
  int RowAt(int y) const;
  int LineHeight() const { return lineHeight_; }
  // The outline while a drag shows it (viewport pixels); empty otherwise.
  platform::Rect Outline() const;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void updateOutline(const platform::Rect& r);
  void drop(const QPoint& at);
  void selectOnly(int line);

  bool RemoveOnDrop;
  bool SelectAfterRemove = false;
  bool AddSorted;
  platform::Rect DragArea;  // screen pixels, once given
  bool Dragging = false;
  bool Moved = false;
  platform::Rect ItemRect;  // viewport pixels
  platform::Rect DragRect;
  platform::Point LastPoint;

  QPixmap picture_;  // the list as it looks under a running drag's outline
  bool picturing_ = false;
  int lineHeight_;
  bool areaSet_ = false;
};

}  // namespace orvanta::config
