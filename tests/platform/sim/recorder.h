// A window of the test program that records the messages it is given.
#pragma once

#include <vector>

#include "platform/mm/timers.h"
#include "platform/user/window.h"

namespace platform::testing {

struct Recorded {
  unsigned message;
  user::WParam wParam;
  user::LParam lParam;
  std::uint32_t time;  // the clock when the handler ran
  friend bool operator==(const Recorded&, const Recorded&) = default;
};

class Recorder {
 public:
  explicit Recorder(std::vector<unsigned> messages = {user::WM_TIMER, user::WM_USER, user::WM_USER + 1,
                                                      user::WM_USER + 2, user::WM_USER + 100})
      : hwnd_(0) {
    user::MessageTable table;
    for (unsigned m : messages)
      table.on(m, [this, m](user::Hwnd, user::WParam w, user::LParam l) {
        got.push_back({m, w, l, mm::timeGetTime()});
        if (then) then(got.back());
        return user::LResult{0};
      });
    hwnd_ = user::CreateWindowObject({user::WindowKind::Main, "recorder", {}}, std::move(table));
  }
  user::Hwnd hwnd() const { return hwnd_; }
  std::vector<Recorded> got;
  std::function<void(const Recorded&)> then;  // runs inside the handler

 private:
  user::Hwnd hwnd_;
};

}  // namespace platform::testing
