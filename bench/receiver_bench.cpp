// The receiver driver's costs on a private Xvfb, in one run, each beside
// the figure it is measured against:
// - a poll of the game line (a FIFO of joystick events, nothing written)
//   beside a bare non-blocking read of the same descriptor;
// - the processor time of a listening driver beside that of a bare 4 ms
//   periodic timer on the same back-end: on the game line, which tells of
//   its changes, and on a line it must poll at every tick;
//   (and, for scale, a bare thread woken every 4 ms);
// - the time from a frame's last edge to the moved pointer, beside the
//   driver's end-of-frame gap (3 ms) plus 1 ms.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <ctime>
#include <thread>
#include <vector>

#include "platform/mm/timers.h"
#include "platform/ports/device_lines.h"
#include "platform/user/input.h"
#include "platform/x11/desktop.h"
#include "ptrhooks/ptrhooks.h"
#include "support/joystick_fifo.h"
#include "xenv.h"
#include "timing.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
namespace user = platform::user;
namespace mm = platform::mm;

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Nanoseconds per call of `f`, the best of five runs of n calls.
template <class F>
double NsPerCall(F f, int n) {
  double best = 1e30;
  for (int run = 0; run < 5; ++run) {
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) f();
    best = std::min(best, std::chrono::duration<double, std::nano>(Clock::now() - t0).count() / n);
  }
  return best;
}

// The share of one core the process uses over `span` while the back-end runs.
double CoreShare(platform::x11::X11Desktop& desk, std::chrono::milliseconds span) {
  const double c0 = CpuSeconds();
  const auto t0 = Clock::now();
  while (Clock::now() - t0 < span) desk.processEvents(50);
  return (CpuSeconds() - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
}

// The floor under any 4 ms timer on this machine: a thread of its own
// woken every 4 ms by a condition variable, nothing else.
double BareWakeShare(std::chrono::milliseconds span) {
  std::mutex m;
  std::condition_variable cv;
  bool stop = false;
  const double c0 = CpuSeconds();
  const auto t0 = Clock::now();
  std::thread t([&] {
    std::unique_lock g(m);
    auto next = Clock::now();
    while (!stop) {
      next += 4ms;
      cv.wait_until(g, next, [&] { return stop; });
    }
  });
  std::this_thread::sleep_for(span);
  {
    std::lock_guard g(m);
    stop = true;
  }
  cv.notify_all();
  t.join();
  return (CpuSeconds() - c0) / std::chrono::duration<double>(Clock::now() - t0).count();
}

}  // namespace

int main() {
  remote::JoystickFifo fifo;
  const std::string js = fifo.deviceDir() + "/input/js0";
  if (!fifo.ok()) {
    std::fprintf(stderr, "receiver_bench: cannot make the FIFO\n");
    return 1;
  }

  // 1. A poll beside a bare read.
  {
    const int fd = ::open(js.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char buf[64 * 8];
    const double bare = NsPerCall([&] { [[maybe_unused]] auto n = ::read(fd, buf, sizeof buf); }, 200000);
    auto line = platform::ports::OpenGameLine(4, js, 1);
    const double poll = NsPerCall([&] { [[maybe_unused]] auto b = line->poll(); }, 200000);
    ::close(fd);
    std::printf("poll of the game line      %8.1f ns   bare read %8.1f ns   ratio %.3f (goal <= 1.1)\n", poll, bare,
                poll / bare);
  }

  xtest_env::XServer server;
  if (!server.ok()) {
    std::fprintf(stderr, "receiver_bench: no X server\n");
    return 1;
  }
  xtest_env::User observer(server.name());
  platform::x11::X11Desktop desk(server.name());
  if (!desk.ok()) {
    std::fprintf(stderr, "receiver_bench: %s\n", desk.failure().c_str());
    return 1;
  }
  platform::ports::SetDeviceDirectory(fifo.deviceDir());
  const user::Hwnd window = user::CreateWindowObject({}, {});
  SETWALKAROUNDWINDOWHANDLE(window, 0);
  {
    user::InterruptGuard lock(user::InterruptLock());
    UPDATESTATUS(44, 0, nullptr, 3);
  }

  // 2. A listening driver beside a bare 4 ms timer.
  const unsigned bare = mm::timeSetEvent(
      4, 4, [](unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {}, 0,
      mm::TIME_PERIODIC | mm::TIME_OWNTHREAD);
  const double timerShare = CoreShare(desk, 5s);
  mm::timeKillEvent(bare);
  // A line without a descriptor that tells of its changes (as the parallel
  // port, or a serial port that refuses to wait for a change of its modem
  // lines): the driver polls it every 4 ms. The first code
  // outside 0 to 9 selects no port, a line that reads idle.
  INSTALLDRIVER(200);
  const double polledShare = CoreShare(desk, 5s);
  REMOVEDRIVER();
  // The game line: the driver sleeps until an event arrives.
  INSTALLDRIVER(4);
  fifo.open();
  const double driverShare = CoreShare(desk, 5s);
  std::printf("listening driver           %7.3f %% of a core   bare 4 ms timer %7.3f %%   ratio %.2f "
              "(goals <= 0.5 %%, <= 2)\n",
              driverShare * 100, timerShare * 100, driverShare / std::max(timerShare, 1e-9));
  std::printf("  (on a line it must poll every 4 ms: %.3f %% of a core, ratio %.2f to the bare timer)\n",
              polledShare * 100, polledShare / std::max(timerShare, 1e-9));
  std::printf("  (a bare thread woken every 4 ms, this machine's floor: %.3f %% of a core)\n",
              BareWakeShare(3s) * 100);

  // 3. A frame's last edge to the moved pointer: key 5 moves it one pixel right.
  std::vector<double> latencies;
  for (int i = 0; i < 30; ++i) {
    observer.moveTo(100, 100);
    desk.processEvents(0);
    // The frame ends with the line going idle after its last pulse.
    fifo.play(remote::Join(remote::Frame(5), {{false, 1}}));
    const auto edge = fifo.lastChange;
    bool moved = false;
    while (Clock::now() - edge < 200ms) {
      Window r, c;
      int x, y, wx, wy;
      unsigned m;
      XQueryPointer(observer.dpy(), DefaultRootWindow(observer.dpy()), &r, &c, &x, &y, &wx, &wy, &m);
      if (x != 100) {
        moved = true;
        break;
      }
    }
    if (moved) latencies.push_back(std::chrono::duration<double, std::milli>(Clock::now() - edge).count());
    std::this_thread::sleep_for(250ms);  // the press is released before the next
  }
  std::printf("last edge to moved pointer median %6.2f ms over %zu of 30 frames (goal <= 4.00 ms)\n",
              Median(latencies), latencies.size());
  REMOVEDRIVER();
  return 0;
}
