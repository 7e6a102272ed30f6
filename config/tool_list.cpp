/*
 * Draws the tool list from images prepared in advance. The constructor colours the trigger mark
 * once for each fill and copies the button bitmaps; paint then places these images and asks the
 * tables, through bound, whether the line gets a mark. The tables are held by a plain pointer and
 * must outlive the delegate. A bitmap loaded into the catalogue after construction does not reach
 * the list.
 */
#include "config/tool_list.h"

#include <QPainter>

#include "config/surface_image.h"
#include "platform/user/resources.h"

namespace orvanta::config {

namespace gdi = platform::gdi;

QImage TriggerMark(const QColor& text, const QColor& fill) {
  const gdi::Bitmap bitmap = platform::user::LoadBitmapResource(kTriggerMarkBitmap);
  // The null image returned here makes paint leave the mark out and draw the rest of the line.
  if (!bitmap || !bitmap->surface || bitmap->surface->format() != gdi::Format::Mono) return {};
  const gdi::Surface& bits = *bitmap->surface;
  QImage mark(bits.width(), bits.height(), QImage::Format_RGB32);
  // The mask drops the owned flag, which would otherwise turn a 0 bit that carries it into fill
  // colour.
  for (int y = 0; y < bits.height(); ++y)
    for (int x = 0; x < bits.width(); ++x)
      mark.setPixel(x, y, (bits.row(y)[x] & gdi::kColorBits) != 0 ? fill.rgb() : text.rgb());
  return mark;
}

ToolLineDelegate::ToolLineDelegate(const model::ToolTables* tables, QObject* parent)
    : QAbstractItemDelegate(parent),
      tables_(tables),
      markSelected_(TriggerMark(Qt::white, kSelectedLineFill)),
      mark_(TriggerMark(Qt::black, kLineFill)) {
  // Without tables pictures_ stays empty, and the size test in paint then skips the picture.
  if (!tables_) return;
  for (int p = 1; p <= model::LastSelectablePosition; ++p) {
    const gdi::Bitmap& bitmap = tables_->ToolCatalogue[static_cast<std::size_t>(p)].Bitmap;
    // A missing bitmap still takes a slot, because paint finds a picture by its line number.
    pictures_.push_back(bitmap && bitmap->surface ? SurfaceImage(*bitmap->surface) : QImage());
  }
}

bool ToolLineDelegate::bound(int line) const {
  // The last valid line is 70, which reads position 71.
  if (!tables_ || line < 0 || line >= model::LastSelectablePosition) return false;
  const int tool = tables_->ToolCatalogue[static_cast<std::size_t>(line + 1)].ToolId;
  return tables_->TriggerOf(tool) != model::kNoTrigger;
}

// Every line is drawn whole by this code, without the style's highlight or
// hover: the fill, the name, the mark, the picture, and on the current line
// of the focused list a dotted focus rectangle.
void ToolLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  const int line = index.row();
  const bool selected = option.state.testFlag(QStyle::State_Selected);
  // The exclusive-or mode set below must not leak into whatever the painter draws next.
  painter->save();
  painter->setRenderHint(QPainter::Antialiasing, false);
  painter->fillRect(r, selected ? kSelectedLineFill : kLineFill);

  painter->setFont(option.font);
  painter->setPen(selected ? Qt::white : Qt::black);
  const QRect textCell(r.left() + kToolNameX, r.top() + kToolNameY, r.width() - kToolNameX, r.height() - kToolNameY);
  painter->drawText(textCell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    index.data(Qt::DisplayRole).toString());

  const QImage& mark = selected ? markSelected_ : mark_;
  if (!mark.isNull() && bound(line)) painter->drawImage(r.left() + kTriggerMarkX, r.top() + kTriggerMarkY, mark);
  if (line >= 0 && static_cast<std::size_t>(line) < pictures_.size() && !pictures_[static_cast<std::size_t>(line)].isNull())
    painter->drawImage(r.left() + kToolPictureX, r.top() + kToolPictureY, pictures_[static_cast<std::size_t>(line)]);

  // The focus rectangle inverts every other pixel of the line's edge, each
  // pixel once, starting at the top-left corner.
  if (option.state.testFlag(QStyle::State_HasFocus)) {
    // White has every colour bit set, so the exclusive or inverts: the 192 fill becomes 63 and the
    // 128 fill 127.
    painter->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    const auto dot = [&](int x, int y) {
      if ((x - r.left() + y - r.top()) % 2 == 0) painter->fillRect(x, y, 1, 1, Qt::white);
    };
    for (int x = r.left(); x <= r.right(); ++x) {
      dot(x, r.top());
      // In a line one pixel high the two edges coincide, and a second inversion would undo the
      // first.
      if (r.bottom() != r.top()) dot(x, r.bottom());
    }
    // The corners belong to the horizontal edges above, so this loop leaves out the top and bottom
    // rows.
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
      dot(r.left(), y);
      if (r.right() != r.left()) dot(r.right(), y);
    }
  }
  painter->restore();
}

QSize ToolLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kToolLineHeight};
}

}  // namespace orvanta::config
