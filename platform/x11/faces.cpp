#include "platform/x11/faces.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <cstdio>

#include "platform/user/dialogs.h"

namespace platform::x11 {

namespace {

bool HaveWidgets() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

QString Text(const std::string& s) {
  QString t = QString::fromStdString(s);
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

QPointer<QPlainTextEdit> console;

// The shown top-level widget that is the owner's face, if any.
QWidget* FaceOf(user::Hwnd owner) {
  if (owner == 0) return nullptr;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && w->property(user::kFaceProperty).toULongLong() == owner) return w;
  return nullptr;
}

}  // namespace

int ShowMessageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) {
  const unsigned buttons = style & 0xF;
  // Every message also goes to the standard error, where a session's log
  // keeps it after the box is gone.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  if (!HaveWidgets()) return buttons == user::MB_YESNO ? user::IDYES : user::IDOK;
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
    default: box.setStandardButtons(QMessageBox::Ok); break;
  }
  box.setWindowFlag(Qt::WindowStaysOnTopHint);
  switch (box.exec()) {
    case QMessageBox::Yes: return user::IDYES;
    case QMessageBox::No: return user::IDNO;
    case QMessageBox::Cancel: return user::IDCANCEL;
    case QMessageBox::Ok: return user::IDOK;
    default: return buttons == user::MB_OK ? user::IDOK : buttons == user::MB_YESNO ? user::IDNO : user::IDCANCEL;
  }
}

bool ShowOpenFileDialog(user::Hwnd owner, const std::string& title, const std::string& filter, std::string& path) {
  if (!HaveWidgets()) return false;
  // "description|pattern|description|pattern" becomes "description (pattern);;..."
  const QStringList parts = QString::fromStdString(filter).split(QLatin1Char('|'));
  QStringList filters;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    filters << QStringLiteral("%1 (%2)").arg(parts[i], patterns);
  }
  const QString chosen = QFileDialog::getOpenFileName(FaceOf(owner), QString::fromStdString(title), QString(),
                                                      filters.join(QLatin1String(";;")));
  if (chosen.isEmpty()) return false;
  path = chosen.toStdString();
  return true;
}

void OpenHelp(const std::string& file, unsigned command) {
  if (command == user::HELP_QUIT || file.empty()) return;
  QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(file)));
}

void TraceToConsole(const std::string& line) {
  if (!HaveWidgets()) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return;
  }
  if (!console) {
    console = new QPlainTextEdit;
    console->setAttribute(Qt::WA_DeleteOnClose);
    console->setReadOnly(true);
    console->setWindowTitle(QStringLiteral("Trace"));
    console->resize(480, 320);
    console->setMaximumBlockCount(5000);
  }
  console->appendPlainText(QString::fromStdString(line));
  if (!console->isVisible()) console->show();
}

void CloseConsole() {
  if (console) console->close();
}

}  // namespace platform::x11
