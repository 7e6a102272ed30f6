/*
 * Gives message boxes, the open-file dialog, a one-field dialog, help pages and a trace window
 * their Qt form. The modal functions block in exec(), which runs a nested event loop, and
 * translate its result for the caller; EndFieldDialog and EndMessageBoxes make those loops end
 * early with a rejection. Without a QApplication, boxes and trace lines go to standard error and
 * the two other dialogs report that nothing was chosen. The trace window and the open field dialog
 * are remembered between calls in pointers that clear themselves when the widget dies.
 */
#include "platform/x11/faces.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <cstdio>

#include "platform/user/dialogs.h"

namespace platform::x11 {

namespace {

// A plain QCoreApplication, or no application object at all, gives false: widgets need a
// QApplication.
bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// Pairs are replaced before single returns: "a\r\nb" becomes "a\nb", while the other order would
// leave an empty line between them.
QString Text(const std::string& s) {
  QString t = QString::fromStdString(s);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

QPointer<QPlainTextEdit> console;

// The widget a box or file dialog opens over: a modal dialog of ours that
// is up (the box belongs to it, whoever is named as the owner, or it would
// open behind it), else the shown top-level widget that is the owner's face.
QWidget* FaceOf(user::Hwnd owner) {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  // A widget without the face property reads as 0 below, so owner 0 would match the first visible
  // one.
  if (owner == 0) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->property(user::kFaceProperty).toULongLong() == owner) return w;
  return nullptr;
}

}  // namespace

int ShowMessageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) {
  // The low four bits of the style choose the buttons, the next four the icon.
  const unsigned buttons = style & 0xF;
  if (!HaveWidgets()) {
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    // With nobody to ask, a yes/no question is answered yes, retry/cancel is cancelled and
    // everything else counts as OK.
    return buttons == user::MB_YESNO ? user::IDYES : buttons == user::MB_RETRYCANCEL ? user::IDCANCEL : user::IDOK;
  }
  QMessageBox box(FaceOf(owner));
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(Text(text));
  switch (style & 0xF0) {
    case user::MB_ICONHAND: box.setIcon(QMessageBox::Critical); break;
    case user::MB_ICONQUESTION: box.setIcon(QMessageBox::Question); break;
    case user::MB_ICONEXCLAMATION: box.setIcon(QMessageBox::Warning); break;
    case user::MB_ICONASTERISK: box.setIcon(QMessageBox::Information); break;
    default: break;
  }
  switch (buttons) {
    case user::MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    case user::MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case user::MB_RETRYCANCEL: box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel); break;
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  // What the box says also goes to standard error, on one line, so that a
  // program started from a terminal or a session log keeps it.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), Text(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).toStdString().c_str());
  std::fflush(stderr);
  switch (box.exec()) {
    case QMessageBox::Yes: return user::IDYES;
    case QMessageBox::No: return user::IDNO;
    case QMessageBox::Cancel: return user::IDCANCEL;
    case QMessageBox::Retry: return user::IDRETRY;
    case QMessageBox::Ok: return user::IDOK;
    // A box rejected by EndMessageBoxes returns no button's value and lands here: a plain OK box
    // still gives IDOK, yes/no gives IDNO, and the others IDCANCEL.
    default: return buttons == user::MB_OK ? user::IDOK : buttons == user::MB_YESNO ? user::IDNO : user::IDCANCEL;
  }
}

bool ShowOpenFileDialog(user::OpenFileName& request) {
  if (!HaveWidgets()) return false;
  // "description|pattern|description|pattern" becomes "description (pattern);;..."
  const QStringList parts = QString::fromStdString(request.filter).split(QLatin1Char('|'));
  QStringList filters;
  // Parts are taken in pairs and an odd last one is dropped. "Images|*.bmp;*.png" gives the single
  // filter "Images (*.bmp *.png)".
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  QFileDialog dialog(FaceOf(request.owner), QString::fromStdString(request.title));
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setFileMode(request.mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setNameFilters(filters);
  if (!request.defaultExt.empty()) dialog.setDefaultSuffix(QString::fromStdString(request.defaultExt));
  if (!request.initialDir.empty()) dialog.setDirectory(QString::fromStdString(request.initialDir));
  // Selected after the directory is set, so that a bare file name is taken relative to it. The
  // request's path is written only once a file has been accepted.
  if (!request.path.empty()) dialog.selectFile(QString::fromStdString(request.path));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  const QString chosen = dialog.selectedFiles().front();
  if (chosen.isEmpty()) return false;
  request.path = chosen.toStdString();
  return true;
}

bool OpenHelp(const std::string& file, unsigned command) {
  if (command == user::HELP_QUIT) return true;
  // The page must be there: a viewer handed a missing file shows its own
  // error, or nothing, and the presenter would never hear why.
  if (file.empty() || !QFileInfo(QString::fromStdString(file)).isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

namespace {

// Set only while ShowFieldDialog is inside exec(), so EndFieldDialog does nothing at other times.
QPointer<QDialog> openFieldDialog;

QRect ToQRect(const Rect& r) { return {r.left, r.top, r.width(), r.height()}; }

}  // namespace

// Returns the text once OK is accepted, and an empty optional when the dialog is rejected or there
// are no widgets. The caller's onOk can veto the OK, and shown is told where the button lies on
// the screen.
std::optional<std::string> ShowFieldDialog(const user::FieldDialog& d, user::Hwnd field) {
  if (!HaveWidgets()) return {};
  QDialog dialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
  dialog.setWindowTitle(QString::fromStdString(d.caption));
  dialog.setModal(true);
  // Boxes owned by the field open over the dialog.
  dialog.setProperty(user::kFaceProperty, static_cast<qulonglong>(field));
  const QFontMetrics metrics(dialog.font());
  // The layout comes in dialog units, which are scaled by the average character width and height
  // of the dialog's own font.
  const user::DialogBase base{metrics.averageCharWidth(), metrics.height()};
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(d.limit);
  edit->setText(QString::fromStdString(d.text));
  edit->setGeometry(ToQRect(user::UnitsToPixels(d.fieldAt, base)));
  auto* ok = new QPushButton(QStringLiteral("&OK"), &dialog);
  ok->setDefault(true);
  ok->setAutoDefault(true);
  ok->setGeometry(ToQRect(user::UnitsToPixels(d.okAt, base)));
  if (!d.label.empty()) {
    auto* label = new QLabel(QString::fromStdString(d.label), &dialog);
    label->setGeometry(ToQRect(user::UnitsToPixels(d.labelAt, base)));
  }
  dialog.setFixedSize(user::UnitsToPixelsX(d.size.cx, base), user::UnitsToPixelsY(d.size.cy, base));
  dialog.move(d.at.x, d.at.y);
  // Worked out at each call in screen coordinates, so it stays right after the user has moved the
  // dialog.
  auto okCentre = [ok] {
    const QPoint c = ok->mapToGlobal(ok->rect().center());
    return Point{c.x(), c.y()};
  };
  QObject::connect(ok, &QPushButton::clicked, &dialog, [&] {
    // Without an onOk the text is accepted as it is. When onOk returns false the dialog stays open
    // with the text selected, ready to be typed over.
    if (!d.onOk || d.onOk({edit->text().toStdString(), field, okCentre()})) {
      dialog.accept();
      return;
    }
    edit->selectAll();
    edit->setFocus();
  });
  dialog.show();
  dialog.raise();
  dialog.activateWindow();
  edit->setFocus();
  QCoreApplication::processEvents();  // laid out and placed before the pointer goes to OK
  if (d.shown) d.shown(okCentre());
  openFieldDialog = &dialog;
  const int result = dialog.exec();
  openFieldDialog = nullptr;
  if (result != QDialog::Accepted) return {};
  return edit->text().toStdString();
}

void EndFieldDialog() {
  if (openFieldDialog) openFieldDialog->reject();
}

void EndMessageBoxes() {
  if (!HaveWidgets()) return;
  // Queued to the application object, so the boxes are closed from its thread's event loop, which
  // includes the nested loop of an open box. They may still be up when this function returns.
  QMetaObject::invokeMethod(
      QCoreApplication::instance(),
      [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
          if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) box->reject();
      },
      Qt::QueuedConnection);
}

void TraceToConsole(const std::string& line) {
  if (!HaveWidgets()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  // The window deletes itself when closed, which clears the pointer, so a later trace line builds
  // a new one.
  if (!console) {
    console = new QPlainTextEdit;
    console->setAttribute(Qt::WA_DeleteOnClose);
    console->setReadOnly(true);
    console->setWindowTitle(QStringLiteral("Trace"));
    console->resize(480, 320);
    // Beyond 5000 lines the oldest are dropped, which bounds the memory a long trace takes.
    console->setMaximumBlockCount(5000);
  }
  console->appendPlainText(QString::fromStdString(line));
  if (!console->isVisible()) console->show();
}

void CloseConsole() {
  if (console) console->close();
}

}  // namespace platform::x11
