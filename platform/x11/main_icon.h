// The main window's face while it is an icon, never over the presentation:
// the desktop's tray icon where there is a tray; else, under a window
// manager, a normal iconified top-level window (in the taskbar or icon box)
// whose restore brings up the configuration screen at once; with no window
// manager at all, a small window in the bottom-right corner of the screen.
// Its menu offers "Configuration" (the window is restored) and closing.
#pragma once

#include <memory>
#include <string>

#include "platform/user/window.h"

struct _XDisplay;

struct _XDisplay;

namespace platform::x11 {

class MainIcon {
 public:
  // dpy: the desktop's connection, to tell whether a window manager runs.
  explicit MainIcon(_XDisplay* dpy);
  ~MainIcon();
  MainIcon(const MainIcon&) = delete;
  MainIcon& operator=(const MainIcon&) = delete;

  // Shows the icon for the window (iconic) or takes it away.
  void set(user::Hwnd window, bool iconic, const std::string& caption);
  bool shown() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace platform::x11
