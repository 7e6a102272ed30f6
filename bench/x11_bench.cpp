// The X11 screen's costs on a private Xvfb: from a drawing step through the
// screen context to the changed pixel as read back from the screen, in both
// presentations, and a full-screen save and restore, each next to a plain
// copy of the same bytes and the transfer it needs.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/gdi/dc.h"
#include "platform/gdi/font.h"
#include "platform/user/window.h"
#include "platform/x11/desktop.h"
#include "platform/x11/xutil.h"
#include "xenv.h"
#include "timing.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;

struct Bench {
  // presentation: 0 no compositing manager, 1 xcompmgr, 2 picom.
  explicit Bench(int presentation, int w, int h) : server({}, w, h) {
    if (!server.ok()) return;
    const bool compositor = presentation != 0;
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(
          server.name(), presentation == 2 ? xtest_env::CompositorKind::Picom : xtest_env::CompositorKind::Xcompmgr);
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

void StepToPixel(benchmark::State& state) {
  Bench b(static_cast<int>(state.range(0)), 640, 480);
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

// Saving the whole screen into a bitmap and putting it back, each against
// its budget: twice a plain copy of the same bytes plus the one transfer it
// cannot do without (the screen read from the server, or written to it).
// The references are measured in the same run, just before. Through shared
// memory, the first pass over pixels the server has just written (or the
// server's first pass over pixels just written here) costs more than a copy
// of bytes already at hand, so each is also set against its floor: the bare
// transfer together with the one copy that moves the pixels between the
// image and a bitmap, with no work of the screen's at all. The counters give
// the medians in milliseconds and both ratios.
struct FullScreen {
  static constexpr int kW = 1920, kH = 1080;
  explicit FullScreen(int presentation) : b(presentation, kW, kH) {
    const bool compositor = presentation != 0;
    if (!b.ok) return;
    gdi::SelectObject(*mem, saved);
    Display* dpy = b.user->dpy();
    const int s = DefaultScreen(dpy);
    x11::Image image(dpy, DefaultVisual(dpy, s), DefaultDepth(dpy, s), kW, kH);
    const Window root = RootWindow(dpy, s);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    XSetSubwindowMode(dpy, gc, IncludeInferiors);
    const std::size_t bytes = std::size_t{kW} * kH * 4;
    std::vector<std::uint32_t> a(std::size_t{kW} * kH, 1), c(std::size_t{kW} * kH);
    copyMs = MedianMs(51, [&] {
      std::memcpy(c.data(), a.data(), bytes);
      benchmark::ClobberMemory();
    });
    getMs = MedianMs(51, [&] { image.getRows(root, 0, kH); });
    putMs = MedianMs(51, [&] { image.putArea(root, gc, 0, 0, kW, kH); });
    // The floors copy row by row, as the engine does.
    auto copyRows = [](std::uint32_t* to, const std::uint32_t* from) {
      for (int y = 0; y < kH; ++y) std::memcpy(to + std::size_t{kW} * y, from + std::size_t{kW} * y, kW * 4u);
      benchmark::ClobberMemory();
    };
    saveFloorMs = MedianMs(51, [&] {
      image.getRows(root, 0, kH);
      copyRows(c.data(), image.pixels());
    });
    restoreFloorMs = MedianMs(51, [&] {
      copyRows(image.pixels(), c.data());
      image.putArea(root, gc, 0, 0, kW, kH);
    });
    XFreeGC(dpy, gc);
    if (compositor) overlayPutMs = OverlayPutMs(dpy, s, root);
  }
  // With a compositor, what the server and the compositor spend on a
  // full-screen put onto a full-screen 32-bit window above everything (as
  // the screen's overlay is): an opaque picture in two colours by turns,
  // each put until the root window shows it (the compositor blends the
  // window over the whole screen before the next put can be taken).
  static double OverlayPutMs(Display* dpy, int s, Window root) {
    XVisualInfo info;
    if (!XMatchVisualInfo(dpy, s, 32, TrueColor, &info)) return 0;
    const Colormap colormap = XCreateColormap(dpy, root, info.visual, AllocNone);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.colormap = colormap;
    a.border_pixel = 0;
    a.background_pixel = 0;
    const Window window = XCreateWindow(dpy, root, 0, 0, kW, kH, 0, 32, InputOutput, info.visual,
                                        CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &a);
    XMapRaised(dpy, window);
    XSync(dpy, False);
    x11::Image picture(dpy, info.visual, 32, kW, kH);
    GC gc = XCreateGC(dpy, window, 0, nullptr);
    std::uint32_t colour = 0xFF000080u;
    auto shown = [&] {
      XImage* p = XGetImage(dpy, root, kW / 2, kH / 2, 1, 1, AllPlanes, ZPixmap);
      const bool same = p && (XGetPixel(p, 0, 0) & 0xFFFFFFu) == (colour & 0xFFFFFFu);
      if (p) XDestroyImage(p);
      return same;
    };
    const double ms = MedianMs(51, [&] {
      colour ^= 0x00008080u;  // navy and green by turns
      std::fill(picture.pixels(), picture.pixels() + std::size_t{kW} * kH, colour);
      picture.putArea(window, gc, 0, 0, kW, kH);
      const auto deadline = Clock::now() + std::chrono::seconds(1);
      while (!shown() && Clock::now() < deadline) {
      }
    });
    XFreeGC(dpy, gc);
    XDestroyWindow(dpy, window);
    XFreeColormap(dpy, colormap);
    XSync(dpy, False);
    return ms;
  }
  // `written`: the step writes the screen, which with a compositor goes
  // onto the overlay.
  void report(benchmark::State& state, const std::vector<double>& ms, double transferMs, double floorMs,
              double copies = 2, bool written = false) {
    const double median = Percentile(ms, 0.5), budget = copies * copyMs + transferMs;
    state.counters["median_ms"] = median;
    state.counters["copy_ms"] = copyMs;
    state.counters["transfer_ms"] = transferMs;
    state.counters["budget_ms"] = budget;
    state.counters["ratio_to_budget"] = median / budget;
    state.counters["floor_ms"] = floorMs;
    state.counters["ratio_to_floor_and_copy"] = median / (floorMs + copyMs);
    if (written && overlayPutMs > 0) {
      // The same budget with the put the overlay takes, until it shows, in
      // place of one to the root window.
      state.counters["overlay_put_ms"] = overlayPutMs;
      state.counters["ratio_to_overlay_budget"] = median / (copies * copyMs + overlayPutMs);
    }
  }
  Bench b;
  std::unique_ptr<gdi::Dc> screen = user::GetDC(0);
  std::unique_ptr<gdi::Dc> mem = gdi::CreateCompatibleDC();
  gdi::Bitmap saved = gdi::CreateCompatibleBitmap(kW, kH);
  double copyMs = 0, getMs = 0, putMs = 0, saveFloorMs = 0, restoreFloorMs = 0, overlayPutMs = 0;
};

void FullScreenSave(benchmark::State& state) {
  FullScreen f(static_cast<int>(state.range(0)));
  if (!f.b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  std::vector<double> ms;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    gdi::BitBlt(*f.mem, 0, 0, FullScreen::kW, FullScreen::kH, f.screen.get(), 0, 0, gdi::SRCCOPY);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  f.report(state, ms, f.getMs, f.saveFloorMs);
}
BENCHMARK(FullScreenSave)->ArgName("compositor")->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The restore puts back what a tool covering the whole screen hid.
void FullScreenRestore(benchmark::State& state) {
  FullScreen f(static_cast<int>(state.range(0)));
  if (!f.b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  gdi::BitBlt(*f.mem, 0, 0, FullScreen::kW, FullScreen::kH, f.screen.get(), 0, 0, gdi::SRCCOPY);
  const gdi::Brush cover = gdi::CreateSolidBrush(0x000080);
  std::vector<double> ms;
  for (auto _ : state) {
    state.PauseTiming();
    gdi::FillRect(*f.screen, {0, 0, FullScreen::kW, FullScreen::kH}, cover);
    state.ResumeTiming();
    const auto t0 = Clock::now();
    gdi::BitBlt(*f.screen, 0, 0, FullScreen::kW, FullScreen::kH, f.mem.get(), 0, 0, gdi::SRCCOPY);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  f.report(state, ms, f.putMs, f.restoreFloorMs, 2, true);
}
BENCHMARK(FullScreenRestore)->ArgName("compositor")->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The tools that cover the whole screen with a picture of their own: a zoom
// stretches the saved screen over it, a clock composes its frame off screen
// and copies it. Budget: three plain copies of the screen's bytes plus one
// full-screen transfer. With a compositor the picture goes to the overlay,
// which the compositor blends over the screen: the same budget with a bare
// put onto such a window in place of the transfer shows how much of the
// figure is the server's and the compositor's. Presentations: no
// compositing manager (0), xcompmgr (1) and picom (2).
void FullScreenPicture(benchmark::State& state) {
  FullScreen f(static_cast<int>(state.range(0)));
  if (!f.b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  constexpr int kW = FullScreen::kW, kH = FullScreen::kH;
  const int kind = static_cast<int>(state.range(1));  // 2..4 a factor, 1 Zoom [Bound], 0 the clock
  gdi::BitBlt(*f.mem, 0, 0, kW, kH, f.screen.get(), 0, 0, gdi::SRCCOPY);
  // The saved screen as a picture of many colours, whose magnified frames
  // differ from one to the next in nearly every pixel: the zooms' source
  // moves a pixel to the right and back by turns (a screen written again as
  // it was costs only a comparison, which a still picture would measure).
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      f.saved->surface->row(y)[x] = static_cast<gdi::Pixel>((x * 0x0101 + y * 0x010300) & 0xFFFFFF);
  auto canvas = gdi::CreateCompatibleDC();
  gdi::SelectObject(*canvas, gdi::CreateCompatibleBitmap(kW, kH));
  gdi::SelectObject(*canvas, gdi::CreateSolidBrush(0xFF0000));
  gdi::SelectObject(*canvas, gdi::CreateFont(kH / 3, 0, 0, 0, gdi::FW_BOLD, false, false, false, 0, 0, 0, 0,
                                             gdi::VARIABLE_PITCH | gdi::FF_SWISS, "Helv"));
  std::vector<double> ms;
  int i = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    const int shift = i++ & 1;
    if (kind >= 2) {
      gdi::StretchBlt(*f.screen, 0, 0, kW, kH, f.mem.get(), kW / 4 + shift, kH / 4, kW / kind, kH / kind,
                      gdi::SRCCOPY);
    } else if (kind == 1) {
      gdi::StretchBlt(*f.screen, 0, 0, kW, kH, f.mem.get(), 300 + shift, 200, 601, 338, gdi::SRCCOPY);
    } else {
      gdi::Rectangle(*canvas, 0, 0, kW, kH);
      Rect r{0, 0, kW, kH};
      gdi::DrawText(*canvas, shift ? "5:05" : "5:04", r, gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER);
      gdi::BitBlt(*f.screen, 0, 0, kW, kH, canvas.get(), 0, 0, gdi::SRCCOPY);
    }
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
  }
  f.report(state, ms, f.putMs, f.restoreFloorMs, 3, true);
}
BENCHMARK(FullScreenPicture)
    ->ArgNames({"compositor", "kind"})
    ->ArgsProduct({{0, 1, 2}, {2, 3, 4, 1, 0}})
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
