// What the full-screen clocks cost while they run, on a private 1920 x 1080
// Xvfb without a compositing manager, under xcompmgr and under picom: the
// toolbox program runs Time (a frame every 200 ms) or the Countdown (one a
// second) over a test application, called up by a short right click, and
// the processor time of the program, the X server and the compositing
// manager is read from /proc over a stretch while the clock shows, then
// again once a right press has ended it. Goals, reported and never
// enforced: while Time runs the program uses at most 2 % of a core, and
// after either clock has ended none (at most 0.2 %, the meter's grain).
//
//   clock_cpu [--toolbox PATH] [--seconds N]
#include <X11/Xlib.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "cpu_meter.h"
#include "program_args.h"
#include "support/temp_dir.h"
#include "xenv.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kW = 1920, kH = 1080;
constexpr unsigned long kGreen = 0x00C000, kBlue = 0x0000FF;  // the application; the clocks' colour

struct Figures {
  double running[3] = {NAN, NAN, NAN};  // program, X server, compositing manager: % of a core
  double ended[3] = {NAN, NAN, NAN};
  std::string trouble;
};

// Holds a button for `ms` of wall-clock time.
void Hold(xtest_env::User& user, unsigned button, std::chrono::milliseconds ms) {
  user.button(button, true);
  std::this_thread::sleep_for(ms);
  user.button(button, false);
}

// One clock (8 Time, 42 Countdown) in one presentation (0 none, 1 xcompmgr, 2 picom).
Figures Measure(const std::string& toolbox, int presentation, int tool, std::chrono::seconds stretch) {
  Figures f;
  auto fail = [&f](const char* why) {
    f.trouble = why;
    return f;
  };
  xtest_env::XServer server({}, kW, kH);
  if (!server.ok()) return fail("no private Xvfb");
  std::unique_ptr<xtest_env::Compositor> comp;
  if (presentation != 0) {
    comp = std::make_unique<xtest_env::Compositor>(
        server.name(), presentation == 2 ? xtest_env::CompositorKind::Picom : xtest_env::CompositorKind::Xcompmgr);
    if (!comp->ok()) return fail("no compositing manager");
  }
  xtest_env::TestApp app(server.name(), 200, 150, 1200, 700, kGreen);
  xtest_env::User user(server.name());
  auto pump = [&] { app.pump(); };
  if (!app.ok() || !user.dpy() || !xtest_env::WaitFor([&] { return app.exposed(); }, pump))
    return fail("no test application");

  // A portable copy whose short right click starts the clock.
  orvanta::testing::TempDir dir;
  fs::copy_file(toolbox, dir / "toolbox");
  std::ofstream(dir / "Orvantix.ini") << "[Orvantix]\nTrigger [151]=" << tool << "\n";
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  xtest_env::ChildOptions options;
  options.env = {{"XDG_RUNTIME_DIR", dir / "runtime"}};
  xtest_env::Child program;
  if (!program.start({dir / "toolbox"}, server.name(), options) ||
      !xtest_env::WaitFor([&] { return !xtest_env::WindowsNamed(user.dpy(), "Orvanta").empty(); }, pump, 30s))
    return fail("the program did not start");
  std::this_thread::sleep_for(500ms);  // the grab is armed at start-up

  user.moveTo(kW / 2, kH / 2);
  Hold(user, 3, 80ms);
  if (!xtest_env::WaitFor([&] { return user.pixel(kW / 2, 20) == kBlue && user.pixel(300, 200) == kBlue; }, pump,
                          10s))
    return fail("the clock did not come up");
  std::this_thread::sleep_for(1s);  // past the first frames and the start's own work
  const std::vector<pid_t> pids{program.pid(), server.pid(), comp ? comp->pid() : 0};
  auto over = [&](double* out) {
    CpuMeter meter(pids);
    const auto until = Clock::now() + stretch;
    xtest_env::WaitFor([&] { return Clock::now() >= until; }, pump, stretch + 5s);
    const std::vector<double> p = meter.percent();
    for (int i = 0; i < 3; ++i) out[i] = p[static_cast<std::size_t>(i)];
  };
  over(f.running);

  Hold(user, 3, 80ms);  // a right press ends the clock
  if (!xtest_env::WaitFor([&] { return user.pixel(300, 200) == kGreen; }, pump, 10s))
    return fail("the clock did not end");
  std::this_thread::sleep_for(1s);
  over(f.ended);
  program.stop();
  return f;
}

std::string Num(double v) {
  if (std::isnan(v)) return "-";
  char b[32];
  std::snprintf(b, sizeof b, "%.2f", v);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramArgs args = ReadProgramArgs(argc, argv, "--seconds", 10, 2);
  const auto stretch = std::chrono::seconds(args.count);
  const char* presentations[] = {"none", "xcompmgr", "picom"};
  struct Row {
    int presentation;
    int tool;
    Figures f;
  };
  std::vector<Row> rows;
  for (int p = 0; p < 3; ++p)
    for (int tool : {8, 42}) rows.push_back({p, tool, Measure(args.toolbox, p, tool, stretch)});

  std::printf("clocks on Xvfb %d x %d, %lld s each: %% of one core while the clock runs | after it ended\n", kW, kH,
              static_cast<long long>(stretch.count()));
  std::printf("%-10s %-10s %9s %9s %9s | %9s %9s %9s\n", "compositor", "clock", "program", "X server", "manager",
              "program", "X server", "manager");
  bool met = true;
  for (const Row& r : rows) {
    const char* name = r.tool == 8 ? "Time" : "Countdown";
    if (!r.f.trouble.empty()) {
      std::printf("%-10s %-10s not measured: %s\n", presentations[r.presentation], name, r.f.trouble.c_str());
      met = false;
      continue;
    }
    std::printf("%-10s %-10s %9s %9s %9s | %9s %9s %9s\n", presentations[r.presentation], name,
                Num(r.f.running[0]).c_str(), Num(r.f.running[1]).c_str(), Num(r.f.running[2]).c_str(),
                Num(r.f.ended[0]).c_str(), Num(r.f.ended[1]).c_str(), Num(r.f.ended[2]).c_str());
    if (r.tool == 8 && !(r.f.running[0] <= 2.0)) met = false;
    if (!(r.f.ended[0] <= 0.2)) met = false;
  }
  std::printf("goals: Time's program at most 2 %% of a core while it runs, none (<= 0.2 %%) after either clock: %s\n",
              met ? "met" : "NOT met");
  return 0;
}
