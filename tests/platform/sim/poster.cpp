// Posts from inside another shared library.
#include "platform/user/window.h"

extern "C" __attribute__((visibility("default"))) bool PostFromLibrary(platform::user::Hwnd hwnd, unsigned message) {
  return platform::user::PostMessage(hwnd, message, 42, 0);
}
