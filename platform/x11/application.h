// The Qt application object the X11 desktop's loop and faces run on, for a
// program that must not see Qt itself.
#pragma once

#include <memory>

class QApplication;

namespace platform::x11 {

class Application {
 public:
  // argc and argv must outlive the object, as Qt keeps them. When Qt cannot
  // start its platform plugin, the process ends here with status 1 and one
  // line on standard error naming the display, never with Qt's abort.
  Application(int& argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // Ends the loop that X11Desktop::run runs. It does not ask the windows to
  // close first (the main window's icon answers a close by asking the
  // program to close, which is how the program got here).
  static void Quit(int code = 0);

 private:
  std::unique_ptr<QApplication> app_;
};

}  // namespace platform::x11
