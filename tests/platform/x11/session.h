// One test's desktop: a private Xvfb, a compositing manager where the row
// asks for one, the test application at (100, 100, 300 x 200) in green, the
// user's connection and the back-end under test, torn down in reverse.
// A test hook stands in for the hook library.
#pragma once

#include "platform/user/input.h"
#include "platform/x11/desktop.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace x11_tests {
// Spelled before X11's headers, whose None is a macro.
inline constexpr platform::HookInterest kNoInterest = platform::HookInterest::None;
}  // namespace x11_tests

#include "xenv.h"

namespace x11_tests {

constexpr unsigned long kGreen = 0x00C000, kRed = 0xFF0000, kBlue = 0x0000FF;
constexpr platform::Rect kAppRect{100, 100, 400, 300};

struct Session {
  explicit Session(bool compositor = false, const std::vector<std::string>& serverArgs = {},
                   xtest_env::CompositorKind kind = xtest_env::CompositorKind::Xcompmgr);
  ~Session();
  bool ok() const { return ok_; }
  void pump();
  bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(15));
  bool waitForInterest(platform::HookInterest interest);

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> compositor;
  std::unique_ptr<xtest_env::TestApp> app;
  std::unique_ptr<xtest_env::User> user;
  std::unique_ptr<platform::x11::X11Desktop> desk;

 private:
  bool ok_ = false;
};

// What the test hooks saw, and how they answer. The hooks run on the
// back-end's input thread.
struct HookLog {
  struct Mouse {
    unsigned message;
    platform::Point pt;
    std::uint64_t change = 0;  // the event's entry in the kept button changes
  };
  struct Key {
    int vk;
    std::uint32_t flags;
  };
  std::mutex lock;
  std::vector<Mouse> mouse;
  std::vector<Key> keys;
  std::atomic<bool> swallow{false};
  // A right press is held until the button is up, polled as a gesture
  // recogniser does; the hook answers afterwards.
  std::atomic<bool> pollRight{false};

  // Installs the test hooks, which log here; the destructor takes them out.
  void install();
  ~HookLog();
  std::size_t count(unsigned message);
  std::size_t keyCount();
  std::vector<Mouse> mouseCopy();
  std::vector<Key> keysCopy();
};
extern HookLog* gHooks;

}  // namespace x11_tests
