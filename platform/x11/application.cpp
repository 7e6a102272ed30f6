#include "platform/x11/application.h"

#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace platform::x11 {

namespace {

// While Qt starts, its messages are held back: a plugin that cannot start
// says so in several lines and then ends the process, and the presenter
// gets one line instead.
std::atomic<bool> starting{false};
std::vector<std::string>* heldBack = nullptr;
QtMessageHandler qtOwn = nullptr;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
  if (starting.load()) {
    if (type == QtFatalMsg) {
      const char* display = std::getenv("DISPLAY");
      std::fprintf(stderr, "toolbox: the windows of the X display '%s' cannot be shown (Qt cannot start its platform plugin)\n",
                   display ? display : "");
      std::fflush(stderr);
      _exit(1);
    }
    if (heldBack) heldBack->push_back(qFormatLogMessage(type, context, text).toStdString());
    return;
  }
  if (qtOwn) qtOwn(type, context, text);
}

}  // namespace

Application::Application(int& argc, char** argv) {
  std::vector<std::string> held;
  heldBack = &held;
  starting = true;
  qtOwn = qInstallMessageHandler(OnQtMessage);
  app_ = std::make_unique<QApplication>(argc, argv);
  starting = false;
  heldBack = nullptr;
  for (const std::string& line : held) std::fprintf(stderr, "%s\n", line.c_str());
}

Application::~Application() = default;

void Application::Quit(int code) { QCoreApplication::exit(code); }

}  // namespace platform::x11
