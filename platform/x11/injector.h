// Input injected at once, as the hardware would send it: the receiver
// driver's buttons, motion and keys.
//
// It has an X connection of its own. An event sent there reaches the server
// like a device's: the grabs of the input thread catch it and the hooks see
// it as real input, also while the input thread is busy (a hook polling the
// buttons for a gesture's 500 ms), which a request on the grab connection
// would wait for. Every injection is synchronised, so the pointer has moved
// when it returns. Any thread may call it.
#pragma once

#include <mutex>
#include <string>

#include "platform/backend.h"

struct _XDisplay;

namespace platform::x11 {

class Injector {
 public:
  explicit Injector(const std::string& display);
  ~Injector();
  Injector(const Injector&) = delete;
  Injector& operator=(const Injector&) = delete;

  bool ok() const { return dpy_ != nullptr; }
  void send(const InjectedInput& input);

 private:
  std::mutex lock_;
  _XDisplay* dpy_ = nullptr;
};

}  // namespace platform::x11
