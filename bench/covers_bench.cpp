// The blinds' and windows' moves on the X11 screen of a private 1920 x 1080
// Xvfb, in both presentations (the compositor argument: 0 none, 1 xcompmgr,
// 2 picom with its xrender backend): the tool's whole step (the pointer's place,
// the slots, the drawing and the write to the server) against its budget,
// twice a plain copy of the rectangle's bytes plus one transfer of it (a
// shared-memory put of the same area), both measured in the same run. The
// rectangle is the strip a blind move of 10 rows writes, or the union of a
// window's old and new place after a move of 8 pixels. As when the program
// runs a tool, the pointer is grabbed and its place comes with the input
// events, without a round trip to the server; the bench also counts the
// reads from the server a step makes (a shade reads none of the screen).
//
// Zoom [Bound]'s drag step is set against twice a plain copy of the pixels
// the two outlines change plus one read and one write of those pixels alone,
// edge by edge (not of the box they enclose).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "model/catalogue.h"
#include "platform/backend.h"
#include "platform/gdi/dc.h"
#include "platform/gdi/surface.h"
#include "platform/user/input.h"
#include "platform/user/window.h"
#include "tools/covers.h"
#include "tools/screen.h"
#include "tools/shapes.h"
#include "tools/zoom.h"
// Xlib's macros (None among them) last.
#include "platform/x11/desktop.h"
#include "platform/x11/xutil.h"
#include "xenv.h"
#include "timing.h"

namespace {

using namespace platform;
using Clock = std::chrono::steady_clock;
constexpr int kW = 1920, kH = 1080;

// Counts the areas the screen reads from the server, passing every call on
// to the screen's own observer (batches included, as the program has them).
struct ReadCounter final : gdi::SurfaceObserver {
  explicit ReadCounter(gdi::Surface& s) : surface(s), inner(s.observer()) { s.setObserver(this); }
  ~ReadCounter() override { surface.setObserver(inner); }
  void beforeRead(gdi::Surface& s, const Rect& area) override {
    ++reads;
    inner->beforeRead(s, area);
  }
  void beforeWrite(gdi::Surface& s, const Rect& area, bool everyPixel) override {
    inner->beforeWrite(s, area, everyPixel);
  }
  void afterWrite(gdi::Surface& s, const Rect& area) override { inner->afterWrite(s, area); }
  bool beginBatch(gdi::Surface& s) override { return inner->beginBatch(s); }
  void endBatch(gdi::Surface& s) override { inner->endBatch(s); }
  bool invertsInPlace(const gdi::Surface& s) const override { return inner->invertsInPlace(s); }
  void beforeInvert(gdi::Surface& s, const Rect& area) override { inner->beforeInvert(s, area); }
  gdi::Surface& surface;
  gdi::SurfaceObserver* inner;
  int reads = 0;
};

// The program's cover tools on the X11 desktop, with the screen saved as a
// tool's start saves it and the pointer grabbed.
struct CoverBench {
  CoverBench(int compositor, int tool) : server({}, kW, kH) {
    if (!server.ok()) return;
    if (compositor) {
      comp = std::make_unique<xtest_env::Compositor>(
          server.name(), compositor == 2 ? xtest_env::CompositorKind::Picom : xtest_env::CompositorKind::Xcompmgr);
      if (!comp->ok()) return;
    }
    user = std::make_unique<xtest_env::User>(server.name());
    desk = std::make_unique<x11::X11Desktop>(server.name());
    if (!desk->ok() ||
        !xtest_env::WaitFor([&] { return desk->composited() == (compositor != 0); }, [&] { desk->processEvents(0); }))
      return;
    tables.InitCatalogue();
    tables.ResetToolRecords(kW, kH, false);
    tables.CurrentTool = static_cast<std::uint8_t>(tool);
    layer = std::make_unique<orvanta::tools::DrawingLayer>(tables, orvanta::tools::ScreenServices{});
    layer->CreatePlaceholder();
    layer->CreateScreenCopies();
    const unsigned char bits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
    layer->ShadePattern = gdi::CreateBitmap(8, 8, 1, 1, bits);
    layer->PrepareToolObjects();
    covers = std::make_unique<orvanta::tools::Covers>(tables, *layer);
    user::SetHookInterest(HookInterest::Pointer);
    ok = true;
  }
  ~CoverBench() {
    if (ok) user::SetHookInterest(HookInterest{});  // none: the grab goes
  }
  // Moves the pointer and waits until the grab has told where it is.
  // A move made before the grab took hold is not told: it is made again.
  bool pointTo(Point p) {
    for (int attempt = 0; attempt < 20; ++attempt) {
      if (attempt > 0) user->moveTo(p.x + 1, p.y);
      user->moveTo(p.x, p.y);
      if (xtest_env::WaitFor(
              [&] {
                Point known;
                return CurrentBackend().inputPosition(known) && known == p;
              },
              [&] { desk->processEvents(0); }, std::chrono::milliseconds(250)))
        return true;
    }
    return false;
  }
  // A plain copy of the rectangle's bytes and one transfer of the area, measured now.
  void yardsticks(const Rect& area) {
    const std::size_t bytes = static_cast<std::size_t>(area.width()) * area.height() * 4;
    timeCopy(bytes);
    timeTransfer([&](x11::Image& image, Window root, GC gc) {
      image.putArea(root, gc, area.left, area.top, area.width(), area.height());
    });
  }
  // For outlines: a plain copy of all their pixels' bytes, and one read and
  // one write of every edge on its own.
  void edgeYardsticks(const std::vector<Rect>& edges) {
    std::size_t pixels = 0;
    for (const Rect& e : edges) pixels += static_cast<std::size_t>(e.width()) * e.height();
    const std::size_t bytes = pixels * 4;
    timeCopy(bytes);
    timeTransfer([&](x11::Image& image, Window root, GC gc) {
      for (const Rect& e : edges) {
        image.get(root, e.left, e.top, e.width(), e.height());
        image.put(root, gc, e.left, e.top, e.width(), e.height());
      }
    });
  }
  // copyUs: a plain copy of `bytes` bytes.
  void timeCopy(std::size_t bytes) {
    std::vector<unsigned char> a(bytes, 1), c(bytes, 2);
    copyUs = MedianUs(501, [&] {
      std::memcpy(c.data(), a.data(), bytes);
      benchmark::ClobberMemory();
    });
  }
  // putUs: `send` on a screen-sized image and the root window.
  template <class Send>
  void timeTransfer(Send send) {
    Display* dpy = user->dpy();
    const int s = DefaultScreen(dpy);
    x11::Image image(dpy, DefaultVisual(dpy, s), DefaultDepth(dpy, s), kW, kH);
    const Window root = RootWindow(dpy, s);
    GC gc = XCreateGC(dpy, root, 0, nullptr);
    XSetSubwindowMode(dpy, gc, IncludeInferiors);
    putUs = MedianUs(201, [&] { send(image, root, gc); });
    XFreeGC(dpy, gc);
  }
  void report(benchmark::State& state, const std::vector<double>& us, int reads) {
    const double median = Percentile(us, 0.5), budget = 2 * copyUs + putUs;
    state.counters["median_us"] = median;
    state.counters["p95_us"] = Percentile(us, 0.95);
    state.counters["copy_us"] = copyUs;
    state.counters["transfer_us"] = putUs;
    state.counters["budget_us"] = budget;
    state.counters["ratio_to_budget"] = median / budget;
    state.counters["reads_per_step"] = static_cast<double>(reads) / static_cast<double>(us.size());
  }

  xtest_env::XServer server;
  std::unique_ptr<xtest_env::Compositor> comp;
  std::unique_ptr<xtest_env::User> user;
  std::unique_ptr<x11::X11Desktop> desk;
  orvanta::model::ToolTables tables;
  std::unique_ptr<orvanta::tools::DrawingLayer> layer;
  std::unique_ptr<orvanta::tools::Covers> covers;
  double copyUs = 0, putUs = 0;
  bool ok = false;
};

// Blank [Lower] (10) and Shade [Lower] (29): the edge moves 10 rows up and
// down, each step covering or uncovering one strip of the screen's width.
void BlindMove(benchmark::State& state) {
  CoverBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  b.yardsticks({0, 500, kW, 510});
  b.covers->CoverStart();
  if (!b.pointTo({kW / 2, 500})) {
    state.SkipWithError("the grab did not report the pointer");
    return;
  }
  b.covers->BlindUpdate(orvanta::tools::Covers::BlindMode::Move);
  ReadCounter counter(*CurrentBackend().screen());
  std::vector<double> us;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = b.pointTo({kW / 2, 500 + ((i++ & 1) ? 0 : 10)});
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the grab did not report the pointer");
      break;
    }
    const auto t0 = Clock::now();
    b.covers->BlindUpdate(orvanta::tools::Covers::BlindMode::Move);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  b.report(state, us, counter.reads);
  b.covers->CoverStop();
}
BENCHMARK(BlindMove)
    ->ArgNames({"compositor", "tool"})
    ->ArgsProduct({{0, 1, 2}, {10, 29}})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// Blank [Square] (34), [Hor] (32) and [Circle] (69): the window moves 8
// pixels down and back; the budget is that of the union of both places.
void WindowMove(benchmark::State& state) {
  CoverBench b(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  b.covers->CoverStart();
  const orvanta::model::ToolRecord& r = b.tables.Current();
  const Point at{400, 300};
  Rect::Inclusive place{at.x, at.y, at.x + r.Width, at.y + r.Height};
  orvanta::tools::ClampToScreen(place, kW, kH);
  Rect uni = Rect::FromInclusive(place);
  uni = uni.united(uni.offset(0, 8)).intersected({0, 0, kW, kH});
  b.yardsticks(uni);
  if (!b.pointTo(at)) {
    state.SkipWithError("the grab did not report the pointer");
    return;
  }
  b.covers->HoleUpdate(false, false);
  ReadCounter counter(*CurrentBackend().screen());
  std::vector<double> us;
  int i = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = b.pointTo({at.x, at.y + ((i++ & 1) ? 0 : 8)});
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the grab did not report the pointer");
      break;
    }
    const auto t0 = Clock::now();
    b.covers->HoleUpdate(false, false);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  b.report(state, us, counter.reads);
  b.covers->CoverStop();
}
BENCHMARK(WindowMove)
    ->ArgNames({"compositor", "tool"})
    ->ArgsProduct({{0, 1, 2}, {34, 32, 69}})
    ->Iterations(300)
    ->Unit(benchmark::kMicrosecond);

// The pixels an outline drawn from (l, t) to (r, b) (exclusive) inverts: its four edges.
std::vector<Rect> Edges(int l, int t, int r, int b) {
  return {{l, t, r, t + 1}, {l, b - 1, r, b}, {l, t + 1, l + 1, b - 1}, {r - 1, t + 1, r, b - 1}};
}

// Zoom [Bound] (7) dragging: the rubber band from (100, 100), kept in the
// screen's proportions, about 1200 x 675; each step the pointer moves a
// pixel down and right or back, the old outline is inverted back and the new
// one inverted.
void BoundDragStep(benchmark::State& state) {
  CoverBench b(static_cast<int>(state.range(0)), 7);
  if (!b.ok) {
    state.SkipWithError("no test display");
    return;
  }
  // The outlines (100, 100)-(1300, 774) and (100, 100)-(1301, 775), inclusive.
  std::vector<Rect> edges = Edges(100, 100, 1300, 774);
  for (const Rect& e : Edges(100, 100, 1301, 775)) edges.push_back(e);
  b.edgeYardsticks(edges);
  orvanta::tools::RubberBand band(*b.layer);
  orvanta::tools::Zoom zoom(b.tables, *b.layer, band);
  if (!b.pointTo({100, 100})) {
    state.SkipWithError("the grab did not report the pointer");
    return;
  }
  zoom.BoundStart();
  std::vector<double> us;
  ReadCounter counter(*CurrentBackend().screen());
  int i = 0, first = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const bool ready = b.pointTo({1300 + (i & 1), 775 + (i & 1)});
    ++i;
    state.ResumeTiming();
    if (!ready) {
      state.SkipWithError("the grab did not report the pointer");
      break;
    }
    const auto t0 = Clock::now();
    band.RubberStep(true, false);
    const double step = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
    // The first step draws an outline and erases none.
    if (i == 1)
      first = counter.reads;
    else
      us.push_back(step);
  }
  b.report(state, us, counter.reads - first);
  band.EraseOutline();
  zoom.CancelZoom();
}
BENCHMARK(BoundDragStep)->ArgName("compositor")->Arg(0)->Arg(1)->Arg(2)->Iterations(300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
