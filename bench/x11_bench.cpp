// The X11 screen's costs on a private Xvfb: from a drawing step through the
// screen context to the changed pixel as read back from the screen, in both
// presentations, and a full-screen save and restore next to a plain copy of
// the same bytes.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/user/window.h"
#include "platform/x11/desktop.h"
#include "platform/x11/xutil.h"
#include "xenv.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

struct Bench {
  explicit Bench(bool compositor, int w, int h) : server({}, w, h) {
    if (!server.ok()) return;
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(server.name());
      if (!comp->ok()) return;
    }
    user = std::make_unique<xtest_env::User>(server.name());
    desk = std::make_unique<x11::X11Desktop>(server.name());
    ok = desk->ok() && xtest_env::WaitFor([&] { return desk->composited() == compositor; },
                                          [&] { desk->processEvents(0); });
  }
  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::User> user;
  std::unique_ptr<x11::X11Desktop> desk;
  bool ok = false;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

void StepToPixel(benchmark::State& state) {
  Bench b(state.range(0) != 0, 640, 480);
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  auto dc = user::GetDC(0);
  std::vector<double> written, shown;
  int i = 0;
  for (auto _ : state) {
    const int x = 10 + (i * 7) % 600, y = 10 + (i * 13) % 440;
    const unsigned long rgb = (i & 1) ? 0xFF0000 : 0x0000FF;
    ++i;
    const auto t0 = Clock::now();
    gdi::FillRect(*dc, {x, y, x + 4, y + 4}, gdi::CreateSolidBrush(gdi::ToColorRef(static_cast<gdi::Pixel>(rgb))));
    const auto t1 = Clock::now();
    while (b.user->pixel(x + 2, y + 2) != rgb) {
    }
    const auto t2 = Clock::now();
    written.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    shown.push_back(std::chrono::duration<double, std::micro>(t2 - t0).count());
  }
  state.counters["write_median_us"] = Percentile(written, 0.5);
  state.counters["write_p95_us"] = Percentile(written, 0.95);
  state.counters["shown_median_us"] = Percentile(shown, 0.5);
  state.counters["shown_p95_us"] = Percentile(shown, 0.95);
}
BENCHMARK(StepToPixel)->ArgName("compositor")->Arg(0)->Arg(1)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void FullScreenSaveRestore(benchmark::State& state) {
  Bench b(state.range(0) != 0, 1920, 1080);
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  auto screen = user::GetDC(0);
  auto mem = gdi::CreateCompatibleDC();
  gdi::Bitmap saved = gdi::CreateCompatibleBitmap(1920, 1080);
  gdi::SelectObject(*mem, saved);
  const gdi::Brush cover = gdi::CreateSolidBrush(0x000080);
  for (auto _ : state) {
    gdi::BitBlt(*mem, 0, 0, 1920, 1080, screen.get(), 0, 0, gdi::SRCCOPY);
    state.PauseTiming();
    gdi::FillRect(*screen, {0, 0, 1920, 1080}, cover);  // what a covering tool shows meanwhile
    state.ResumeTiming();
    gdi::BitBlt(*screen, 0, 0, 1920, 1080, mem.get(), 0, 0, gdi::SRCCOPY);
  }
}
BENCHMARK(FullScreenSaveRestore)->ArgName("compositor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The transfers a save and a restore cannot do without: the whole screen
// read from the server and written back to it, through shared memory
// where the server offers it, with no work on the pixels.
void FullScreenTransfer(benchmark::State& state) {
  Bench b(state.range(0) != 0, 1920, 1080);
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  Display* dpy = b.user->dpy();
  const int screen = DefaultScreen(dpy);
  x11::Image image(dpy, DefaultVisual(dpy, screen), DefaultDepth(dpy, screen), 1920, 1080);
  const Window root = RootWindow(dpy, screen);
  GC gc = XCreateGC(dpy, root, 0, nullptr);
  XSetSubwindowMode(dpy, gc, IncludeInferiors);
  for (auto _ : state) {
    image.get(root, 0, 0, 1920, 1080);
    image.put(root, gc, 0, 0, 1920, 1080);
  }
  XFreeGC(dpy, gc);
}
BENCHMARK(FullScreenTransfer)->ArgName("compositor")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What the save and restore are measured against: two copies of the bytes.
void PlainCopyTwice(benchmark::State& state) {
  std::vector<std::uint32_t> a(1920 * 1080, 1), c(1920 * 1080);
  for (auto _ : state) {
    std::memcpy(c.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
    std::memcpy(a.data(), c.data(), a.size() * 4);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(PlainCopyTwice)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
