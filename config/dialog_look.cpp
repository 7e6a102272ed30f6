#include "config/dialog_look.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <algorithm>
#include <cstdlib>
#include <optional>

#include "config/surface_image.h"
#include "platform/user/input.h"
#include "platform/user/resources.h"

namespace orvanta::config {

namespace user = platform::user;

namespace {

constexpr const char* kDialogBrushBitmap = "MY_BRUSH";
constexpr int kIconSize = 32;
constexpr int kOkId = 1, kCancelId = 2;

std::optional<DialogLook>& ProgramLook() {
  static std::optional<DialogLook> look;
  return look;
}

void FreeProgramLook() { ProgramLook().reset(); }

// Static texts and check boxes sit on solid light grey, as every other
// control of the coloured look does.
void OnSolidGrey(QWidget* w) {
  QPalette p = w->palette();
  p.setBrush(QPalette::Window, kControlGrey);
  p.setBrush(w->backgroundRole(), kControlGrey);  // a check box fills with its button colour
  w->setPalette(p);
  w->setAutoFillBackground(true);
}

}  // namespace

bool ColorDisplay(int numColors) { return numColors == -1 || numColors > 7; }

bool ColorDisplay() { return ColorDisplay(user::GetDeviceCaps(user::NUMCOLORS)); }

DialogLook MakeDialogLook(bool colorDisplay) {
  DialogLook look;
  look.colorDisplay = colorDisplay;
  const platform::gdi::Bitmap bitmap = user::LoadBitmapResource(kDialogBrushBitmap);
  if (bitmap && bitmap->surface) look.brush = QBrush(SurfaceImage(*bitmap->surface));
  return look;
}

const DialogLook& TheDialogLook() {
  std::optional<DialogLook>& look = ProgramLook();
  if (!look) {
    look = MakeDialogLook(ColorDisplay());
    qAddPostRoutine(FreeProgramLook);
  }
  return *look;
}

void FramedPanel::DrawFrame(QPainter& painter, bool colorDisplay) const {
  const int w = width(), h = height();
  if (colorDisplay) {
    painter.fillRect(-1, -1, w + 1, 1, kFrameGrey);
    painter.fillRect(-1, 0, 1, h, kFrameGrey);
    painter.fillRect(0, h, w - 1, 1, Qt::white);
    painter.fillRect(w, 0, 1, h + 1, Qt::white);
  } else {
    painter.fillRect(0, 0, w, 1, Qt::black);
    painter.fillRect(0, 0, 1, h, Qt::black);
    painter.fillRect(1, h - 1, w - 1, 1, Qt::black);
    painter.fillRect(w - 1, 1, 1, h - 1, Qt::black);
  }
}

LookDialog::LookDialog(QWidget* owner, const DialogTemplate& form, const DialogLook& look)
    : QDialog(owner), look_(look) {
  setWindowTitle(QString::fromUtf8(form.caption));
  QFont font = QApplication::font();
  if (form.fontFace && *form.fontFace) font.setFamily(QString::fromUtf8(form.fontFace));
  font.setPointSize(form.fontPoints);
  setFont(font);
  const QFontMetrics metrics(font);
  base_ = {metrics.averageCharWidth(), metrics.height()};

  if (look_.colorDisplay) {
    QPalette p = palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
      if (g != QPalette::Disabled) {
        p.setColor(g, QPalette::WindowText, Qt::black);
        p.setColor(g, QPalette::ButtonText, Qt::black);
        p.setColor(g, QPalette::Text, Qt::black);
      }
      p.setBrush(g, QPalette::Base, kControlGrey);
      p.setBrush(g, QPalette::Window, look_.brush.style() == Qt::NoBrush ? QBrush(kControlGrey) : look_.brush);
    }
    setPalette(p);
  }

  std::vector<QWidget*> made;
  for (int i = 0; i < form.controlCount; ++i) made.push_back(make(form.controls[i]));
  const platform::Rect client = UnitsToPixels(form.units, base_);
  const int widen = fitTexts(made, client.width());
  setFixedSize(client.width() + widen, client.height());
  if (owner) {
    QRect placed(owner->mapToGlobal(QPoint(client.left, client.top)), size());
    if (form.centred) placed.moveCenter(QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size()).center());
    move(placed.topLeft());
  }
  // The focus starts on the first control that takes it.
  for (int i = 0; i < form.controlCount; ++i) {
    QWidget* w = Control(form.controls[i].id);
    if (w && (w->focusPolicy() & Qt::TabFocus)) {
      w->setFocus(Qt::OtherFocusReason);
      break;
    }
  }
}

QWidget* LookDialog::make(const ControlTemplate& control) {
  const platform::Rect r = UnitsToPixels(control.units, base_);
  const QString text = QString::fromUtf8(control.text);
  QWidget* w = nullptr;
  switch (control.kind) {
    case ControlKind::Text:
    case ControlKind::CentredText: {
      auto* label = new QLabel(text, this);
      label->setTextFormat(Qt::PlainText);
      label->setWordWrap(true);
      label->setAlignment((control.kind == ControlKind::CentredText ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
      if (look_.colorDisplay) OnSolidGrey(label);
      w = label;
      break;
    }
    case ControlKind::FramedPanel: {
      auto* panel = new FramedPanel(this);
      panels_.push_back(panel);
      w = panel;
      break;
    }
    case ControlKind::Icon: {
      auto* icon = new QLabel(this);
      const platform::gdi::Bitmap bitmap = user::LoadBitmapResource(control.text);
      if (bitmap && bitmap->surface) icon->setPixmap(QPixmap::fromImage(SurfaceImage(*bitmap->surface)));
      icon->setGeometry(r.left, r.top, kIconSize, kIconSize);
      w = icon;
      break;
    }
    case ControlKind::Button:
    case ControlKind::DefaultButton: {
      auto* button = new QPushButton(text, this);
      button->setDefault(control.kind == ControlKind::DefaultButton);
      button->setAutoDefault(false);
      connect(button, &QPushButton::clicked, this, [this, id = control.id] {
        if (id == kOkId)
          accept();
        else if (id == kCancelId)
          reject();
        else if (Command)
          Command(id);
      });
      w = button;
      break;
    }
    case ControlKind::CheckBox: {
      auto* box = new QCheckBox(text, this);
      if (look_.colorDisplay) OnSolidGrey(box);
      w = box;
      break;
    }
    case ControlKind::DropDownList:
    case ControlKind::DropDownCombo: {
      auto* box = new QComboBox(this);
      box->setEditable(control.kind == ControlKind::DropDownCombo);
      // The template's height holds the dropped-down list; closed, the box is as high as its style wants.
      box->setGeometry(r.left, r.top, r.width(), std::min(box->sizeHint().height(), r.height()));
      w = box;
      break;
    }
  }
  if (control.kind != ControlKind::Icon && control.kind != ControlKind::DropDownList &&
      control.kind != ControlKind::DropDownCombo)
    w->setGeometry(r.left, r.top, r.width(), r.height());
  w->setProperty("controlId", control.id);
  if (control.id >= 0) controls_[control.id] = w;
  return w;
}

QWidget* LookDialog::Control(int id) const {
  const auto it = controls_.find(id);
  return it == controls_.end() ? nullptr : it->second;
}

// The templates were laid out for a narrower font than the desktop's: a
// check box whose text needs more room than its template gives grows to
// fit it. The controls after it in its row move over as far as it then
// comes closer to the nearest of them than a character's width (or their
// gap in the template, when smaller). Where a control passes its panel's
// inner margin (or the dialog's, outside a panel), the dialog (`width`
// wide) and the panels around the changed controls widen by as much; a
// control centred in the dialog stays centred. Returns how much wider the
// dialog becomes.
int LookDialog::fitTexts(const std::vector<QWidget*>& made, int width) {
  std::vector<QRect> before;
  for (const QWidget* w : made) before.push_back(w->geometry());
  auto isPanel = [](const QWidget* w) { return dynamic_cast<const FramedPanel*>(w) != nullptr; };
  auto sameRow = [](const QRect& a, const QRect& b) { return a.top() <= b.bottom() && b.top() <= a.bottom(); };
  std::vector<std::size_t> leftToRight(made.size());
  for (std::size_t i = 0; i < made.size(); ++i) leftToRight[i] = i;
  std::stable_sort(leftToRight.begin(), leftToRight.end(),
                   [&](std::size_t a, std::size_t b) { return before[a].left() < before[b].left(); });
  for (const std::size_t i : leftToRight) {
    auto* box = dynamic_cast<QCheckBox*>(made[i]);
    if (!box || box->sizeHint().width() <= box->width()) continue;
    const QRect was = box->geometry();
    box->resize(box->sizeHint().width(), was.height());
    std::vector<QWidget*> after;
    QWidget* nearest = nullptr;
    for (QWidget* other : made)
      if (other != box && !isPanel(other) && sameRow(other->geometry(), was) && other->x() > was.right()) {
        after.push_back(other);
        if (!nearest || other->x() < nearest->x()) nearest = other;
      }
    if (!nearest) continue;
    const int gap = std::min(nearest->x() - was.right() - 1, base_.charWidth);
    const int shift = std::max(0, box->geometry().right() + 1 + gap - nearest->x());
    for (QWidget* other : after) other->move(other->x() + shift, other->y());
  }
  // How far each changed control passes the margin it had to keep.
  int dialogLeft = width;
  for (const QRect& r : before) dialogLeft = std::min(dialogLeft, r.left());
  int widen = 0;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (isPanel(made[i]) || made[i]->geometry() == before[i]) continue;
    int limit = width - 1 - dialogLeft;
    for (std::size_t p = 0; p < made.size(); ++p) {
      if (!isPanel(made[p]) || !before[p].contains(before[i])) continue;
      int margin = before[p].width();
      for (std::size_t j = 0; j < made.size(); ++j)
        if (j != p && before[p].contains(before[j])) margin = std::min(margin, before[j].left() - before[p].left());
      limit = std::min(limit, before[p].right() - margin);
    }
    widen = std::max(widen, made[i]->geometry().right() - std::max(limit, before[i].right()));
  }
  if (widen <= 0) return 0;
  for (std::size_t i = 0; i < made.size(); ++i) {
    QWidget* w = made[i];
    if (isPanel(w)) {
      bool holdsAChange = false;
      for (std::size_t j = 0; j < made.size(); ++j)
        holdsAChange = holdsAChange || (made[j]->geometry() != before[j] && before[i].contains(before[j]));
      if (holdsAChange) w->resize(w->width() + widen, w->height());
    } else if (w->geometry() == before[i] &&
               std::abs(2 * before[i].left() + before[i].width() - width) <= base_.charWidth) {
      w->move(w->x() + widen / 2, w->y());
    }
  }
  return widen;
}

// The background is filled before this runs; the panels' frames go on top
// of it, and the panels themselves draw nothing over them.
void LookDialog::paintEvent(QPaintEvent* event) {
  QDialog::paintEvent(event);
  QPainter painter(this);
  for (const FramedPanel* panel : panels_) {
    painter.save();
    painter.translate(panel->pos());
    panel->DrawFrame(painter, look_.colorDisplay);
    painter.restore();
  }
}

}  // namespace orvanta::config
