// A stand-in for the application a presenter shows: a document-like page
// in a window of its own, which logs every click and key it receives to
// standard output (one line each), so tests can tell what reached it, and
// marks where it was last clicked with a small red square and shows the
// text its keys typed in red along its foot, so that a picture shows it too.
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <cstdio>

namespace {

class Page : public QWidget {
 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), QColor(250, 250, 245));
    p.setPen(QColor(20, 40, 120));
    QFont title = font();
    title.setPointSize(20);
    title.setBold(true);
    p.setFont(title);
    p.drawText(40, 60, "Quarterly review");
    QFont body = font();
    body.setPointSize(11);
    p.setFont(body);
    p.setPen(Qt::black);
    const char* lines[] = {"Revenue grew in every region, led by the north.",
                           "Costs stayed flat while volume rose by a fifth.",
                           "Two new offices opened; a third follows in spring.",
                           "Customer satisfaction reached its highest level.",
                           "Next: the plan for the coming year, step by step."};
    int y = 110;
    for (const char* l : lines) {
      p.drawText(60, y, QString::fromUtf8("\u2022  ") + l);
      y += 34;
    }
    p.fillRect(60, y + 10, 220, 120, QColor(90, 150, 220));
    p.fillRect(300, y + 50, 220, 80, QColor(230, 160, 60));
    if (clicked_) p.fillRect(mark_.x() - 4, mark_.y() - 4, 9, 9, QColor(200, 0, 0));
    if (!typed_.isEmpty()) {
      QFont typing = font();
      typing.setPointSize(14);
      typing.setBold(true);
      p.setFont(typing);
      p.setPen(QColor(255, 0, 0));
      p.drawText(QRect(20, height() - 40, width() - 40, 32), Qt::AlignLeft | Qt::AlignVCenter, "Typed: " + typed_);
    }
  }
  void mousePressEvent(QMouseEvent* e) override {
    log("press", e);
    if (e->button() == Qt::LeftButton) {
      clicked_ = true;
      mark_ = e->position().toPoint();
      update();
    }
  }
  void mouseReleaseEvent(QMouseEvent* e) override { log("release", e); }
  void keyPressEvent(QKeyEvent* e) override {
    std::printf("key %d\n", e->key());
    std::fflush(stdout);
    const QString text = e->text();
    if (e->key() == Qt::Key_Right)
      typed_ += QStringLiteral("[Right]");
    else if (e->key() == Qt::Key_Left)
      typed_ += QStringLiteral("[Left]");
    else if (!text.isEmpty() && text.at(0).isPrint())
      typed_ += text;
    update();
  }

 private:
  QString typed_;
  void log(const char* what, QMouseEvent* e) {
    std::printf("%s %d %d %d\n", what, static_cast<int>(e->button()), static_cast<int>(e->position().x()),
                static_cast<int>(e->position().y()));
    std::fflush(stdout);
  }
  bool clicked_ = false;
  QPoint mark_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  Page page;
  page.setWindowTitle("Quarterly review");
  page.setGeometry(0, 0, 640, 480);
  page.show();
  return app.exec();
}
