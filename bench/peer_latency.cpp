// The peer comparison on one private Xvfb: the toolbox program and
// Gromit-MPX, each drawing a pen stroke driven by XTest, without a
// compositing manager, under xcompmgr and under picom, measured side by side
// in one run:
//  - the latency from an injected pointer move to the changed pixel at the
//    new end of the stroke, as read back from the screen (median and 95th
//    percentile of 1000 moves);
//  - the CPU the program uses while drawing at 125 moves a second and while
//    idle, from /proc/<pid>/stat, as a percentage of one core, with the X
//    server's and the compositing manager's share while it draws;
//  - during that stroke, through the RECORD extension: the X requests the
//    drawing program sent per move, of them the round trips of reading the
//    screen (GetImage), and how many frames the compositing manager drew per
//    move (its damage subtractions).
// Beside the pen, the toolbox's shape tools are measured the same way: the
// floating Box [Solid], the full-width Bar [Hor] and the Box [Drag] rubber
// band (latency and CPU at 125 moves a second), and a drop of the box once
// a second (CPU), each against the pen's figures of the same run.
// It prints a table and the ratios toolbox / peer, and reports the goals
// without asserting them: the exit status is 0 whenever the table printed.
//
//   peer_latency [--toolbox PATH] [--moves N] [--draw-seconds S] [--idle-seconds S] [--only toolbox|gromit]
//                [--presentation plain|xcompmgr|picom] [--shapes 0|1]
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using xtest_env::WaitFor;

// The screen of the figures the goals were set at.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr unsigned long kBackground = 0xFFFFFF;
// Where the long right click calls up the toolbar: the strip comes at
// (x - 12, y - 12), nine buttons of 24 pixels, well inside the screen.
constexpr int kTriggerX = 320, kTriggerY = 420;
// The latency stroke walks rows left to right and back in steps wider than
// either pen, so the new end always lands on untouched pixels.
constexpr int kStep = 8, kRowGap = 16, kLeft = 40, kRight = 600, kTop = 40;
// The CPU stroke: a denser walk below the latency stroke.
constexpr int kCpuStep = 4, kCpuRowGap = 10, kCpuTop = 290;
constexpr auto kMoveInterval = 8ms;  // 125 moves a second

std::vector<std::pair<int, int>> Walk(int count, int step, int gap, int top);

// A shape tool measured like the pen: chosen from a toolbar that holds only
// it (its catalogue position), moved along its own path, and watched where a
// move changes the screen.
struct Shape {
  const char* name;
  int position;
  bool press;  // the left button is held during the moves (a drag)
  std::vector<std::pair<int, int>> (*path)(int count, int top);
  std::pair<int, int> (*probe)(int x, int y);
};

// A floating box, 42 x 22: rows walked left to right only, so that each
// move uncovers new pixels at the box's right end.
std::vector<std::pair<int, int>> BoxPath(int count, int top) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; static_cast<int>(points.size()) <= count; ++i) {
    const int perRow = (kRight - 48 - kLeft) / kStep;
    points.emplace_back(kLeft + (i % perRow) * kStep, top + (i / perRow) % 6 * 30);
  }
  return points;
}
// A full-width bar: straight down, 6 rows a move, round again.
std::vector<std::pair<int, int>> BarPath(int count, int top) {
  std::vector<std::pair<int, int>> points;
  for (int i = 0; i <= count; ++i) points.emplace_back(kWidth / 2, top + (i * 6) % 180);
  return points;
}
std::vector<std::pair<int, int>> StrokePath(int count, int top) { return Walk(count, kStep, kRowGap, top); }

const Shape kShapes[] = {
    {"box-solid", 35, false, BoxPath, [](int x, int y) { return std::pair{x + 38, y + 10}; }},
    {"bar-hor", 7, false, BarPath, [](int x, int y) { return std::pair{x, y + 2}; }},
    // The outline's bottom-right corner lies just above and left of the pointer.
    {"box-drag", 6, true, StrokePath, [](int x, int y) { return std::pair{x - 1, y - 3}; }},
};
constexpr int kAnchor = 20;  // the rubber band's anchor, above and left of every point

struct Options {
  std::string toolbox;
  int moves = 1000;
  int drawSeconds = 8;
  int idleSeconds = 10;
  std::string only;
  std::string presentation;  // empty: all three
  bool shapes = true;
};

struct Figures {
  bool measured = false;
  std::string note;  // why something is missing
  double median = NAN, p95 = NAN;  // ms
  int seen = 0, missed = 0;
  std::vector<int> missedAt;  // which moves, for the report
  double cpuDrawing = NAN, cpuIdle = NAN;  // % of one core
  double serverDrawing = NAN;              // the X server's share while drawing
  double compositorDrawing = NAN;          // the compositing manager's, if one runs
  unsigned long ink = 0xFFFFFFFFul;        // the colour the stroke showed
  double cpuDrops = NAN;                   // a drop a second (stamps)
  // Per move of the CPU stroke (RECORD): the program's requests, its
  // screen reads, and the compositing manager's frames.
  double requests = NAN, reads = NAN, frames = NAN;
};

// Counts the requests of every client but the ones named, and the damage
// subtractions (one per frame drawn) of the compositing manager.
class RequestCounter {
 public:
  RequestCounter(const std::string& display, std::vector<XID> skip, XID manager)
      : skip_(std::move(skip)), manager_(manager),
        recorder_(display, [this](XID base, const unsigned char* request, std::size_t) { count(base, request); }) {
    shm_ = recorder_.opcode("MIT-SHM");
    damage_ = recorder_.opcode("DAMAGE");
  }
  bool ok() const { return recorder_.ok(); }
  void poll() { recorder_.poll(); }
  long requests = 0, reads = 0, frames = 0;

 private:
  void count(XID base, const unsigned char* request) {
    const int major = request[0], minor = request[1];
    if (manager_ && base == manager_) {
      if (major == damage_ && minor == 3) ++frames;  // DamageSubtract
    } else if (std::find(skip_.begin(), skip_.end(), base) == skip_.end()) {
      ++requests;
      if (major == X_GetImage || (major == shm_ && minor == 4)) ++reads;  // ShmGetImage
    }
  }
  std::vector<XID> skip_;
  XID manager_ = 0;
  int shm_ = -1, damage_ = -1;
  xtest_env::RequestRecorder recorder_;  // last: it may still count while it ends
};

using xtest_env::ClientBase;

// utime + stime of a process, in seconds.
std::optional<double> CpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!pid || !std::getline(in, line)) return std::nullopt;
  // The command name is in parentheses and may hold spaces: fields count from after it.
  const auto close = line.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(line.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The CPU of `pids` over a stretch of wall-clock time, as % of one core each.
class CpuMeter {
 public:
  explicit CpuMeter(std::vector<pid_t> pids) : pids_(std::move(pids)), start_(Clock::now()) {
    for (pid_t p : pids_) before_.push_back(CpuSeconds(p).value_or(NAN));
  }
  std::vector<double> percent() const {
    const double wall = std::chrono::duration<double>(Clock::now() - start_).count();
    std::vector<double> out;
    for (std::size_t i = 0; i < pids_.size(); ++i)
      out.push_back((CpuSeconds(pids_[i]).value_or(NAN) - before_[i]) / wall * 100.0);
    return out;
  }

 private:
  std::vector<pid_t> pids_;
  std::vector<double> before_;
  Clock::time_point start_;
};

double Percentile(std::vector<double> v, double p) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(std::lround(p * static_cast<double>(v.size() - 1)))];
}

pid_t ServerPid(const std::string& display) {
  std::ifstream lock("/tmp/.X" + display.substr(1) + "-lock");
  long pid = 0;
  return lock >> pid ? static_cast<pid_t>(pid) : 0;
}

// The desktop of one presentation: a white window over the whole screen,
// the user's connection, and the compositing manager if one is named
// (picom with its xrender back-end and no configuration: no shadows, no fading).
class Desk {
 public:
  Desk(const std::string& display, const std::string& manager) : display_(display), user(display) {
    if (!manager.empty()) {
      const std::vector<std::string> command =
          manager == "picom" ? std::vector<std::string>{"picom", "--config", "/dev/null", "--backend", "xrender"}
                             : std::vector<std::string>{manager};
      if (!compositor.start(command, display)) return;
      const Atom cm = XInternAtom(user.dpy(), "_NET_WM_CM_S0", False);
      if (!WaitFor([&] { return XGetSelectionOwner(user.dpy(), cm) != None; }, [] {})) return;
    }
    app = std::make_unique<xtest_env::TestApp>(display, 0, 0, kWidth, kHeight, kBackground);
    ok = user.dpy() && app->ok() && wait([&] { return user.pixel(kWidth / 2, kHeight / 2) == kBackground; });
  }
  bool wait(const std::function<bool()>& done, std::chrono::milliseconds timeout = 15s) {
    return WaitFor(done, [&] { app->pump(); }, timeout);
  }
  void sleep(std::chrono::milliseconds d) {
    const auto until = Clock::now() + d;
    wait([&] { return Clock::now() >= until; }, d + 1s);
  }
  // Paints the background again, wiping what a program left in its pixels.
  void repaint() {
    app->setColor(kBackground);
    sleep(200ms);
  }
  // Whether reading the root window shows the compositor's result: a
  // half-transparent red window over white reads as a blend only then.
  std::string checkCompositedRead();

  std::string display_;
  xtest_env::Child compositor;
  xtest_env::User user;
  std::unique_ptr<xtest_env::TestApp> app;
  bool ok = false;
};

std::string Desk::checkCompositedRead() {
  Display* dpy = user.dpy();
  XVisualInfo vi;
  if (!XMatchVisualInfo(dpy, DefaultScreen(dpy), 32, TrueColor, &vi)) return "no 32-bit visual to check with";
  XSetWindowAttributes a{};
  a.colormap = XCreateColormap(dpy, DefaultRootWindow(dpy), vi.visual, AllocNone);
  a.border_pixel = 0;
  a.background_pixel = 0x80800000;  // premultiplied: red at half opacity
  a.override_redirect = True;
  const Window w = XCreateWindow(dpy, DefaultRootWindow(dpy), 10, 10, 40, 40, 0, 32, InputOutput, vi.visual,
                                 CWColormap | CWBorderPixel | CWBackPixel | CWOverrideRedirect, &a);
  XMapRaised(dpy, w);
  XSync(dpy, False);
  unsigned long p = 0;
  const bool blended = wait(
      [&] {
        p = user.pixel(30, 30);
        const unsigned long g = (p >> 8) & 0xFF;
        return g > 0x60 && g < 0xA0;
      },
      3s);
  XDestroyWindow(dpy, w);
  XFreeColormap(dpy, a.colormap);
  XSync(dpy, False);
  sleep(200ms);
  char buf[160];
  std::snprintf(buf, sizeof buf, "%s (half-transparent red over white reads 0x%06lx)",
                blended ? "the screen read sees the composited result" : "the screen read does NOT see a blend",
                p & 0xFFFFFF);
  return buf;
}

// The 5 x 5 pixels around (x, y) as the screen shows them.
std::vector<unsigned long> Patch(Display* dpy, int x, int y) {
  std::vector<unsigned long> out;
  XImage* image = XGetImage(dpy, DefaultRootWindow(dpy), x - 2, y - 2, 5, 5, AllPlanes, ZPixmap);
  if (!image) return out;
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) out.push_back(XGetPixel(image, i, j) & 0xFFFFFF);
  XDestroyImage(image);
  return out;
}

// The stroke's points: rows walked left to right, then right to left.
std::vector<std::pair<int, int>> Walk(int count, int step, int gap, int top) {
  std::vector<std::pair<int, int>> points;
  int x = kLeft, y = top, dir = 1;
  while (static_cast<int>(points.size()) <= count) {
    points.emplace_back(x, y);
    x += dir * step;
    if (x > kRight || x < kLeft) {
      x -= dir * step;
      dir = -dir;
      y += gap;
    }
  }
  return points;
}

// The latency stroke: the left button goes down at the first point, then
// each move waits until the pixels at its end change.
void MeasureLatency(Desk& d, int moves, Figures& f, const Shape* shape) {
  Display* dpy = d.user.dpy();
  const auto points = shape ? shape->path(moves, kTop) : Walk(moves, kStep, kRowGap, kTop);
  const bool press = !shape || shape->press;
  if (shape && shape->press) d.user.moveTo(kAnchor, kAnchor);
  else d.user.moveTo(points[0].first, points[0].second);
  if (press) d.user.button(1, true);
  d.sleep(100ms);  // the program reads the pointer when it handles the press
  std::vector<double> ms;
  auto next = Clock::now();
  for (int i = 1; i <= moves; ++i) {
    const auto [x, y] = points[static_cast<std::size_t>(i)];
    const auto [px, py] = shape ? shape->probe(x, y) : std::pair{x, y};
    const auto before = Patch(dpy, px, py);
    std::this_thread::sleep_until(next);
    const auto t0 = Clock::now();
    next = t0 + kMoveInterval;
    XTestFakeMotionEvent(dpy, 0, x, y, CurrentTime);
    XFlush(dpy);
    bool changed = false;
    while (Clock::now() - t0 < 500ms) {
      if (Patch(dpy, px, py) != before) {
        changed = true;
        break;
      }
    }
    const auto t1 = Clock::now();
    if (changed) {
      ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
    } else {
      ++f.missed;
      if (f.missedAt.size() < 8) f.missedAt.push_back(i);
      if (ms.empty() && f.missed >= 10) break;  // nothing draws: not driven
    }
    d.app->pump();
  }
  if (press) d.user.button(1, false);
  d.sleep(300ms);
  // Half way along the stroke's first segment: what the pen left there.
  f.ink = d.user.pixel((points[0].first + points[1].first) / 2, points[0].second);
  f.seen = static_cast<int>(ms.size());
  f.median = Percentile(ms, 0.5);
  f.p95 = Percentile(ms, 0.95);
}

// The CPU stroke: 125 moves a second for `seconds`, no screen reads.
void MeasureDrawingCpu(Desk& d, pid_t program, int seconds, Figures& f, const Shape* shape) {
  const int moves = seconds * 125;
  const auto points = shape ? shape->path(moves, kCpuTop) : Walk(moves, kCpuStep, kCpuRowGap, kCpuTop);
  const bool press = !shape || shape->press;
  d.user.moveTo(points[0].first, points[0].second);
  if (press) d.user.button(1, true);
  d.sleep(100ms);
  const pid_t manager = d.compositor.running() ? d.compositor.pid() : 0;
  // Every client but the drawing program's: this harness's, the desktop
  // window's, the counter's own and (counted apart) the manager's.
  Display* dpy = d.user.dpy();
  const Atom cm = XInternAtom(dpy, "_NET_WM_CM_S0", False);
  const Window managerWindow = manager ? XGetSelectionOwner(dpy, cm) : None;
  const Window mine = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
  RequestCounter counter(d.display_, {ClientBase(mine), ClientBase(d.app->window())},
                         managerWindow ? ClientBase(managerWindow) : 0);
  XDestroyWindow(dpy, mine);
  XSync(dpy, False);
  CpuMeter meter({program, ServerPid(d.display_), manager});
  auto next = Clock::now();
  for (int i = 1; i <= moves; ++i) {
    std::this_thread::sleep_until(next);
    next += kMoveInterval;
    const auto [x, y] = points[static_cast<std::size_t>(i)];
    XTestFakeMotionEvent(d.user.dpy(), 0, x, y, CurrentTime);
    XFlush(d.user.dpy());
    d.app->pump();
    counter.poll();
  }
  XSync(d.user.dpy(), False);
  std::this_thread::sleep_until(next);
  const auto cpu = meter.percent();
  counter.poll();
  if (counter.ok()) {
    f.requests = static_cast<double>(counter.requests) / moves;
    f.reads = static_cast<double>(counter.reads) / moves;
    if (manager) f.frames = static_cast<double>(counter.frames) / moves;
  }
  f.cpuDrawing = cpu[0];
  f.serverDrawing = cpu[1];
  if (manager) f.compositorDrawing = cpu[2];
  if (press) d.user.button(1, false);
  d.sleep(300ms);
}

// A stamp dropped once a second, each drop a click with its 200 ms flash.
void MeasureDrops(Desk& d, pid_t program, int seconds, Figures& f) {
  CpuMeter meter({program});
  for (int i = 0; i < seconds; ++i) {
    d.user.moveTo(kLeft + 40 * i, kCpuTop + 60);
    d.user.click(1);
    d.sleep(1s);
  }
  f.cpuDrops = meter.percent()[0];
}

void MeasureIdle(Desk& d, pid_t program, int seconds, Figures& f) {
  CpuMeter meter({program});
  d.sleep(std::chrono::seconds(seconds));
  f.cpuIdle = meter.percent()[0];
}

// Whether the screen shows only the background along the line where the
// toolbar comes (its buttons have pixels of the background's colour too, so
// one pixel says nothing).
bool StripClear(xtest_env::User& user) {
  for (int x = kTriggerX - 11; x < kTriggerX - 12 + 9 * 24; x += 5)
    if (user.pixel(x, kTriggerY) != kBackground) return false;
  return true;
}

Figures RunToolbox(Desk& d, const Options& o, const Shape* shape = nullptr) {
  Figures f;
  if (o.toolbox.empty() || !fs::exists(o.toolbox)) {
    f.note = "toolbox binary not found";
    return f;
  }
  // A directory of its own: fresh settings, and its files written there.
  orvanta::testing::TempDir dir;
  const fs::path program = dir / "toolbox";
  fs::copy_file(o.toolbox, program);
  if (shape) {
    std::ofstream ini(dir / "Orvantix.ini");
    ini << "[Orvantix]\n";
    for (int p = 1; p <= 72; ++p) ini << "ToolBit [" << p << "]=" << (p == shape->position) << "\n";
  }
  xtest_env::Child child;
  if (!child.start({program.string()}, d.display_)) {
    f.note = "toolbox did not start";
    return f;
  }
  d.user.moveTo(kTriggerX, kTriggerY);
  if (!d.wait([&] { return !xtest_env::WindowsNamed(d.user.dpy(), "Orvanta", true).empty(); })) {
    f.note = "toolbox showed no icon";
    return f;
  }
  d.sleep(1s);  // start-up settles; the right-button grab is armed
  if (!shape) MeasureIdle(d, child.pid(), o.idleSeconds, f);

  // A long right click calls up the toolbar with the Pen under the pointer;
  // a left click chooses it and the toolbar goes.
  d.user.button(3, true);
  d.sleep(1200ms);
  d.user.button(3, false);
  if (!d.wait([&] { return !StripClear(d.user); }, 5s)) {
    f.note = "the toolbar did not show";
    return f;
  }
  d.user.click(1);
  if (shape && !shape->press) {
    // The stamp floats where the strip was: it goes with the first move.
    d.sleep(500ms);
  } else if (!d.wait([&] { return StripClear(d.user); }, 5s)) {
    f.note = "the toolbar did not go after choosing the tool";
    return f;
  }
  d.sleep(300ms);
  MeasureLatency(d, o.moves, f, shape);
  MeasureDrawingCpu(d, child.pid(), o.drawSeconds, f, shape);
  if (shape && !shape->press) MeasureDrops(d, child.pid(), 10, f);
  f.measured = f.seen > 0;
  if (!f.measured) f.note = "the pen drew nothing that the screen showed";
  d.user.click(3);  // back to Idle
  d.sleep(300ms);
  child.stop();
  return f;
}

// Runs `gromit-mpx ARG` as a second invocation that hands ARG to the
// running one; false if it does not end within a few seconds.
bool GromitControl(const std::string& display, const std::string& arg) {
  xtest_env::Child control;
  if (!control.start({"gromit-mpx", arg}, display)) return false;
  const auto deadline = Clock::now() + 5s;
  while (control.running()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Whether another client holds the pointer: a grab of our own is refused.
bool PointerGrabbedElsewhere(Display* dpy) {
  const int r = XGrabPointer(dpy, DefaultRootWindow(dpy), False, 0, GrabModeAsync, GrabModeAsync, None, None,
                             CurrentTime);
  if (r == GrabSuccess) XUngrabPointer(dpy, CurrentTime);
  XSync(dpy, False);
  return r == AlreadyGrabbed;
}

Figures RunGromit(Desk& d, const Options& o) {
  Figures f;
  if (system("command -v gromit-mpx >/dev/null 2>&1") != 0) {
    f.note = "gromit-mpx is not installed";
    return f;
  }
  // Its own configuration directory: the system's pens (the default is a
  // red pen, 5 pixels wide, on the left button), and no introduction dialog.
  orvanta::testing::TempDir config;
  {
    std::ofstream ini(config / "gromit-mpx.ini");
    ini << "[General]\nShowIntroOnStartup=false\n";
  }
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  setenv("NO_AT_BRIDGE", "1", 1);
  setenv("GDK_BACKEND", "x11", 1);
  xtest_env::Child child;
  if (!child.start({"gromit-mpx"}, d.display_)) {
    f.note = "gromit-mpx did not start";
    return f;
  }
  d.user.moveTo(kTriggerX, kTriggerY);
  if (!d.wait([&] { return !child.running() || !xtest_env::WindowsNamed(d.user.dpy(), "gromit-mpx", false).empty(); }) ||
      !child.running()) {
    f.note = "gromit-mpx did not come up on this display";
    return f;
  }
  d.sleep(1500ms);  // start-up settles
  MeasureIdle(d, child.pid(), o.idleSeconds, f);

  // Painting on: a second invocation with --toggle; F9, its default
  // hotkey, if that did not take.
  if (!GromitControl(d.display_, "--toggle")) {
    f.note = "gromit-mpx --toggle did not end";
    return f;
  }
  if (!d.wait([&] { return PointerGrabbedElsewhere(d.user.dpy()); }, 3s)) {
    d.user.key(XK_F9, true);
    d.user.key(XK_F9, false);
    if (!d.wait([&] { return PointerGrabbedElsewhere(d.user.dpy()); }, 3s)) {
      f.note = "gromit-mpx did not take the pointer after --toggle or F9";
      return f;
    }
  }
  d.sleep(300ms);
  MeasureLatency(d, o.moves, f, nullptr);
  if (f.seen == 0) {
    f.note = "gromit-mpx drew nothing that the screen showed";
    return f;
  }
  MeasureDrawingCpu(d, child.pid(), o.drawSeconds, f, nullptr);
  f.measured = true;
  GromitControl(d.display_, "--quit");
  d.wait([&] { return !child.running(); }, 3s);
  child.stop();
  return f;
}

std::string Num(double v, const char* fmt = "%.3f") {
  if (std::isnan(v)) return "n/a";
  char buf[32];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}

std::string Ratio(double a, double b) {
  if (std::isnan(a) || std::isnan(b) || b <= 0) return "n/a";
  return Num(a / b, "%.2f");
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
#ifdef TOOLBOX_PROGRAM
  o.toolbox = TOOLBOX_PROGRAM;
#endif
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--toolbox") o.toolbox = v;
    else if (k == "--moves") o.moves = std::max(10, std::atoi(v.c_str()));
    else if (k == "--draw-seconds") o.drawSeconds = std::max(1, std::atoi(v.c_str()));
    else if (k == "--idle-seconds") o.idleSeconds = std::max(1, std::atoi(v.c_str()));
    else if (k == "--only") o.only = v;
    else if (k == "--presentation") o.presentation = v;
    else if (k == "--shapes") o.shapes = v != "0";
  }

  xtest_env::XServer server({}, kWidth, kHeight);
  if (!server.ok()) {
    std::printf("peer comparison: no private Xvfb could be started; nothing measured\n");
    return 0;
  }
  std::printf("peer comparison on Xvfb %s (%dx%dx24), %d moves for latency, %d s drawing at 125 moves/s, %d s idle\n",
              server.name().c_str(), kWidth, kHeight, o.moves, o.drawSeconds, o.idleSeconds);
  std::fflush(stdout);

  struct Row {
    std::string program, presentation;
    Figures f;
  };
  std::vector<Row> rows;
  for (const std::string presentation : {"plain", "xcompmgr", "picom"}) {
    if (!o.presentation.empty() && presentation != o.presentation) continue;
    const bool composited = presentation != "plain";
    Desk d(server.name(), composited ? presentation : std::string());
    if (!d.ok) {
      std::printf("[%s] the desktop could not be set up; skipped\n", presentation.c_str());
      continue;
    }
    if (composited) std::printf("[%s] %s\n", presentation.c_str(), d.checkCompositedRead().c_str());
    for (const std::string program : {"toolbox", "gromit-mpx"}) {
      if (!o.only.empty() && program.rfind(o.only, 0) != 0) continue;
      std::printf("[%s] measuring %s ...\n", presentation.c_str(), program.c_str());
      std::fflush(stdout);
      d.repaint();
      Figures f = program == "toolbox" ? RunToolbox(d, o) : RunGromit(d, o);
      if (!f.note.empty()) std::printf("[%s] %s: %s\n", presentation.c_str(), program.c_str(), f.note.c_str());
      if (f.seen) std::printf("[%s] %s: the stroke shows 0x%06lx\n", presentation.c_str(), program.c_str(), f.ink);
      if (f.missed) {
        std::printf("[%s] %s: %d of %d moves showed no change within 500 ms (move", presentation.c_str(),
                    program.c_str(), f.missed, f.missed + f.seen);
        for (int i : f.missedAt) std::printf(" %d", i);
        std::printf("%s)\n", f.missed > static_cast<int>(f.missedAt.size()) ? " ..." : "");
      }
      std::fflush(stdout);
      rows.push_back({program, presentation, f});
    }
    if (!o.shapes || (!o.only.empty() && std::string("toolbox").rfind(o.only, 0) != 0)) continue;
    for (const Shape& shape : kShapes) {
      std::printf("[%s] measuring toolbox %s ...\n", presentation.c_str(), shape.name);
      std::fflush(stdout);
      d.repaint();
      Figures f = RunToolbox(d, o, &shape);
      if (!f.note.empty()) std::printf("[%s] %s: %s\n", presentation.c_str(), shape.name, f.note.c_str());
      rows.push_back({std::string("toolbox ") + shape.name, presentation, f});
    }
  }

  std::printf("\n%-19s %-13s %11s %9s %7s %14s %11s %15s %17s %12s\n", "program", "presentation", "median ms",
              "p95 ms", "missed", "CPU drawing %", "CPU idle %", "X server draw %", "compositor draw %", "CPU drops %");
  for (const Row& r : rows)
    std::printf("%-19s %-13s %11s %9s %7d %14s %11s %15s %17s %12s\n", r.program.c_str(), r.presentation.c_str(),
                Num(r.f.median).c_str(), Num(r.f.p95).c_str(), r.f.missed, Num(r.f.cpuDrawing, "%.2f").c_str(),
                Num(r.f.cpuIdle, "%.2f").c_str(), Num(r.f.serverDrawing, "%.1f").c_str(),
                Num(r.f.compositorDrawing, "%.2f").c_str(), Num(r.f.cpuDrops, "%.2f").c_str());
  std::printf("(latency over the moves whose change showed; missed: no change within 500 ms)\n");

  std::printf("\nX traffic per move while drawing at 125 moves/s (RECORD)\n%-19s %-13s %14s %14s %18s\n", "program",
              "presentation", "requests", "screen reads", "compositor frames");
  for (const Row& r : rows)
    std::printf("%-19s %-13s %14s %14s %18s\n", r.program.c_str(), r.presentation.c_str(), Num(r.f.requests, "%.2f").c_str(),
                Num(r.f.reads, "%.2f").c_str(), Num(r.f.frames, "%.2f").c_str());

  std::printf("\nratios toolbox / gromit-mpx\n%-13s %9s %9s %14s %11s %16s\n", "presentation", "median", "p95",
              "CPU drawing", "CPU idle", "compositor draw");
  for (const std::string presentation : {"plain", "xcompmgr", "picom"}) {
    const Figures *t = nullptr, *g = nullptr;
    for (const Row& r : rows)
      if (r.presentation == presentation && r.program == "toolbox") t = &r.f;
      else if (r.presentation == presentation && r.program == "gromit-mpx") g = &r.f;
    if (!t || !g) continue;
    std::printf("%-13s %9s %9s %14s %11s %16s\n", presentation.c_str(), Ratio(t->median, g->median).c_str(),
                Ratio(t->p95, g->p95).c_str(), Ratio(t->cpuDrawing, g->cpuDrawing).c_str(),
                Ratio(t->cpuIdle, g->cpuIdle).c_str(), Ratio(t->compositorDrawing, g->compositorDrawing).c_str());
  }

  std::printf("\ngoals (reported, not enforced)\n");
  for (const Row& r : rows) {
    if (r.program.rfind("toolbox ", 0) != 0) continue;
    const Figures* pen = nullptr;
    for (const Row& p : rows)
      if (p.presentation == r.presentation && p.program == "toolbox") pen = &p.f;
    if (!pen) continue;
    const auto mark = [](bool known, bool met) { return !known ? "unknown" : met ? "met" : "NOT met"; };
    std::printf("[%s] %s: median %s x the pen's (<= 2: %s); CPU drawing %s x the pen's (<= 2: %s)", r.presentation.c_str(),
                r.program.c_str() + 8, Ratio(r.f.median, pen->median).c_str(),
                mark(!std::isnan(r.f.median) && !std::isnan(pen->median), r.f.median <= 2 * pen->median),
                Ratio(r.f.cpuDrawing, pen->cpuDrawing).c_str(),
                mark(!std::isnan(r.f.cpuDrawing) && !std::isnan(pen->cpuDrawing), r.f.cpuDrawing <= 2 * pen->cpuDrawing));
    if (!std::isnan(r.f.cpuDrops))
      std::printf("; a drop a second <= 1%% of a core: %s", mark(true, r.f.cpuDrops <= 1.0));
    std::printf("\n");
  }
  for (const Row& r : rows) {
    if (r.program != "toolbox") continue;
    const Figures* g = nullptr;
    for (const Row& p : rows)
      if (p.presentation == r.presentation && p.program == "gromit-mpx") g = &p.f;
    const auto mark = [](bool known, bool met) { return !known ? "unknown" : met ? "met" : "NOT met"; };
    const bool peerKnown = g && g->measured && !std::isnan(g->median);
    std::printf("[%s] median <= 1 ms: %s; below the peer's: %s; drawing <= 2%% of a core: %s; no CPU idle: %s\n",
                r.presentation.c_str(), mark(!std::isnan(r.f.median), r.f.median <= 1.0),
                peerKnown ? mark(!std::isnan(r.f.median), r.f.median < g->median) : "unknown (peer not measured)",
                mark(!std::isnan(r.f.cpuDrawing), r.f.cpuDrawing <= 2.0),
                mark(!std::isnan(r.f.cpuIdle), r.f.cpuIdle == 0.0));
    if (r.presentation == "picom")
      std::printf("[picom] median <= 0.5 ms: %s; p95 <= 1 ms: %s; picom's CPU while we draw no more than while the peer "
                  "draws: %s\n",
                  mark(!std::isnan(r.f.median), r.f.median <= 0.5), mark(!std::isnan(r.f.p95), r.f.p95 <= 1.0),
                  peerKnown ? mark(!std::isnan(r.f.compositorDrawing), r.f.compositorDrawing <= g->compositorDrawing)
                            : "unknown (peer not measured)");
  }
  return 0;
}
