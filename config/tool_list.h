// The configuration screen's tool list (control 109): one line a tool, 34
// pixels high, drawn by the screen itself: the tool's button picture, its
// name, and a small mouse when a trigger calls the tool.
#pragma once

#include <QAbstractItemDelegate>
#include <QColor>
#include <QImage>
#include <vector>

#include "model/catalogue.h"

namespace orvanta::config {

inline constexpr int kToolLineHeight = 34;
// Where a line's parts sit, from the line's top-left corner.
inline constexpr int kToolNameX = 43, kToolNameY = 10;
inline constexpr int kTriggerMarkX = 2, kTriggerMarkY = 10;
inline constexpr int kToolPictureX = 11, kToolPictureY = 5;
// The trigger mark: bitmap 1093, 7 x 16 pixels, one bit a pixel.
inline constexpr int kTriggerMarkBitmap = 1093;

inline const QColor kSelectedLineFill(128, 128, 128);
inline const QColor kLineFill(192, 192, 192);

// The trigger mark as a line shows it: its 0 bits (the dark mouse) in the
// text colour, its 1 bits in the line's fill. Null when the resource is
// missing or is not a monochrome bitmap.
QImage TriggerMark(const QColor& text, const QColor& fill);

// Draws the lines of the tool list. Line i is catalogue position i + 1 of
// `tables`; without tables the lines show their names only. The pictures
// are taken from the catalogue's loaded button bitmaps once, when the
// delegate is made; whether a tool has a trigger is asked at every paint,
// so a repaint of the list shows a changed binding at once.
class ToolLineDelegate final : public QAbstractItemDelegate {
 public:
  ToolLineDelegate(const model::ToolTables* tables, QObject* parent);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  bool bound(int line) const;

  const model::ToolTables* tables_;
  std::vector<QImage> pictures_;  // by line; null where the bitmap is missing
  QImage markSelected_, mark_;
};

}  // namespace orvanta::config
