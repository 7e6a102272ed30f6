#include "platform/x11/application.h"

#include <QApplication>

namespace platform::x11 {

Application::Application(int& argc, char** argv) : app_(std::make_unique<QApplication>(argc, argv)) {}
Application::~Application() = default;

void Application::Quit(int code) { QCoreApplication::exit(code); }

}  // namespace platform::x11
