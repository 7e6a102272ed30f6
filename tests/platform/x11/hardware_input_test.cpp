// The services of the receiver driver on a real X server: input injected at
// once from any thread, seen by the hooks as the hardware's, and a timer
// thread of its own for a callback that runs long.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "session.h"

#include <X11/X.h>

namespace x11_tests {
namespace {

using namespace platform;
using namespace platform::user;
using namespace std::chrono_literals;

InjectedInput Mouse(unsigned flags, int dx = 0, int dy = 0) {
  InjectedInput in;
  in.kind = InjectedInput::Mouse;
  in.flags = flags;
  in.dx = dx;
  in.dy = dy;
  return in;
}

Point ServerPointer(Display* dpy) {
  Window r, c;
  int x, y, wx, wy;
  unsigned m;
  XQueryPointer(dpy, DefaultRootWindow(dpy), &r, &c, &x, &y, &wx, &wy, &m);
  return {x, y};
}

// A warp, then relative motion from another thread: the motion starts from
// the warped position, is not accelerated, and the pointer has moved when
// the injection returns.
TEST(HardwareInput, MovesAtOnceFromAnyThread) {
  HookLog hooks;
  Session s;
  ASSERT_TRUE(s.ok());
  XChangePointerControl(s.user->dpy(), True, True, 10, 1, 1);
  XSync(s.user->dpy(), False);
  Point seen, server;
  std::thread([&] {
    SetCursorPos(0, 0);
    InjectNow(Mouse(MOUSEEVENTF_MOVE, 100, 100));
    seen = GetCursorPos();
    server = ServerPointer(s.user->dpy());
  }).join();
  EXPECT_EQ(seen, (Point{100, 100}));
  EXPECT_EQ(server, (Point{100, 100}));
  InjectNow(Mouse(MOUSEEVENTF_MOVE, 10000, 10000));
  EXPECT_EQ(GetCursorPos(), (Point{639, 479})) << "motion stops at the screen's edge";
}

// While a hook sits in a gesture window polling the right button (on the
// grab thread), a release injected at once from another thread reaches the
// button state and ends the window, as a hand's would.
TEST(HardwareInput, HooksSeeItWhileTheyPoll) {
  HookLog hooks;
  Session s;
  ASSERT_TRUE(s.ok());
  hooks.install();
  hooks.pollRight = true;
  s.user->moveTo(200, 200);
  ASSERT_TRUE(s.waitForInterest(HookInterest::RightButton));
  std::thread([] { InjectNow(Mouse(MOUSEEVENTF_RIGHTDOWN)); }).join();
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_RBUTTONDOWN) == 1; })) << "the grab caught the injected press";
  std::thread([] { InjectNow(Mouse(MOUSEEVENTF_RIGHTUP)); }).join();
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_RBUTTONUP) == 1; })) << "the poll saw the release";
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 3) == 1; }));
  EXPECT_EQ(s.app->count(ButtonPress, 3), 1u) << "passed on once";
}

// A callback on a thread of its own may run long without holding up the
// other timers: here it waits until a shared-lane timer has run.
TEST(HardwareInput, ALongCallbackHasItsOwnTimerThread) {
  HookLog hooks;
  Session s;
  ASSERT_TRUE(s.ok());
  static std::mutex lock;
  static std::condition_variable cv;
  static bool sharedRan = false, longSawIt = false;
  sharedRan = longSawIt = false;
  const unsigned shared = mm::timeSetEvent(
      20, 1,
      [](unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
        std::lock_guard g(lock);
        sharedRan = true;
        cv.notify_all();
      },
      0, mm::TIME_ONESHOT);
  const unsigned own = mm::timeSetEvent(
      5, 1,
      [](unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
        std::unique_lock g(lock);
        longSawIt = cv.wait_for(g, 10s, [] { return sharedRan; });
      },
      0, mm::TIME_ONESHOT | mm::TIME_OWNTHREAD);
  ASSERT_NE(shared, 0u);
  ASSERT_NE(own, 0u);
  ASSERT_TRUE(s.waitFor([&] {
    std::lock_guard g(lock);
    return longSawIt;
  })) << "the shared timer ran while the long callback waited";
}

// A listener's timer on input: its ticks wait for the descriptor. Each tick
// here takes what has arrived, as a line's poll does; so one byte written
// makes one tick, nothing more, and a descriptor whose writer hung up ticks
// at every period.
TEST(HardwareInput, ATimerOnInputTicksOnlyWhenSomethingArrived) {
  Session s;
  ASSERT_TRUE(s.ok());
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_NONBLOCK | O_CLOEXEC), 0);
  static std::atomic<int> ticks{0};
  static int readEnd = -1;
  ticks = 0;
  readEnd = pipeFds[0];
  const unsigned id = mm::timeSetEventOnInput(
      4, 4,
      [](unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
        char buf[16];
        while (read(readEnd, buf, sizeof buf) > 0) {
        }
        ++ticks;
      },
      0, mm::TIME_PERIODIC | mm::TIME_OWNTHREAD, pipeFds[0]);
  ASSERT_NE(id, 0u);
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(ticks, 0) << "ticked with nothing to read";
  for (int n = 1; n <= 2; ++n) {
    ASSERT_EQ(write(pipeFds[1], "x", 1), 1);
    ASSERT_TRUE(s.waitFor([&] { return ticks >= n; })) << "no tick for byte " << n;
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(ticks, n) << "ticked again after the byte was taken";
  }
  close(pipeFds[1]);
  ASSERT_TRUE(s.waitFor([&] { return ticks >= 10; })) << "a hang-up stopped the ticks";
  mm::timeKillEvent(id);
  close(pipeFds[0]);
}

}  // namespace
}  // namespace x11_tests
