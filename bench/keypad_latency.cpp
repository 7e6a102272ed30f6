// The keypad's cost on a private Xvfb: from a left click on a keypad key of
// the toolbox program to the key's arrival at a test client, next to a bare
// XTest key sent to the same client, measured alternately in one run
// (median and 95th percentile). Goals, reported and never enforced: a
// median of at most 2 ms, and at most 10 times the bare key's median.
//
//   keypad_latency [--toolbox PATH] [--keys N]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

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

constexpr unsigned long kGreen = 0x00C000;
// The keypad without a caret lies at (269, 259); its "1" key at (8, 9).
constexpr int kKeyX = 269 + 8 + 12, kKeyY = 259 + 9 + 12;

}  // namespace

int main(int argc, char** argv) {
  const ProgramArgs args = ReadProgramArgs(argc, argv, "--keys", 300, 10);
  const std::string& toolbox = args.toolbox;
  const int keys = args.count;
  xtest_env::XServer server;
  if (!server.ok()) {
    std::printf("keypad latency: no private Xvfb could be started; nothing measured\n");
    return 0;
  }
  xtest_env::TestApp app(server.name(), 0, 0, 640, 480, kGreen);
  xtest_env::User user(server.name());
  auto pump = [&] { app.pump(); };
  if (!app.ok() || !user.dpy() || !xtest_env::WaitFor([&] { return app.exposed(); }, pump)) {
    std::printf("keypad latency: the test client could not be set up; nothing measured\n");
    return 0;
  }

  // The program with the keypad alone on its toolbar, from a directory of its own.
  orvanta::testing::TempDir dir;
  fs::copy_file(toolbox, dir / "toolbox");
  {
    std::ofstream ini(dir / "Orvantix.ini");
    ini << "[Orvantix]\n";
    for (int pos = 1; pos <= 72; ++pos) ini << "ToolBit [" << pos << "]=" << (pos == 50 || pos == 71) << "\n";
  }
  xtest_env::Child program;
  if (!program.start({dir / "toolbox"}, server.name()) ||
      !xtest_env::WaitFor([&] { return !xtest_env::WindowsNamed(user.dpy(), "Orvanta").empty(); }, pump, 20s)) {
    std::printf("keypad latency: the program did not start; nothing measured\n");
    return 0;
  }
  std::this_thread::sleep_for(500ms);
  user.moveTo(320, 200);
  user.button(3, true);
  std::this_thread::sleep_for(900ms);
  user.button(3, false);
  xtest_env::WaitFor([&] { return user.pixel(350, 200) != kGreen; }, pump, 10s);
  user.moveTo(320, 200);
  std::this_thread::sleep_for(100ms);
  user.click(1);
  if (!xtest_env::WaitFor([&] { return user.pixel(269, 259) == 0x000000; }, pump, 10s)) {
    std::printf("keypad latency: the keypad did not come up; nothing measured\n");
    return 0;
  }
  user.moveTo(kKeyX, kKeyY);
  std::this_thread::sleep_for(200ms);

  const KeyCode one = XKeysymToKeycode(user.dpy(), XK_1);
  auto arrived = [&](std::size_t presses) {
    return xtest_env::WaitFor([&] { return app.count(KeyRelease, XK_1) >= presses; }, pump, 5s);
  };
  std::vector<double> bare, keypad;
  std::size_t sent = 0;
  for (int i = 0; i < keys; ++i) {
    for (const bool viaKeypad : {false, true}) {
      const std::size_t before = app.count(KeyPress, XK_1);
      const auto t0 = Clock::now();
      if (viaKeypad) {
        XTestFakeButtonEvent(user.dpy(), 1, True, CurrentTime);
        XTestFakeButtonEvent(user.dpy(), 1, False, CurrentTime);
      } else {
        XTestFakeKeyEvent(user.dpy(), one, True, CurrentTime);
        XTestFakeKeyEvent(user.dpy(), one, False, CurrentTime);
      }
      XFlush(user.dpy());
      while (app.count(KeyPress, XK_1) == before) app.pump();
      const double us = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      (viaKeypad ? keypad : bare).push_back(us);
      if (!arrived(++sent)) {
        std::printf("keypad latency: a key's release never arrived; stopped after %zu keys\n", sent);
        i = keys;
        break;
      }
      std::this_thread::sleep_for(5ms);  // the keypad's release has shown the key up again
    }
  }
  program.stop();
  const double bareMedian = Percentile(bare, 0.5), keypadMedian = Percentile(keypad, 0.5);
  std::printf("keypad latency on Xvfb %s, %zu keys each way\n", server.name().c_str(), keypad.size());
  std::printf("%-28s %12s %12s\n", "", "median_us", "p95_us");
  std::printf("%-28s %12.1f %12.1f\n", "bare XTest key", bareMedian, Percentile(bare, 0.95));
  std::printf("%-28s %12.1f %12.1f\n", "click on a keypad key", keypadMedian, Percentile(keypad, 0.95));
  const double ratio = bareMedian > 0 ? keypadMedian / bareMedian : 0;
  std::printf("keypad / bare: %.2f (goal: at most 10); keypad median %.3f ms (goal: at most 2 ms): %s\n", ratio,
              keypadMedian / 1000, ratio <= 10 && keypadMedian <= 2000 ? "met" : "NOT met");
  return 0;
}
