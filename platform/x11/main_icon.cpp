#include "platform/x11/main_icon.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QScreen>
#include <QContextMenuEvent>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

#include "platform/user/resources.h"
// Xlib last: its macros break Qt's headers.
#include "platform/x11/xutil.h"

namespace platform::x11 {

namespace {

// The program's icon from its resources, or a plain square when it has none.
QPixmap ProgramIcon() {
  const gdi::Bitmap b = user::LoadBitmapResource("Toolbox_Icon");
  if (b && b->surface && !b->surface->mono()) {
    const gdi::Surface& s = *b->surface;
    QImage image(s.width(), s.height(), QImage::Format_RGB32);
    for (int y = 0; y < s.height(); ++y) {
      auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < s.width(); ++x) row[x] = 0xFF000000u | (s.at(x, y) & gdi::kColorBits);
    }
    return QPixmap::fromImage(image);
  }
  QPixmap p(32, 32);
  p.fill(QColor(200, 40, 40));
  return p;
}

// Where the desktop has no tray: a small window showing the icon, iconified
// when a window manager runs. A double click restores the main window, and
// so does the window manager's restore of the iconified window (from the
// taskbar or icon box); its context menu is the icon's menu.
class IconWindow : public QWidget {
 public:
  IconWindow(QMenu* menu, std::function<void()> restore) : menu_(menu), restore_(std::move(restore)) {
    setFixedSize(kSize, kSize);
  }
  static constexpr int kSize = 32;

 protected:
  void paintEvent(QPaintEvent*) override { QPainter(this).drawPixmap(0, 0, ProgramIcon()); }
  void mouseDoubleClickEvent(QMouseEvent*) override { restore_(); }
  void changeEvent(QEvent* e) override {
    QWidget::changeEvent(e);
    if (e->type() != QEvent::WindowStateChange) return;
    const auto* change = static_cast<QWindowStateChangeEvent*>(e);
    if ((change->oldState() & Qt::WindowMinimized) && !(windowState() & Qt::WindowMinimized)) restore_();
  }
  void contextMenuEvent(QContextMenuEvent* e) override { menu_->popup(e->globalPos()); }
  // Closing the icon's window closes the program; the program decides.
  void closeEvent(QCloseEvent* e) override {
    e->ignore();
    close_();
  }

 public:
  std::function<void()> close_;

 private:
  QMenu* menu_;
  std::function<void()> restore_;
};

}  // namespace

struct MainIcon::Impl {
  Display* dpy = nullptr;
  user::Hwnd window = 0;
  std::unique_ptr<QMenu> menu;
  std::unique_ptr<QSystemTrayIcon> tray;
  std::unique_ptr<IconWindow> iconWindow;

  void restore() const { user::PostMessage(window, user::WM_SYSCOMMAND, user::SC_RESTORE, 0); }
  void close() const { user::PostMessage(window, user::WM_CLOSE, 0, 0); }
};

MainIcon::MainIcon(_XDisplay* dpy) : impl_(std::make_unique<Impl>()) { impl_->dpy = dpy; }
MainIcon::~MainIcon() = default;

bool MainIcon::shown() const { return impl_->tray || impl_->iconWindow; }

void MainIcon::set(user::Hwnd window, bool iconic, const std::string& caption) {
  Impl& d = *impl_;
  d.tray.reset();
  d.iconWindow.reset();
  d.menu.reset();
  d.window = window;
  if (!iconic || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  d.menu = std::make_unique<QMenu>();
  QObject::connect(d.menu->addAction("Configuration"), &QAction::triggered, [&d] { d.restore(); });
  d.menu->addSeparator();
  QObject::connect(d.menu->addAction("Close"), &QAction::triggered, [&d] { d.close(); });
  const QString title = QString::fromStdString(caption);
  if (QSystemTrayIcon::isSystemTrayAvailable()) {
    d.tray = std::make_unique<QSystemTrayIcon>(QIcon(ProgramIcon()));
    d.tray->setToolTip(title);
    d.tray->setContextMenu(d.menu.get());
    QObject::connect(d.tray.get(), &QSystemTrayIcon::activated, [&d](QSystemTrayIcon::ActivationReason r) {
      if (r == QSystemTrayIcon::DoubleClick || r == QSystemTrayIcon::Trigger) d.restore();
    });
    d.tray->show();
    return;
  }
  d.iconWindow = std::make_unique<IconWindow>(d.menu.get(), [&d] { d.restore(); });
  d.iconWindow->close_ = [&d] { d.close(); };
  d.iconWindow->setWindowTitle(title);
  d.iconWindow->setWindowIcon(QIcon(ProgramIcon()));
  // Never in the presenter's way: it takes no focus when it appears.
  d.iconWindow->setAttribute(Qt::WA_ShowWithoutActivating);
  if (d.dpy && WindowManagerRuns(d.dpy)) {
    d.iconWindow->showMinimized();
    return;
  }
  // Nothing would iconify it: it keeps to the bottom-right corner.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    d.iconWindow->move(area.right() + 1 - IconWindow::kSize, area.bottom() + 1 - IconWindow::kSize);
  }
  d.iconWindow->show();
}

}  // namespace platform::x11
