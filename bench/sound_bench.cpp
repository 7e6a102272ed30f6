// Play Sound with the program's frame on a private Xvfb and SDL's audio:
// from the trigger's message to the return of its handling for a 10 MB
// wave, next to what that cannot do without in the same run (reading the
// file from the page cache and opening the sound device, the latter timed
// as the play of a wave of a few bytes); and the CPU the program uses once
// a sound has ended (the device is closed then).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/frame.h"
#include "platform/mm/sound.h"
#include "platform/user/window.h"
#include "platform/x11/application.h"
#include "platform/x11/desktop.h"
#include "ptrhooks/messages.h"
#include "xenv.h"
#include "timing.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kLongTrigger = ptrhooks::kTriggerShortClick;   // Play Sound 1: the 10 MB wave
constexpr int kShortTrigger = ptrhooks::kTriggerDoubleClick;  // Play Sound 2: a tenth of a second

// A 16-bit stereo wave at 44.1 kHz of about `bytes` bytes of samples.
std::string WaveFile(std::size_t bytes) {
  auto le = [](std::uint32_t v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  bytes -= bytes % 4;
  std::string samples(bytes, '\0');
  for (std::size_t i = 0; i < bytes; ++i) samples[i] = static_cast<char>((i * 7) & 0x7F);
  const auto size = static_cast<std::uint32_t>(bytes);
  return "RIFF" + le(36 + size, 4) + "WAVE" + "fmt " + le(16, 4) + le(1, 2) + le(2, 2) + le(44100, 4) +
         le(44100 * 4, 4) + le(4, 2) + le(16, 2) + "data" + le(size, 4) + samples;
}

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double ProcessCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The program's frame on its own X server, with settings that bind the two
// sounds to triggers.
struct World {
  World() : server() {
    if (!server.ok()) return;
    dir = fs::temp_directory_path() / ("orvanta-sound-bench-" + std::to_string(getpid()));
    fs::create_directories(dir);
    longWave = (dir / "long.wav").string();
    shortWave = (dir / "short.wav").string();
    tinyWave = (dir / "tiny.wav").string();
    std::ofstream(longWave, std::ios::binary) << WaveFile(10u << 20);
    std::ofstream(shortWave, std::ios::binary) << WaveFile(44100 * 4 / 10);
    std::ofstream(tinyWave, std::ios::binary) << WaveFile(4);
    std::ofstream(dir / "Orvantix.ini") << "[Orvantix]\nTrigger [" << kLongTrigger << "]=60\nTrigger [" << kShortTrigger
                                        << "]=61\nText    [60]=" << longWave << "\nText    [61]=" << shortWave << "\n";
    // SDL's disk driver unless another one is asked for; it writes what the
    // device plays into a file, at the pace of a real device.
    setenv("SDL_AUDIODRIVER", "disk", 0);
    setenv("SDL_DISKAUDIOFILE", (dir / "device.raw").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qt = std::make_unique<platform::x11::Application>(argc, argv);
    desk = std::make_unique<platform::x11::X11Desktop>(server.name());
    if (!desk->ok()) return;
    frame = std::make_unique<orvanta::app::Frame>(orvanta::app::HookLibrary{});
    ok = frame->Start(dir.string() + "/");
  }
  ~World() {
    if (frame) frame->Shutdown();
    frame.reset();
    desk.reset();
    qt.reset();
    std::error_code ec;
    if (!dir.empty()) fs::remove_all(dir, ec);
  }
  void trigger(int code) { platform::user::SendMessage(frame->MainWindow, ptrhooks::UM_HOOKEVENT, code, 0); }

  int argc = 1;
  char name[16] = "sound_bench";
  char* argv[2] = {name, nullptr};
  xtest_env::XServer server;
  fs::path dir;
  std::string longWave, shortWave, tinyWave;
  std::unique_ptr<platform::x11::Application> qt;
  std::unique_ptr<platform::x11::X11Desktop> desk;
  std::unique_ptr<orvanta::app::Frame> frame;
  bool ok = false;
};

World* gWorld = nullptr;

// The trigger for the 10 MB wave, handled to the end: the presenter's next
// click waits this long. Beside it, reading the file from the page cache and
// opening the device (a play of a few bytes, which also ends the sound
// before it, as every play does), each timed on its own in every round.
void TriggerToReturn(benchmark::State& state) {
  World& w = *gWorld;
  if (!w.ok) {
    state.SkipWithError("no program on a test display");
    return;
  }
  std::vector<char> buffer(11u << 20);
  auto readFile = [&] {
    const int fd = ::open(w.longWave.c_str(), O_RDONLY);
    std::size_t total = 0;
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer.data() + total, buffer.size() - total)) > 0;)
      total += static_cast<std::size_t>(n);
    if (fd >= 0) ::close(fd);
    benchmark::DoNotOptimize(total);
  };
  readFile();  // into the page cache
  std::vector<double> handled, read, opened;
  for (auto _ : state) {
    auto t0 = Clock::now();
    w.trigger(kLongTrigger);
    auto t1 = Clock::now();
    handled.push_back(Ms(t1 - t0));
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());

    t0 = Clock::now();
    readFile();
    t1 = Clock::now();
    read.push_back(Ms(t1 - t0));

    t0 = Clock::now();
    const bool played = platform::mm::sndPlaySound(w.tinyWave, platform::mm::SND_ASYNC);
    t1 = Clock::now();
    if (!played) {
      state.SkipWithError("the sound device cannot be opened");
      return;
    }
    opened.push_back(Ms(t1 - t0));
  }
  const double budget = 2 * (Median(read) + Median(opened));
  state.counters["handled_median_ms"] = Median(handled);
  state.counters["read_median_ms"] = Median(read);
  state.counters["open_device_median_ms"] = Median(opened);
  state.counters["budget_ms"] = budget;
  state.counters["ratio_to_budget"] = budget > 0 ? Median(handled) / budget : 0;
}
BENCHMARK(TriggerToReturn)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// A sound of a tenth of a second, then quiet: the CPU the whole program
// uses over two seconds after the sound has ended and its device was closed.
void CpuAfterTheSoundEnded(benchmark::State& state) {
  World& w = *gWorld;
  if (!w.ok) {
    state.SkipWithError("no program on a test display");
    return;
  }
  std::vector<double> percent;
  for (auto _ : state) {
    w.trigger(kShortTrigger);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the sound ends, the device closes
    const double cpu0 = ProcessCpuMs();
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double cpu = ProcessCpuMs() - cpu0;
    const double wall = Ms(Clock::now() - t0);
    percent.push_back(100.0 * cpu / wall);
    state.SetIterationTime(wall / 1e3);
  }
  state.counters["cpu_percent_after_end"] = Median(percent);
}
BENCHMARK(CpuAfterTheSoundEnded)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  {
    World world;
    gWorld = &world;
    benchmark::RunSpecifiedBenchmarks();
    gWorld = nullptr;
  }
  benchmark::Shutdown();
  return 0;
}
