/*
 * Builds the configuration window from a table of controls and stands between it and the main
 * window. What the presenter does goes out as posted WM_COMMAND and WM_CLOSE messages. Callers
 * fill and read the controls through WriteRecord, ReadRecord and smaller setters, which block a
 * list's signals while they change its lines or selection, so that a change made here does not
 * come back as a command. Each list line carries its raw bytes beside the shown text, and reading
 * returns those bytes. Modal dialogs run on top of this window, and EndDialogs rejects them from
 * the inside out.
 */
#include "config/configuration_screen.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringDecoder>
#include <QVariant>
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "config/about_dialog.h"
#include "config/dnd_list_box.h"
#include "config/edit_dialogs.h"
#include "config/surface_image.h"
#include "config/tool_list.h"
#include "platform/user/resources.h"

namespace orvanta::config {

namespace user = platform::user;

namespace {

constexpr const char* kCaption = "Orvanta";
constexpr int kBackgroundBitmap = 1083;
// The longest choice a drop-down list hands back.
constexpr std::size_t kChoiceLength = 20;

// The kind picks the branch in make and also decides whether focus changes are told: lists and
// drop-downs are watched, the rest are not.
enum class Kind { Text, ToolList, SortedList, List, DropDown, GreyLine, Button, DefaultButton };

struct ControlSpec {
  int id;  // -1: a control the program never addresses
  Kind kind;
  const char* text;
  UnitRect units;
};

// The TOOLBOX_DIALOG template, in tab order.
constexpr std::array<ControlSpec, 19> kTemplate{{
    {-1, Kind::Text, "Tools", {6, 3, 28, 8}},
    {kToolList, Kind::ToolList, "", {6, 13, 95, 104}},
    {-1, Kind::Text, "Toolbar Trigger", {6, 122, 88, 8}},
    {kTriggerList, Kind::DropDown, "", {6, 131, 95, 53}},
    {-1, Kind::Text, "Toolbar Location", {6, 145, 87, 8}},
    {kLocationList, Kind::DropDown, "", {6, 154, 95, 65}},
    {-1, Kind::GreyLine, "", {109, -1, 1, 173}},
    {-1, Kind::Text, "Captured", {117, 3, 38, 8}},
    {kCapturedList, Kind::SortedList, "", {118, 13, 46, 114}},
    {-1, Kind::Text, "Slideshow", {171, 3, 39, 8}},
    {kShowList, Kind::List, "", {172, 13, 46, 112}},
    {kPreviewButton, Kind::Button, "&Preview", {118, 133, 46, 14}},
    {kDeleteButton, Kind::Button, "&Delete", {172, 133, 46, 14}},
    {kDirectoryButton, Kind::Button, "&Change directory", {118, 152, 100, 14}},
    {-1, Kind::GreyLine, "", {224, -1, 1, 172}},
    {kAboutButton, Kind::Button, "&About ...", {231, 95, 42, 14}},
    {kHelpButton, Kind::Button, "&Help ...", {231, 114, 42, 14}},
    {kDefaultsButton, Kind::Button, "De&faults", {231, 133, 42, 14}},
    {kOkButton, Kind::DefaultButton, "&OK", {231, 152, 42, 14}},
}};

// The controls that need the hooks: the slide lists and their buttons, the
// toolbar's trigger and location, and the tool list.
constexpr std::array<int, 7> kHookControls{kCapturedList, kShowList,     kPreviewButton, kDeleteButton,
                                           kTriggerList,  kLocationList, kToolList};

const QColor kLightGrey(192, 192, 192);
const QColor kGrey(128, 128, 128);

// Names come from files and may be in any 8-bit code; text that is not
// UTF-8 is shown as Latin-1. The bytes themselves travel with the line.
QString DisplayText(const std::string& s) {
  // A name ending in the lone byte 0xE9 is an unfinished UTF-8 sequence. Stateless makes that an
  // error at once instead of a wait for more input, so the name falls back to Latin-1 and shows an
  // e with an acute accent.
  const QByteArrayView bytes(s.data(), static_cast<qsizetype>(s.size()));
  QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  // The conversion to QString is what runs the decoder; hasError means something only after it.
  const QString text = utf8.decode(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : text;
}

// The size is passed along, so a zero byte inside the name does not end it, and the array holds
// its own copy.
QVariant Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string FromBytes(const QVariant& v) { return v.toByteArray().toStdString(); }

// The item belongs to no list yet; the caller must add it to one, which then owns and deletes it.
QListWidgetItem* MakeItem(const std::string& name) {
  auto* item = new QListWidgetItem(DisplayText(name));
  item->setData(Qt::UserRole, Bytes(name));
  return item;
}

// Reads the stored bytes, not the shown text, which would come back re-encoded for a name shown as
// Latin-1. Entry i is row i, so the selection numbers of a record index this vector.
std::vector<std::string> Lines(const QListWidget& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.count(); ++i) lines.push_back(FromBytes(list.item(i)->data(Qt::UserRole)));
  return lines;
}

// Asks for the selection, not the current row: clearing a selection leaves the current row where
// it was, and that row would be reported as selected.
int SelectedLine(const QListWidget& list) {
  const auto rows = list.selectionModel()->selectedRows();
  return rows.isEmpty() ? -1 : rows.front().row();
}

// Selects exactly one line of a single-selection list; none when the line
// does not exist.
void SelectOnly(QListWidget& list, int line) {
  // Clearing first is what leaves nothing selected for a line of -1 or one past the end. Callers
  // block the list's signals, or the change would be posted as the presenter's.
  list.clearSelection();
  if (line >= 0 && line < list.count()) list.setCurrentRow(line, QItemSelectionModel::ClearAndSelect);
}

// With the same name twice the first one is chosen: for a, b, b and the choice b the index is 1. A
// choice not among the names leaves the box with none.
void FillDropDown(QComboBox& box, const std::vector<std::string>& names, const std::string& choice) {
  box.clear();
  int chosen = -1;
  for (const std::string& name : names) {
    if (name == choice && chosen < 0) chosen = box.count();
    box.addItem(DisplayText(name), Bytes(name));
  }
  // Qt makes the first line added to an empty box current, so the index is set after the loop,
  // even when it is -1.
  box.setCurrentIndex(chosen);
}

// Gives an empty string when nothing is chosen. The limit counts bytes, so a name of 25 bytes
// comes back as its first 20.
std::string Choice(const QComboBox& box) {
  if (box.currentIndex() < 0) return {};
  std::string s = FromBytes(box.currentData());
  if (s.size() > kChoiceLength) s.resize(kChoiceLength);
  return s;
}

// The dialog's background: the 8 x 8 pattern of bitmap 1083, or nothing
// when the resource is missing (the plain dialog colour stays).
std::optional<QBrush> BackgroundBrush() {
  const platform::gdi::Bitmap bitmap = user::LoadBitmapResource(kBackgroundBitmap);
  if (!bitmap || !bitmap->surface) return std::nullopt;
  // A brush made from an image repeats it, so the small pattern fills the whole window.
  return QBrush(SurfaceImage(*bitmap->surface));
}

// The dialog window. Esc (QDialog's reject) and the window's close button
// do not close it: they ask the main window, which decides.
class ScreenDialog final : public QDialog {
 public:
  // Carries closing requests and focus changes. Clicks and selection changes do not pass here;
  // they go through Impl::command, which posts by itself.
  std::function<void(unsigned message, user::WParam wParam)> post;
  std::map<const QObject*, int> ids;  // the controls whose focus changes are told

 protected:
  void reject() override { tell(user::WM_CLOSE, 0); }
  void closeEvent(QCloseEvent* event) override {
    event->ignore();
    tell(user::WM_CLOSE, 0);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool in = event->type() == QEvent::FocusIn;
    if (in || event->type() == QEvent::FocusOut) {
      // The filter only listens: the event goes on to QDialog in either case, so the control still
      // handles its focus as usual.
      const auto it = ids.find(watched);
      // A drop-down list opening its list keeps the focus as far as the program is concerned.
      if (it != ids.end() && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        const bool dropDown = qobject_cast<QComboBox*>(watched) != nullptr;
        const unsigned code =
            dropDown ? (in ? app::CBN_SETFOCUS : app::CBN_KILLFOCUS) : (in ? app::LBN_SETFOCUS : app::LBN_KILLFOCUS);
        // The control's id is in the low 16 bits and the code above them: id 100 with code 3 gives
        // 0x30064. Impl::command packs its messages the same way.
        tell(user::WM_COMMAND, static_cast<user::WParam>(it->second) | (static_cast<user::WParam>(code) << 16));
      }
    }
    return QDialog::eventFilter(watched, event);
  }

 private:
  // The constructor sets post after the controls exist and the destructor clears it before they
  // go; outside that span nothing is told.
  void tell(unsigned message, user::WParam wParam) {
    if (post) post(message, wParam);
  }
};

}  // namespace

// The plain widget pointers here are children of the dialog, which owns them; they are valid just
// as long as it is.
struct ConfigurationScreen::Impl {
  user::Hwnd mainWindow = 0;
  const model::ToolTables* tables = nullptr;
  std::unique_ptr<ScreenDialog> dialog;
  DialogBase base;
  // Holds the controls with an id of 0 or more; texts and grey lines with -1 are not found here.
  std::map<int, QWidget*> controls;
  QListWidget* tools = nullptr;
  DndListBox* captured = nullptr;
  DndListBox* show = nullptr;
  // Becomes null by itself when the About dialog is deleted on closing, which lets ShowAbout open
  // another.
  QPointer<AboutDialog> about;
  QComboBox* trigger = nullptr;
  QComboBox* location = nullptr;
  // Set by the first UpdateControlStates; until then Show leaves the controls' enabled states
  // alone and hooksInstalled is not consulted.
  bool statesGiven = false;
  bool hooksInstalled = true;

  void command(int id, unsigned code) {
    user::PostMessage(mainWindow, user::WM_COMMAND,
                      static_cast<user::WParam>(id) | (static_cast<user::WParam>(code) << 16), 0);
  }

  QWidget* make(const ControlSpec& control);
  void tellList(QListWidget* list, int id);
  QListWidget* makeToolList(int id);
  QComboBox* makeDropDown(int id, const UnitRect& units);
};

// Programmatic changes run with the list's signals blocked, so these are
// the presenter's own.
void ConfigurationScreen::Impl::tellList(QListWidget* list, int id) {
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setFrameShape(QFrame::Box);
  QObject::connect(list, &QListWidget::itemSelectionChanged, [this, id] { command(id, app::LBN_SELCHANGE); });
  QObject::connect(list, &QListWidget::itemDoubleClicked,
                   [this, id](QListWidgetItem*) { command(id, app::LBN_DBLCLK); });
}

QListWidget* ConfigurationScreen::Impl::makeToolList(int id) {
  auto* list = new QListWidget(dialog.get());
  // Each click turns one line on or off and leaves the others as they are, so any number of tools
  // can be selected.
  list->setSelectionMode(QAbstractItemView::MultiSelection);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  list->setUniformItemSizes(true);
  list->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  list->viewport()->setAttribute(Qt::WA_Hover, false);
  // The delegate is built with the tool tables, so tables must be set before the controls are
  // made.
  list->setItemDelegate(new ToolLineDelegate(tables, list));
  tellList(list, id);
  return list;
}

QComboBox* ConfigurationScreen::Impl::makeDropDown(int id, const UnitRect& units) {
  auto* box = new QComboBox(dialog.get());
  box->setEditable(false);
  // The template's height is the control with its list dropped down; the
  // closed box takes the height its style needs, the list the rest, in
  // lines of the dialog font.
  const int closed = box->sizeHint().height();
  // With 120 pixels dropped, 24 closed and a character height of 16, the list gets 96 / 16 = 6
  // lines. The minimum of 1 covers a style whose closed box is as tall as the template's whole
  // height.
  const int dropped = UnitsToPixelsY(units.cy, base);
  box->setMaxVisibleItems(
      std::max(1, static_cast<int>(std::lround(static_cast<double>(dropped - closed) / base.charHeight))));
  QObject::connect(box, &QComboBox::currentIndexChanged, [this, id](int) { command(id, app::CBN_SELCHANGE); });
  return box;
}

// Needs base to be set, as each rectangle is converted with it. The widget becomes a child of the
// dialog, which deletes it.
QWidget* ConfigurationScreen::Impl::make(const ControlSpec& control) {
  const platform::Rect r = UnitsToPixels(control.units, base);
  QWidget* w = nullptr;
  switch (control.kind) {
    case Kind::Text: {
      auto* label = new QLabel(QString::fromLatin1(control.text), dialog.get());
      label->setTextFormat(Qt::PlainText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      label->setWordWrap(true);
      w = label;
      break;
    }
    case Kind::ToolList:
      w = tools = makeToolList(control.id);
      break;
    case Kind::SortedList:
    case Kind::List: {
      // Both slide lists give up a line another list took; the Captured
      // list adds dropped lines in order, the Slideshow list where they fall.
      const bool sorted = control.kind == Kind::SortedList;
      auto* list = new DndListBox(dialog.get(), true, sorted, base.charHeight);
      list->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
      tellList(list, control.id);
      w = (sorted ? captured : show) = list;
      break;
    }
    case Kind::DropDown: {
      // Any drop-down other than the trigger's is taken as the location list; a third one in the
      // table would replace that pointer.
      QComboBox* box = makeDropDown(control.id, control.units);
      (control.id == kTriggerList ? trigger : location) = box;
      box->setGeometry(r.left, r.top, r.width(), std::min(box->sizeHint().height(), r.height()));
      w = box;
      break;
    }
    case Kind::GreyLine: {
      // A frameless widget filled with its own Window colour makes the line. Without the automatic
      // fill the palette colour would not be painted.
      auto* line = new QFrame(dialog.get());
      line->setFrameShape(QFrame::NoFrame);
      QPalette p = line->palette();
      p.setColor(QPalette::Window, kGrey);
      line->setPalette(p);
      line->setAutoFillBackground(true);
      w = line;
      break;
    }
    case Kind::Button:
    case Kind::DefaultButton: {
      auto* button = new QPushButton(QString::fromLatin1(control.text), dialog.get());
      button->setDefault(control.kind == Kind::DefaultButton);
      QObject::connect(button, &QPushButton::clicked, [this, id = control.id] { command(id, app::BN_CLICKED); });
      w = button;
      break;
    }
  }
  // A drop-down already has its closed height. The template's would stretch the box over its
  // neighbours: the trigger list starts at 131 and is 53 high, so it would reach 184, across the
  // label at 145.
  if (control.kind != Kind::DropDown) w->setGeometry(r.left, r.top, r.width(), r.height());
  w->setProperty("controlId", control.id);
  if (control.id >= 0) {
    w->setObjectName(QStringLiteral("control%1").arg(control.id));
    controls[control.id] = w;
  }
  // Entering the widget in ids and installing the filter belong together: the filter passes over a
  // widget it cannot find there.
  if (control.kind == Kind::ToolList || control.kind == Kind::SortedList || control.kind == Kind::List ||
      control.kind == Kind::DropDown) {
    dialog->ids[w] = control.id;
    w->installEventFilter(dialog.get());
  }
  return w;
}

ConfigurationScreen::ConfigurationScreen(user::Hwnd mainWindow, const model::ToolTables* tables)
    : impl_(std::make_unique<Impl>()) {
  Impl& s = *impl_;
  s.mainWindow = mainWindow;
  s.tables = tables;
  s.dialog = std::make_unique<ScreenDialog>();
  ScreenDialog& d = *s.dialog;
  d.setWindowTitle(QString::fromLatin1(kCaption));
  // The screen carries the main window's handle, and EditKeystrokeDialog finds the owner of its
  // dialog by this property.
  d.setProperty(user::kFaceProperty, QVariant::fromValue<qulonglong>(mainWindow));

  QFont font = QApplication::font();
  font.setPointSize(kDialogFontPoints);
  d.setFont(font);
  const QFontMetrics metrics(d.font());
  // Every conversion from units to pixels rests on these two measures, so the font is set before
  // they are taken and the controls are made afterwards.
  s.base = {metrics.averageCharWidth(), metrics.height()};

  // The dialog look: black text, light grey list and field backgrounds and
  // the patterned dialog background behind the static texts and buttons.
  QPalette p = d.palette();
  // The disabled group is left out, so disabled controls keep the style's own text colours and can
  // be told from enabled ones.
  for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(g, QPalette::WindowText, Qt::black);
    p.setColor(g, QPalette::ButtonText, Qt::black);
    p.setColor(g, QPalette::Text, Qt::black);
  }
  p.setColor(QPalette::Base, kLightGrey);
  if (const auto brush = BackgroundBrush()) p.setBrush(QPalette::Window, *brush);
  d.setPalette(p);

  // Qt's tab order follows the order in which children are created, so moving a row of the table
  // moves its control in the tab order.
  for (const ControlSpec& control : kTemplate) s.make(control);
  d.setFixedSize(UnitsToPixelsX(kScreenWidthUnits, s.base), UnitsToPixelsY(kScreenHeightUnits, s.base));

  d.post = [mainWindow](unsigned message, user::WParam wParam) { user::PostMessage(mainWindow, message, wParam, 0); };
}

ConfigurationScreen::~ConfigurationScreen() {
  // Nothing the controls do while they go is the presenter's doing.
  impl_->dialog->post = nullptr;
  // Clearing post silences closing and focus messages, but the commands of lists, drop-downs and
  // buttons are posted directly, so their signals are blocked as well.
  for (QWidget* w : impl_->dialog->findChildren<QWidget*>()) w->blockSignals(true);
  impl_->dialog.reset();
}

void ConfigurationScreen::Show() {
  SelectStartLines();
  // Must follow SelectStartLines, which selects a slide line whether or not the hooks are there;
  // without them this takes the selection away again.
  if (impl_->statesGiven) UpdateControlStates(impl_->hooksInstalled);
  impl_->dialog->show();
  impl_->dialog->raise();
  impl_->dialog->activateWindow();
}

void ConfigurationScreen::Hide() { impl_->dialog->hide(); }

bool ConfigurationScreen::Shown() const { return impl_->dialog->isVisible(); }

void ConfigurationScreen::WriteRecord(const app::ScreenRecord& record) {
  Impl& s = *impl_;
  // The blockers last until the function returns and so cover the clearing, filling and selecting
  // below; without them each step could post a selection change.
  const QSignalBlocker b1(s.tools), b2(s.trigger), b3(s.location), b4(s.captured), b5(s.show);

  s.tools->clear();
  for (const std::string& name : record.ToolNames) s.tools->addItem(MakeItem(name));
  // Lines outside the list are skipped, and the selection comes after the filling because it needs
  // the items to exist.
  for (int line : record.ToolSelection)
    if (line >= 0 && line < s.tools->count()) s.tools->item(line)->setSelected(true);

  FillDropDown(*s.trigger, record.TriggerNames, record.TriggerChoice);
  FillDropDown(*s.location, record.LocationNames, record.LocationChoice);

  s.captured->clear();
  // The selected line is counted in the list as it stands after Add has placed all the names.
  for (const std::string& name : record.CapturedNames) s.captured->Add(MakeItem(name));
  SelectOnly(*s.captured, record.CapturedSelection);

  s.show->clear();
  for (const std::string& name : record.ShowNames) s.show->addItem(MakeItem(name));
  SelectOnly(*s.show, record.ShowSelection);
}

app::ScreenRecord ConfigurationScreen::ReadRecord() const {
  const Impl& s = *impl_;
  app::ScreenRecord r;
  r.ToolNames = Lines(*s.tools);
  // selectedRows promises no order, which does not matter here as the rows are only inserted by
  // value.
  for (const QModelIndex& index : s.tools->selectionModel()->selectedRows()) r.ToolSelection.insert(index.row());
  for (int i = 0; i < s.trigger->count(); ++i) r.TriggerNames.push_back(FromBytes(s.trigger->itemData(i)));
  r.TriggerChoice = Choice(*s.trigger);
  for (int i = 0; i < s.location->count(); ++i) r.LocationNames.push_back(FromBytes(s.location->itemData(i)));
  r.LocationChoice = Choice(*s.location);
  r.CapturedNames = Lines(*s.captured);
  r.CapturedSelection = SelectedLine(*s.captured);
  r.ShowNames = Lines(*s.show);
  r.ShowSelection = SelectedLine(*s.show);
  return r;
}

// Keeps the state so that Show can apply it again. Turning the hooks back on enables the controls
// but does not bring back the cleared slide selection.
void ConfigurationScreen::UpdateControlStates(bool hooksInstalled) {
  Impl& s = *impl_;
  s.statesGiven = true;
  s.hooksInstalled = hooksInstalled;
  if (!hooksInstalled) {
    // The selection is dropped silently; otherwise losing the hooks would look like the presenter
    // choosing something.
    const QSignalBlocker b1(s.captured), b2(s.show);
    s.captured->clearSelection();
    s.show->clearSelection();
  }
  // The lookup throws for an id that was never made, so each entry of kHookControls must also
  // stand in kTemplate.
  for (int id : kHookControls) s.controls.at(id)->setEnabled(hooksInstalled);
}

// Leaves at most one line selected across the two slide lists: the first captured one if there is
// any, else the first of the slideshow, and none when both are empty.
void ConfigurationScreen::SelectStartLines() {
  Impl& s = *impl_;
  const QSignalBlocker b1(s.captured), b2(s.show);
  if (s.captured->count() == 0) {
    s.captured->clearSelection();
    SelectOnly(*s.show, 0);
  } else {
    s.show->clearSelection();
    SelectOnly(*s.captured, 0);
  }
}

void ConfigurationScreen::SetControlText(int id, const std::string& text) {
  const auto it = impl_->controls.find(id);
  if (it == impl_->controls.end()) return;
  // Controls that are not buttons are left as they are, without a report. An ampersand in the text
  // marks the shortcut key, as in the template.
  if (auto* button = qobject_cast<QPushButton*>(it->second)) button->setText(DisplayText(text));
}

// Qt remembers controls disabled on their own, so enabling the window again does not undo what
// UpdateControlStates switched off.
void ConfigurationScreen::SetEnabled(bool enabled) { impl_->dialog->setEnabled(enabled); }

void ConfigurationScreen::SelectListLine(int id, int line) {
  Impl& s = *impl_;
  // Takes the two slide lists only; another id, the tool list's included, does nothing. A line out
  // of range clears the selection.
  QListWidget* list = id == kCapturedList ? s.captured : id == kShowList ? s.show : nullptr;
  if (!list) return;
  const QSignalBlocker block(list);
  SelectOnly(*list, line);
}

void ConfigurationScreen::FocusControl(int id) {
  // Signals are not blocked here, and the reason given is not the popup one, so a list or
  // drop-down that gains the focus is told to the main window as usual.
  if (QWidget* control = Control(id)) control->setFocus(Qt::OtherFocusReason);
}

QDialog* ConfigurationScreen::Dialog() const { return impl_->dialog.get(); }

QWidget* ConfigurationScreen::Control(int id) const {
  const auto it = impl_->controls.find(id);
  return it == impl_->controls.end() ? nullptr : it->second;
}

DialogBase ConfigurationScreen::Base() const { return impl_->base; }

// The lines are drawn by a delegate working from the tool tables, and a change there does not
// touch the items, so the list has to be asked to paint again.
void ConfigurationScreen::RepaintToolList() { impl_->tools->viewport()->update(); }

void ConfigurationScreen::ShowAbout() {
  Impl& s = *impl_;
  if (s.about) return;  // one at a time; it is modal
  s.about = new AboutDialog(s.dialog.get());
  s.about->setAttribute(Qt::WA_DeleteOnClose);
  // Returns at once, unlike the exec of the editing dialogs below; the dialog lives on until it is
  // closed and deletes itself.
  s.about->open();
}

void ConfigurationScreen::SetTriggerLine(int line) {
  const QSignalBlocker blocker(impl_->trigger);
  // A line out of range leaves the box with no choice, and no CBN_SELCHANGE is posted.
  impl_->trigger->setCurrentIndex(line >= 0 && line < impl_->trigger->count() ? line : -1);
}

void ConfigurationScreen::SetSlideLines(int id, const std::vector<std::string>& lines, int selected) {
  Impl& s = *impl_;
  DndListBox* list = id == kCapturedList ? s.captured : id == kShowList ? s.show : nullptr;
  if (!list) return;
  // Covers the whole refill, so neither the loss of the old selection nor the new one is posted.
  const QSignalBlocker blocker(list);
  list->clear();
  for (const std::string& name : lines) list->addItem(MakeItem(name));
  SelectOnly(*list, selected);
}

// The current line is the one the keyboard is on, which in a list of many selections need not be
// selected itself.
int ConfigurationScreen::CurrentToolLine() const {
  const QModelIndex current = impl_->tools->currentIndex();
  return current.isValid() ? current.row() : -1;
}

void ConfigurationScreen::InvertToolLine(int line) {
  // Gives null for a line outside the list, such as the -1 of CurrentToolLine, and then nothing
  // changes.
  QListWidgetItem* item = impl_->tools->item(line);
  if (!item) return;
  const QSignalBlocker blocker(impl_->tools);
  item->setSelected(!item->isSelected());
}

bool ConfigurationScreen::EditToolDialog(const app::ToolDialogData& data) {
  ToolDialog dialog(impl_->dialog.get(), data);
  // Runs its own event loop and returns when the dialog has ended; true means it was accepted.
  return dialog.exec() == QDialog::Accepted;
}

void ConfigurationScreen::EditKeystrokeDialog(app::KeystrokeDialogData& data) {
  // It opens over the dialog it was asked from (the tool dialog), found by
  // its handle; else over the screen.
  QWidget* owner = impl_->dialog.get();
  // An Owner of 0 must be ruled out first: a window without the property also reads as 0, and
  // every visible one would match.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (data.Owner != 0 && w->isVisible() && w->property(user::kFaceProperty).toULongLong() == data.Owner) owner = w;
  KeystrokeDialog dialog(owner, data);
  data.Ok = dialog.exec() == QDialog::Accepted;
  // After a cancel only Ok has changed; the rest of data stays as the caller gave it.
  if (data.Ok) dialog.Read(data);
}

void ConfigurationScreen::EditSlideDialog(app::SlideDialogData& data) {
  SlideDialog dialog(impl_->dialog.get(), data, impl_->tables);
  data.Ok = dialog.exec() == QDialog::Accepted;
  // Unlike the keystroke dialog, the fields are read back after a cancel too, so Ok alone tells
  // whether they were accepted.
  dialog.Read(data);
}

bool ConfigurationScreen::EditDirectoryDialog(const app::DirectoryDialogData& data) {
  DirectoryDialog dialog(impl_->dialog.get(), data);
  return dialog.exec() == QDialog::Accepted;
}

void ConfigurationScreen::EndDialogs() {
  // Innermost first: a box over a dialog, then the dialog. Each ends its
  // own loop once control is back in it.
  for (int guard = 0; guard < 16; ++guard) {
    // With a message box over the tool dialog, the first pass rejects the box, the second the
    // dialog, and the third finds nothing modal. The limit of 16 ends the loop should a dialog
    // stay up after its reject.
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    // The screen itself is spared, because its reject would post WM_CLOSE to the main window
    // instead of ending a dialog.
    if (!modal || modal == impl_->dialog.get()) break;
    modal->reject();
  }
}

// Null when the About dialog has not been opened or is already deleted.
AboutDialog* ConfigurationScreen::About() const { return impl_->about.data(); }

}  // namespace orvanta::config
