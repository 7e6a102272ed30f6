// The main window's face while it is an icon: the desktop's tray icon, or a
// small iconic window where the desktop has no tray. Its menu offers
// "Configuration" (the window is restored) and closing.
#pragma once

#include <memory>
#include <string>

#include "platform/user/window.h"

namespace platform::x11 {

class MainIcon {
 public:
  MainIcon();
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
