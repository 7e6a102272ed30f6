/*
 * Builds four modal-style edit dialogs out of constant control tables and connects them to the
 * caller's data structures. Each constructor fills the controls from its data and stores lambdas
 * that forward button presses and OK to the data's callbacks. OK runs through the checked accept,
 * which closes the dialog only if the stored test agrees. The slide dialog also swaps its two
 * template lists for combo boxes painted by delegates, closed field included. The lambdas hold the
 * data by reference, so that data must outlive the dialog.
 */
#include "config/edit_dialogs.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <atomic>

#include "config/surface_image.h"
#include "platform/user/window.h"

namespace orvanta::config {

namespace user = platform::user;

namespace {

// The line height also sets the closed tool field's minimum height: 34 + 6 = 40 pixels.
constexpr int kSlideToolLineHeight = 34;
constexpr int kSlideToolNameX = 40, kSlideToolNameY = 10;
constexpr int kSlideToolPictureX = 5, kSlideToolPictureY = 5;
constexpr int kDirectoryFieldLength = 8;
constexpr int kKeyFieldLength = 13;

constexpr ControlTemplate kToolControls[] = {
    {kEditPanel, ControlKind::FramedPanel, "", {7, 5, 102, 40}},
    {-1, ControlKind::Text, "Trigger", {13, 11, 85, 8}},
    {kEditList, ControlKind::DropDownList, "", {13, 21, 89, 75}},
    {kEditSecond, ControlKind::Button, "&Custom config", {7, 53, 58, 14}},
    {kEditOk, ControlKind::DefaultButton, "&OK", {74, 53, 35, 14}},
};

// Ids are unique only within one template: kKeyShift is 152, the same number as kEditSecond, so a
// control must be looked up through the dialog that owns it.
constexpr ControlTemplate kKeystrokeControls[] = {
    {kEditPanel, ControlKind::FramedPanel, "", {7, 5, 102, 45}},
    {kKeyShift, ControlKind::CheckBox, "Shift", {13, 12, 28, 12}},
    {kKeyControl, ControlKind::CheckBox, "Control", {44, 12, 35, 12}},
    {kKeyAlt, ControlKind::CheckBox, "Alt", {83, 12, 19, 12}},
    {kEditList, ControlKind::DropDownCombo, "", {13, 28, 89, 75}},
    {kEditOk, ControlKind::DefaultButton, "&OK", {41, 59, 35, 14}},
};

// The two DropDownList entries serve as placeholders: SlideDialog takes their geometry, palette
// and tab position for its own combo boxes and then hides them.
constexpr ControlTemplate kSlideControls[] = {
    {kEditPanel, ControlKind::FramedPanel, "", {7, 5, 102, 107}},
    {-1, ControlKind::Text, "Active tool", {12, 12, 87, 8}},
    {kEditList, ControlKind::DropDownList, "", {12, 20, 89, 150}},
    {-1, ControlKind::Text, "Background color", {12, 48, 66, 8}},
    {kEditSecond, ControlKind::DropDownList, "", {12, 57, 89, 74}},
    {kSlidePlaySound, ControlKind::CheckBox, "Play sound", {12, 76, 48, 12}},
    {kSlideSelect, ControlKind::Button, "&Select", {68, 76, 35, 14}},
    {kSlideFit, ControlKind::CheckBox, "Fit to screen", {12, 95, 65, 12}},
    {kEditOk, ControlKind::DefaultButton, "&OK", {41, 118, 35, 14}},
};

constexpr ControlTemplate kDirectoryControls[] = {
    {kEditPanel, ControlKind::FramedPanel, "", {7, 5, 102, 45}},
    {-1, ControlKind::Text, "Select a directory or enter a new directory name.", {13, 9, 89, 18}},
    {kEditList, ControlKind::DropDownCombo, "", {13, 29, 89, 75}},
    {kEditOk, ControlKind::DefaultButton, "&OK", {41, 56, 35, 14}},
};

// N is deduced from the array, so the control count follows the table when a row is added. Only a
// pointer to the table is kept, so the table needs static storage.
template <std::size_t N>
constexpr DialogTemplate Template(const char* caption, int cx, int cy, const ControlTemplate (&controls)[N]) {
  return {caption, {13, 22, cx, cy}, false, "", 8, controls, static_cast<int>(N)};
}

// The lowest byte is red, then green, then blue: 0x00FF8000 gives red 0, green 128, blue 255.
QColor FromColorRef(platform::ColorRef c) {
  return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF), static_cast<int>((c >> 16) & 0xFF));
}

// The cast yields null when the id belongs to another kind of control. Callers use the result
// unchecked, so an id and its kind in the template must change together.
QComboBox* Combo(const LookDialog& dialog, int id) { return qobject_cast<QComboBox*>(dialog.Control(id)); }
QCheckBox* Check(const LookDialog& dialog, int id) { return qobject_cast<QCheckBox*>(dialog.Control(id)); }

// The colour list: every line, and the closed field, filled with its colour.
class ColorDelegate final : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The row number is the colour index, and the items need no text. The modulo keeps the lookup
    // within 16 entries: row 17 would paint colour 1.
    const int c = index.row();
    painter->fillRect(option.rect, FromColorRef(model::StandardColors[static_cast<std::size_t>(c % 16)]));
  }
};

// A drop-down list whose closed field is drawn by its own delegate, as its lines are.
class DrawnComboBox final : public QComboBox {
 public:
  using QComboBox::QComboBox;

 protected:
  void paintEvent(QPaintEvent*) override {
    QStylePainter painter(this);
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // Text and icon are cleared so that the style draws just the frame and arrow; the delegate
    // supplies the content below.
    option.currentText.clear();
    option.currentIcon = QIcon();
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    // With no current entry there is no row to paint, so the field stays empty.
    if (currentIndex() < 0) return;
    QStyleOptionViewItem item;
    item.initFrom(this);
    item.rect = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    item.font = font();
    painter.save();
    // The delegate draws at fixed offsets and may exceed the field, so clipping keeps it off the
    // frame and arrow.
    painter.setClipRect(item.rect);
    itemDelegate()->paint(&painter, item, model()->index(currentIndex(), 0));
    painter.restore();
  }
};

// Replaces the template's drop-down list `id` with one drawn by `delegate`,
// closed `closedHeight` pixels high (0: as the style wants).
DrawnComboBox* Redrawn(LookDialog& dialog, int id, QAbstractItemDelegate* delegate, int closedHeight) {
  QComboBox* plain = Combo(dialog, id);
  auto* box = new DrawnComboBox(&dialog);
  box->setPalette(plain->palette());
  box->setItemDelegate(delegate);
  box->view()->setItemDelegate(delegate);
  QRect r = plain->geometry();
  // The height only grows: with closedHeight 40, a 30-pixel field becomes 40 and a 50-pixel one
  // stays 50.
  if (closedHeight > 0) r.setHeight(std::max(r.height(), closedHeight));
  box->setGeometry(r);
  box->setProperty("controlId", id);
  // The new box is placed right after the old one in the tab chain, which keeps the template's
  // order once the old one is hidden.
  QWidget::setTabOrder(plain, box);
  plain->hide();
  // The hidden list remains a child of the dialog, so its name is cleared; a search for
  // "control151" then cannot return it instead of the new box.
  plain->setObjectName(QString());
  box->setObjectName(QStringLiteral("control%1").arg(id));
  return box;
}

}  // namespace

const DialogTemplate kToolDialogTemplate = Template("Tool configuration", 118, 75, kToolControls);
const DialogTemplate kKeystrokeDialogTemplate = Template("Edit Keystroke", 116, 81, kKeystrokeControls);
const DialogTemplate kSlideDialogTemplate = Template("Edit Slide", 116, 136, kSlideControls);
const DialogTemplate kDirectoryDialogTemplate = Template("Slide Directory", 116, 77, kDirectoryControls);

// ---- every edit dialog -------------------------------------------------------------

void CheckedDialog::accept() {
  // Without a test, OK closes at once. When the test returns false nothing else happens and the
  // dialog stays open for another try.
  if (!ok || ok()) LookDialog::accept();
}

void CheckedDialog::showEvent(QShowEvent* event) {
  // A handle of its own, far from the windows' and the field dialogs':
  // boxes and file dialogs owned by it open over it.
  static std::atomic<user::Hwnd> next{0xFFFE0000u};
  // The handle is assigned on the first show and kept if the dialog is hidden and shown again.
  // Until then Handle() returns 0.
  if (!handle_) {
    handle_ = next++;
    setProperty(user::kFaceProperty, QVariant::fromValue<qulonglong>(handle_));
  }
  LookDialog::showEvent(event);
}

// ---- Tool configuration -----------------------------------------------------------

ToolDialog::ToolDialog(QWidget* owner, const app::ToolDialogData& data, const DialogLook& look)
    : CheckedDialog(owner, kToolDialogTemplate, look) {
  QComboBox* triggers = Combo(*this, kEditList);
  for (const std::string& name : data.TriggerNames) triggers->addItem(QString::fromStdString(name));
  // An index outside the list falls back to the first line: with three triggers, a Chosen of 3 or
  // -1 selects 0.
  triggers->setCurrentIndex(data.Chosen >= 0 && data.Chosen < triggers->count() ? data.Chosen : 0);
  Control(kEditSecond)->setVisible(data.Custom);
  Command = [this, &data](int id) {
    if (id == kEditSecond && data.OnCustom) data.OnCustom(Handle());
  };
  // A refused trigger puts the selection back on the first line and keeps the dialog open. With no
  // OnOk callback the dialog simply closes.
  ok = [this, &data, triggers] {
    if (!data.OnOk || data.OnOk(triggers->currentText().toStdString())) return true;
    triggers->setCurrentIndex(0);
    return false;
  };
}

// ---- Edit Keystroke ---------------------------------------------------------------

KeystrokeDialog::KeystrokeDialog(QWidget* owner, const app::KeystrokeDialogData& data, const DialogLook& look)
    : CheckedDialog(owner, kKeystrokeDialogTemplate, look) {
  Check(*this, kKeyShift)->setChecked(data.Shift);
  Check(*this, kKeyControl)->setChecked(data.Control);
  Check(*this, kKeyAlt)->setChecked(data.Alt);
  QComboBox* keys = Combo(*this, kEditList);
  keys->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& name : data.KeyNames) keys->addItem(QString::fromStdString(name));
  // The limit is set before the text, so an initial text over 13 characters is cut to fit.
  keys->lineEdit()->setMaxLength(kKeyFieldLength);
  // This follows the filling of the list, because adding the first line to an empty combo box
  // makes it current and would replace the text.
  keys->setEditText(QString::fromStdString(data.Text));
  ok = [this, &data, keys] { return !data.OnOk || data.OnOk(keys->currentText().toStdString(), Handle()); };
}

// Copies only the three check boxes. The key text leaves the dialog solely through OnOk, so it is
// not written back here.
void KeystrokeDialog::Read(app::KeystrokeDialogData& data) const {
  data.Shift = Check(*this, kKeyShift)->isChecked();
  data.Control = Check(*this, kKeyControl)->isChecked();
  data.Alt = Check(*this, kKeyAlt)->isChecked();
}

// ---- Edit Slide --------------------------------------------------------------------

SlideToolDelegate::SlideToolDelegate(const model::ToolTables* tables, QObject* parent) : QStyledItemDelegate(parent) {
  // Without tables no pictures are loaded, and paint draws the names alone.
  if (!tables) return;
  for (int p = 0; p <= model::LastSlideToolPosition; ++p) {
    const platform::gdi::Bitmap& bitmap = tables->ToolCatalogue[static_cast<std::size_t>(p)].Bitmap;
    // A tool without a bitmap still gets a null image, so that an entry's index remains its
    // catalogue position and later pictures do not shift up.
    pictures_.push_back(bitmap && bitmap->surface ? SurfaceImage(*bitmap->surface) : QImage());
  }
}

void SlideToolDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
  const QRect r = option.rect;
  painter->save();
  painter->fillRect(r, kControlGrey);
  painter->setFont(option.font);
  painter->setPen(Qt::black);
  // Offsets count from the line's own corner: a line at (0, 34) has its name at (40, 44) and its
  // picture at (5, 39).
  const QRect textCell(r.left() + kSlideToolNameX, r.top() + kSlideToolNameY, r.width() - kSlideToolNameX,
                       r.height() - kSlideToolNameY);
  painter->drawText(textCell, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, index.data(Qt::DisplayRole).toString());
  // A row of -1 turns into a huge unsigned value, so the single size check below rejects it along
  // with rows past the end.
  const auto p = static_cast<std::size_t>(index.row());
  if (p < pictures_.size() && !pictures_[p].isNull())
    painter->drawImage(r.left() + kSlideToolPictureX, r.top() + kSlideToolPictureY, pictures_[p]);
  painter->restore();
}

QSize SlideToolDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
  return {option.rect.width(), kSlideToolLineHeight};
}

SlideDialog::SlideDialog(QWidget* owner, const app::SlideDialogData& data, const model::ToolTables* tables,
                         const DialogLook& look)
    : CheckedDialog(owner, kSlideDialogTemplate, look) {
  // The replacement must come before the filling, since lines added to the template's list would
  // stay in the hidden control.
  DrawnComboBox* tools = Redrawn(*this, kEditList, new SlideToolDelegate(tables, this), kSlideToolLineHeight + 6);
  for (const std::string& name : data.ToolNames) tools->addItem(QString::fromStdString(name));
  tools->setCurrentIndex(data.ActiveTool >= 0 && data.ActiveTool < tools->count() ? data.ActiveTool : 0);
  DrawnComboBox* colors = Redrawn(*this, kEditSecond, new ColorDelegate(this), 0);
  // The sixteen lines are blank because ColorDelegate paints from the row number alone; the count
  // must match its colour range.
  for (int c = 0; c < 16; ++c) colors->addItem(QString());
  colors->setCurrentIndex(data.BackColor >= 0 && data.BackColor < 16 ? data.BackColor : 0);
  // The boxes are remembered here so that Read and the accessors reach the visible lists without a
  // lookup by id.
  drawnTools_ = tools;
  drawnColors_ = colors;
  Check(*this, kSlidePlaySound)->setChecked(data.PlaySound);
  Check(*this, kSlideFit)->setChecked(data.FitToScreen);
  tools->setFocus(Qt::OtherFocusReason);
  Command = [this, &data](int id) {
    if (id == kSlideSelect && data.OnSelect) data.OnSelect(Handle());
  };
}

void SlideDialog::Read(app::SlideDialogData& data) const {
  // A combo box with no selection reports -1, which is stored as 0, the same fallback the
  // constructor uses.
  data.ActiveTool = std::max(0, drawnTools_->currentIndex());
  data.BackColor = std::max(0, drawnColors_->currentIndex());
  data.PlaySound = Check(*this, kSlidePlaySound)->isChecked();
  data.FitToScreen = Check(*this, kSlideFit)->isChecked();
}

QComboBox* SlideDialog::Tools() const { return drawnTools_; }
QComboBox* SlideDialog::Colors() const { return drawnColors_; }

// ---- Slide Directory ----------------------------------------------------------------

DirectoryDialog::DirectoryDialog(QWidget* owner, const app::DirectoryDialogData& data, const DialogLook& look)
    : CheckedDialog(owner, kDirectoryDialogTemplate, look) {
  QComboBox* names = Combo(*this, kEditList);
  // What is typed is never added as a line.
  names->setInsertPolicy(QComboBox::NoInsert);
  for (const std::string& name : data.Names) names->addItem(QString::fromStdString(name));
  // As in the keystroke dialog, the limit and the lines come before the text: an initial name of
  // ten characters would be cut to eight.
  names->lineEdit()->setMaxLength(kDirectoryFieldLength);
  names->setEditText(QString::fromStdString(data.Text));
  // The test sees the field's text whether it was typed or picked from the list. A false answer
  // from OnOk leaves the dialog open with that text unchanged.
  ok = [&data, names] { return !data.OnOk || data.OnOk(names->currentText().toStdString()); };
}

}  // namespace orvanta::config
