// The gesture window's cost on a private Xvfb, with the hook library and the
// X11 back-end in this process, driven by XTest as a presenter would:
//  - the CPU one right click in Idle costs (goal: at most 1 ms), over clicks
//    held 100 ms and made 700 ms apart, the idle cost of the same time taken off;
//  - a burst of 1,000 right clicks in one second: how long after its end the
//    program is idle again (goal: within 1 s), what the clicks were classified
//    as (two within a gesture window make a double click, so 500 of them), and
//    the memory before and after (goal: flat).
// Figures are printed, never enforced.
#include <time.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <string>
#include <thread>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "ptrhooks/ptrhooks.h"
#include "session.h"

namespace {

using namespace platform::user;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double CpuMs(clockid_t clock = CLOCK_PROCESS_CPUTIME_ID) {
  timespec t{};
  clock_gettime(clock, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The CPU of the back-end's own threads (input, timers), where the hooks
// run: the process's less this thread's, which plays the user and the test
// application and handles the program's queue, and whose cost of pumping
// drowns a millisecond.
double InputCpuMs() { return CpuMs() - CpuMs(CLOCK_THREAD_CPUTIME_ID); }

long RssKb() {
  std::ifstream in("/proc/self/statm");
  long pages = 0, resident = 0;
  in >> pages >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs the program's side (its queue) until `until`.
void PumpUntil(x11_tests::Session& s, Clock::time_point until) {
  while (Clock::now() < until) {
    s.pump();
    std::this_thread::sleep_for(2ms);
  }
}

// A burst of 1,000 right clicks in one second; then how long until the
// program is idle again: over 100 ms no more CPU than pumping alone takes
// (with a margin of 2 ms), and nothing newly classified.
void Burst(x11_tests::Session& s, std::map<unsigned, int>& posted, double idlePer100, int round) {
  posted.clear();
  const auto burst = Clock::now();
  for (int i = 0; i < 1000; ++i) {
    const auto at = burst + std::chrono::microseconds(1000 * i);
    while (Clock::now() < at) std::this_thread::sleep_for(100us);
    s.user->click(3);
    if (i % 20 == 0) s.pump();
  }
  const auto end = Clock::now();
  double settled = -1;
  int lastCount = -1;
  while (Clock::now() - end < 30s) {
    int count = 0;
    for (const auto& [code, n] : posted) count += n;
    const double c = CpuMs();
    PumpUntil(s, Clock::now() + 100ms);
    int after = 0;
    for (const auto& [code, n] : posted) after += n;
    if (CpuMs() - c < idlePer100 + 2 && after == count && count == lastCount) {
      settled = std::chrono::duration<double>(Clock::now() - 100ms - end).count();
      break;
    }
    lastCount = after;
  }
  std::printf("burst %d of 1000 right clicks in %.2f s: idle again %.2f s after its end (goal within 1 s); classified:",
              round, std::chrono::duration<double>(end - burst).count(), settled);
  for (const auto& [code, n] : posted) std::printf(" %u x %d", code, n);
  std::printf(" (two clicks within a window are a double click, 153)\n");
}

}  // namespace

int main() {
  x11_tests::Session s;
  if (!s.ok()) {
    std::puts("gesture bench: the private X server did not come up");
    return 1;
  }
  std::map<unsigned, int> posted;
  MessageTable table;
  table.on(ptrhooks::UM_HOOKEVENT, [&](Hwnd, WParam w, LParam) {
    ++posted[static_cast<unsigned>(w)];
    return LResult{0};
  });
  const Hwnd walkaround = CreateWindowObject({}, std::move(table));
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  ptrhooks::TriggerTable triggers{};
  triggers.Entries[2].Tool = 43;  // a long click calls up the toolbar; the short click is the application's
  {
    InterruptGuard lock(InterruptLock());
    UPDATESTATUS(ptrhooks::kToolIdle, 0, &triggers, 3);
  }
  INSTALLHOOKS();
  s.waitForInterest(platform::HookInterest::RightButton);
  s.user->moveTo(200, 200);

  // The idle cost of pumping, to take off.
  constexpr int kClicks = 20;
  constexpr auto kSpacing = 700ms;
  double c0 = CpuMs(), i0 = InputCpuMs();
  PumpUntil(s, Clock::now() + kClicks * kSpacing);
  const double idle = CpuMs() - c0, inputIdle = InputCpuMs() - i0;

  c0 = CpuMs();
  i0 = InputCpuMs();
  for (int i = 0; i < kClicks; ++i) {
    const auto start = Clock::now();
    s.user->button(3, true);
    PumpUntil(s, start + 100ms);
    s.user->button(3, false);
    PumpUntil(s, start + kSpacing);
  }
  const double clicks = CpuMs() - c0, inputClicks = InputCpuMs() - i0;
  const std::size_t reached = s.app->count(ButtonRelease, 3);
  std::printf("right click in Idle: %.3f ms of CPU each in the input threads (goal at most 1 ms); %zu of %d reached\n"
              "  the application (the whole process, with the user and the application: %.1f ms in all)\n",
              (inputClicks - inputIdle) / kClicks, reached, kClicks, clicks);

  // The burst, twice: the memory the first one leaves must not grow with the second.
  const long rss0 = RssKb();
  for (int round = 1; round <= 2; ++round) Burst(s, posted, idle / (kClicks * 7.0), round);
  std::printf("memory: %ld kB before the bursts, %ld kB after both (goal flat)\n", rss0, RssKb());
  REMOVEHOOKS();
  return 0;
}
