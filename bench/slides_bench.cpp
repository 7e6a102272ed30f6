// The slide show's costs on a private 1920 x 1080 Xvfb, in both
// presentations, each next to one full-screen transfer (a shared-memory put
// of the whole screen), the same put onto a full-screen window until the
// screen shows it (with a compositor, its blending included) and a plain
// copy of the same bytes, measured in the same run:
//   - the slide switch: NextSlide to the put done, the picture decoded ahead;
//   - first sight: the same without a decoded picture, and its loader (a file
//     the program wrote to a device bitmap), also through the general reader;
//   - fitting a 1024 x 768 slide over the screen, against a copy of the
//     destination's bytes;
//   - Capture Screen's read of the screen and its save as a slide file.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/bitmaps/bitmaps.h"
#include "platform/gdi/dc.h"
#include "platform/user/window.h"
#include "platform/x11/desktop.h"
#include "platform/x11/xutil.h"
#include "slides/capture.h"
#include "slides/player.h"
#include "support/temp_dir.h"
#include "xenv.h"
#include "timing.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;

// A slide file as the program writes it: 24 bits, a colour for every pixel.
void WriteSlide(const std::string& path, int w, int h, int seed) {
  bitmaps::Dib dib = bitmaps::Dib::Create(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) dib.setPixel(x, y, RGB((x + seed) & 0xFF, (y * 3) & 0xFF, (x ^ y) & 0xFF));
  bitmaps::BitmapSaveFile(dib, path);
}

// The program's slide parts on the X11 desktop, with three full-screen slides.
struct Show {
  // presentation: 0 no compositing manager, 1 xcompmgr, 2 picom.
  explicit Show(int presentation) : server({}, kW, kH) {
    if (!server.ok()) return;
    const bool compositor = presentation != 0;
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(
          server.name(), presentation == 2 ? xtest_env::CompositorKind::Picom : xtest_env::CompositorKind::Xcompmgr);
      if (!comp->ok()) return;
    }
    desk = std::make_unique<x11::X11Desktop>(server.name());
    if (!desk->ok() || !xtest_env::WaitFor([&] { return desk->composited() == compositor; },
                                           [&] { desk->processEvents(0); }))
      return;
    tables.InitTriggerTable({});
    tables.InitCatalogue();
    tables.ResetToolRecords(kW, kH, false);
    layer = std::make_unique<orvanta::tools::DrawingLayer>(tables, orvanta::tools::ScreenServices{});
    layer->ScreenWidth = kW;
    layer->ScreenHeight = kH;
    store.BuildSlidePaths(dir.slashed());
    store.CreateSlideDirectory();
    for (int i = 0; i < 3; ++i) {
      const std::string name = "s" + std::to_string(i);
      WriteSlide(store.SlidePrefix + name + ".bmp", kW, kH, i * 40);
      store.AddSlide(name);
    }
    store.ShowCount = store.SlideCount = 3;
    player = std::make_unique<orvanta::slides::Player>(tables, *layer, store);
    // The references: one full-screen put and a plain copy of the same bytes.
    user = std::make_unique<xtest_env::User>(server.name());
    Display* dpy = user->dpy();
    if (!dpy) return;
    const int s = DefaultScreen(dpy);
    x11::Image image(dpy, DefaultVisual(dpy, s), DefaultDepth(dpy, s), kW, kH);
    const Window root = RootWindow(dpy, s);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    // Over every window (picom's own overlay window lies above the root's picture).
    XSetSubwindowMode(dpy, gc, IncludeInferiors);
    putMs = MedianMs(51, [&] { image.putArea(root, gc, 0, 0, kW, kH); });
    XFreeGC(dpy, gc);
    shownMs = ShownPutMs(dpy, s, root, image);
    std::vector<std::uint32_t> a(std::size_t{kW} * kH, 1), c(std::size_t{kW} * kH);
    copyMs = MedianMs(51, [&] {
      std::memcpy(c.data(), a.data(), a.size() * 4);
      benchmark::ClobberMemory();
    });
    ok = true;
  }
  // A put of the whole screen onto a full-screen window of ours (as the
  // slide window is) until the root window shows it, two colours by turns:
  // with a compositor, what the server and the compositor take for the
  // picture to reach the screen.
  static double ShownPutMs(Display* dpy, int s, Window root, x11::Image& image) {
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixmap = None;
    const Window window = XCreateWindow(dpy, root, 0, 0, kW, kH, 0, CopyFromParent, InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixmap, &a);
    XMapRaised(dpy, window);
    XSync(dpy, False);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    std::uint32_t colour = 0x000080u;
    auto shown = [&] {
      XImage* p = XGetImage(dpy, root, kW / 2, kH / 2, 1, 1, AllPlanes, ZPixmap);
      const bool same = p && (XGetPixel(p, 0, 0) & 0xFFFFFFu) == colour;
      if (p) XDestroyImage(p);
      return same;
    };
    const double ms = MedianMs(51, [&] {
      colour ^= 0x008080u;  // navy and green by turns
      std::fill(image.pixels(), image.pixels() + std::size_t{kW} * kH, colour);
      image.putArea(window, gc, 0, 0, kW, kH);
      const auto deadline = Clock::now() + std::chrono::seconds(1);
      while (!shown() && Clock::now() < deadline) {
      }
    });
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, window);
    XSync(dpy, False);
    return ms;
  }
  void report(benchmark::State& state, const std::vector<double>& ms) const {
    const double median = Percentile(ms, 0.5);
    state.counters["median_ms"] = median;
    state.counters["transfer_ms"] = putMs;
    state.counters["copy_ms"] = copyMs;
    state.counters["ratio_to_transfer"] = median / putMs;
    state.counters["ratio_to_copy"] = median / copyMs;
    state.counters["shown_transfer_ms"] = shownMs;
    state.counters["ratio_to_shown_transfer"] = median / shownMs;
  }

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<x11::X11Desktop> desk;
  std::unique_ptr<xtest_env::User> user;
  orvanta::testing::TempDir dir;
  orvanta::model::ToolTables tables;
  std::unique_ptr<orvanta::tools::DrawingLayer> layer;
  orvanta::slides::SlideStore store;
  std::unique_ptr<orvanta::slides::Player> player;
  double putMs = 0, copyMs = 0, shownMs = 0;
  bool ok = false;
};

// NextSlide with the slide decoded ahead, as in a running show: the budget
// is four transfers. Presentations: no compositing manager (0), xcompmgr
// (1) and picom (2).
void SlideSwitch(benchmark::State& state) {
  Show show(static_cast<int>(state.range(0)));
  if (!show.ok) {
    state.SkipWithError("no test display");
    return;
  }
  show.player->ManualShowStart();
  show.player->NextSlide();
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    show.player->DecodeAhead();  // the posted message, while the presenter looks at the slide
    state.ResumeTiming();
    const auto t0 = Clock::now();
    show.player->NextSlide();
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  show.player->ManualShowStop();
  show.report(state, ms);
}
BENCHMARK(SlideSwitch)->ArgName("compositor")->Arg(0)->Arg(1)->Arg(2)->Iterations(60)->Unit(benchmark::kMillisecond);

// A slide seen for the first time: read from its file, then shown.
void FirstSight(benchmark::State& state) {
  Show show(static_cast<int>(state.range(0)));
  if (!show.ok) {
    state.SkipWithError("no test display");
    return;
  }
  show.layer->ShowSlideshowWindow();
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    show.player->ShowSlide(i++ % 3);  // no show runs: nothing is kept
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  show.layer->DestroySlideshowWindow();
  show.report(state, ms);
}
BENCHMARK(FirstSight)->ArgName("compositor")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// The loader of first sight (arg 1) and the general reader with its
// conversion (arg 0), against a copy of the device bitmap's bytes: the
// budget is ten copies.
void Loader(benchmark::State& state) {
  orvanta::testing::TempDir dir;
  const std::string path = dir / "slide.bmp";
  WriteSlide(path, kW, kH, 7);
  std::vector<std::uint32_t> a(std::size_t{kW} * kH, 1), c(std::size_t{kW} * kH);
  const double copyMs = MedianMs(51, [&] {
    std::memcpy(c.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  });
  const bool straight = state.range(0) != 0;
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gdi::Bitmap device = straight ? bitmaps::BitmapLoadDevice(path)
                                  : bitmaps::BitmapToDevice(bitmaps::BitmapLoadFile(path), {});
    benchmark::DoNotOptimize(device);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["copy_ms"] = copyMs;
  state.counters["ratio_to_copy"] = Percentile(ms, 0.5) / copyMs;
}
BENCHMARK(Loader)->ArgName("straight")->Arg(0)->Arg(1)->Iterations(30)->Unit(benchmark::kMillisecond);

// Capture Screen's own work at 1920 x 1080: the read of the whole screen
// into a picture, and its save as a slide file (written in full and flushed
// to the disk before it takes the name). No goal: a dialog follows.
void CaptureScreen(benchmark::State& state) {
  Show show(static_cast<int>(state.range(0)));
  if (!show.ok) {
    state.SkipWithError("no test display");
    return;
  }
  std::vector<double> read, save;
  int n = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    bitmaps::Dib dib = orvanta::slides::BitmapCaptureRect({0, 0, kW, kH});
    read.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    t0 = Clock::now();
    bitmaps::BitmapSaveFile(dib, show.store.SlidePrefix + "c" + std::to_string(n++ % 4) + ".bmp", true);
    save.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["read_ms"] = Percentile(read, 0.5);
  state.counters["save_ms"] = Percentile(save, 0.5);
}
BENCHMARK(CaptureScreen)->ArgName("compositor")->Arg(0)->Arg(1)->Iterations(20)->Unit(benchmark::kMillisecond);

// A fitted 1024 x 768 slide stretched over the screen, against a copy of
// the destination's bytes: the budget is three copies.
void Fitting(benchmark::State& state) {
  bitmaps::Dib dib = bitmaps::Dib::Create(1024, 768);
  for (int y = 0; y < 768; ++y)
    for (int x = 0; x < 1024; ++x) dib.setPixel(x, y, RGB(x & 0xFF, y & 0xFF, (x + y) & 0xFF));
  const gdi::Bitmap device = bitmaps::BitmapToDevice(dib, {});
  const gdi::Bitmap target = gdi::CreateCompatibleBitmap(kW, kH);
  std::unique_ptr<gdi::Dc> dc = gdi::CreateCompatibleDC();
  gdi::SelectObject(*dc, target);
  std::vector<std::uint32_t> a(std::size_t{kW} * kH, 1), c(std::size_t{kW} * kH);
  const double copyMs = MedianMs(51, [&] {
    std::memcpy(c.data(), a.data(), a.size() * 4);
    benchmark::ClobberMemory();
  });
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bitmaps::BitmapPaint(*dc, {0, 0, kW, kH}, device, {0, 0, 1024, 768}, {});
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  state.counters["median_ms"] = Percentile(ms, 0.5);
  state.counters["copy_ms"] = copyMs;
  state.counters["ratio_to_copy"] = Percentile(ms, 0.5) / copyMs;
}
BENCHMARK(Fitting)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
