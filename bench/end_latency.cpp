// How fast the toolbox program starts and ends on a private 1920 x 1080
// Xvfb: from the start to its icon with 3000 slides in its slide directory,
// and from an end signal (SIGTERM, as a logout sends it) to the process's
// end, once running and in the middle of that start-up. Goal, reported and
// never enforced: an end signal ends the program within 0.3 s.
//
//   end_latency [--toolbox PATH] [--runs N]
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program_args.h"
#include "support/temp_dir.h"
#include "xenv.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSlides = 3000;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Max(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

// A 24-bit BMP of 4 x 4 pixels: the slide directory's file, many times over.
std::string TinyBitmap() {
  std::string b = "BM";
  auto put = [&b](std::uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) b += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  const std::uint32_t image = 4 * 4 * 3;
  put(54 + image, 4), put(0, 4), put(54, 4);
  put(40, 4), put(4, 4), put(4, 4), put(1, 2), put(24, 2), put(0, 4), put(image, 4);
  put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  b.append(image, '\x7F');
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const ProgramArgs args = ReadProgramArgs(argc, argv, "--runs", 7, 1);
  const std::string& toolbox = args.toolbox;
  const int runs = args.count;
  xtest_env::XServer server({}, 1920, 1080);
  xtest_env::User user(server.name());
  if (!server.ok() || !user.dpy()) {
    std::printf("end latency: no private Xvfb could be started; nothing measured\n");
    return 0;
  }
  // A portable copy (its settings file beside it) with its slides.
  orvanta::testing::TempDir dir;
  fs::copy_file(toolbox, dir / "toolbox");
  std::ofstream(dir / "Orvantix.ini") << "[Orvantix]\n";
  fs::create_directories(dir / "runtime");
  fs::permissions(dir / "runtime", fs::perms::owner_all);
  fs::create_directories(dir / "Slides");
  const std::string bitmap = TinyBitmap();
  for (int i = 0; i < kSlides; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "s%04d.bmp", i);
    std::ofstream(fs::path(dir / "Slides") / name, std::ios::binary) << bitmap;
  }
  xtest_env::ChildOptions options;
  options.env = {{"XDG_RUNTIME_DIR", dir / "runtime"}};
  auto iconShown = [&] { return !xtest_env::WindowsNamed(user.dpy(), "Orvanta").empty(); };

  // The end signal comes a third and two thirds into the start-up.
  constexpr int kFractions = 2;
  std::vector<double> start, endRunning, endStarting[kFractions];
  for (int r = 0; r < runs; ++r) {
    // Start to icon, then the end of the running program.
    {
      xtest_env::Child program;
      const auto t0 = Clock::now();
      if (!program.start({dir / "toolbox"}, server.name(), options) || !xtest_env::WaitFor(iconShown, [] {}, 30s)) {
        std::printf("end latency: the program did not start; nothing measured\n");
        return 0;
      }
      start.push_back(Ms(Clock::now() - t0));
      std::this_thread::sleep_for(300ms);
      const auto t1 = Clock::now();
      program.signal(SIGTERM);
      if (const int status = program.wait(30s); status != 0)
        std::printf("end latency: a running program ended with status %d\n", status);
      endRunning.push_back(Ms(Clock::now() - t1));
    }
    xtest_env::WaitFor([&] { return !iconShown(); }, [] {}, 10s);
    // The end signal while start-up reads the slides.
    for (int f = 0; f < kFractions; ++f) {
      xtest_env::Child program;
      if (!program.start({dir / "toolbox"}, server.name(), options)) return 0;
      std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(Median(start) * (f + 1) / 3)));
      const auto t1 = Clock::now();
      program.signal(SIGTERM);
      // A signal that comes before the program's main (while the libraries
      // load) ends it the default way, with status 143: nothing was read yet.
      if (const int status = program.wait(30s); status != 0)
        std::printf("end latency: a starting program ended with status %d\n", status);
      endStarting[f].push_back(Ms(Clock::now() - t1));
      xtest_env::WaitFor([&] { return !iconShown(); }, [] {}, 10s);
    }
  }
  std::printf("start-up to the icon with %d slides (1920 x 1080): median %.1f ms, max %.1f ms over %d runs\n", kSlides,
              Median(start), Max(start), runs);
  std::printf("SIGTERM to the end, running: median %.1f ms, max %.1f ms (goal <= 300 ms)\n", Median(endRunning),
              Max(endRunning));
  for (int f = 0; f < kFractions; ++f)
    std::printf("SIGTERM to the end, %d/3 into start-up: median %.1f ms, max %.1f ms (goal <= 300 ms)\n", f + 1,
                Median(endStarting[f]), Max(endStarting[f]));
  return 0;
}
