// Raster engine benchmarks. Each drawing step is reported beside a plain
// memory copy of the same bytes, measured in the same run, and as the ratio
// of the two, so the figures compare across machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "drawing_steps.h"

namespace {

using orvanta_bench::kH;
using orvanta_bench::kW;

// A plain copy of `bytes` bytes, the yardstick of every figure.
void Memcpy(benchmark::State& state) {
  const auto bytes = static_cast<std::size_t>(state.range(0));
  std::vector<unsigned char> a(bytes, 1), b(bytes, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}

void Step(benchmark::State& state, const orvanta_bench::DrawingStep* step) {
  const std::function<void()> draw = step->make();
  for (auto _ : state) {
    draw();
    benchmark::ClobberMemory();
  }
}

constexpr long long kFullBytes = 4LL * kW * kH;
constexpr long long kMaskBytes = 4LL * 300 * 300;
constexpr long long kSegmentBytes = 4LL * 26 * 18;  // the box the segment's pixels lie in
// A blind's strip of 10 rows; a window's old place, new place and their union
// after a move of 8 down (Blank [Square], [Hor] and [Circle] at 1920 x 1080).
constexpr long long kStripBytes = 4LL * kW * 10;
constexpr long long HoleBytes(long long w, long long h) { return 4 * (2 * w * h + w * (h + 8)); }
constexpr long long kSquareBytes = HoleBytes(480, 270), kHorBytes = HoleBytes(1920, 155),
                    kCircleBytes = HoleBytes(270, 270);
// The pixels two rubber-band outlines of 1200 x 675 change: both perimeters.
constexpr long long kOutlinesBytes = 4LL * 2 * 2 * (1200 + 675);

struct Figure {
  const char* step;
  const char* yardstick;
};
const Figure kFigures[] = {
    {"SrcCopyFull", "Memcpy/8294400"},
    {"PatCopyCheckerboardFull", "Memcpy/8294400"},
    {"StretchByTwoFull", "Memcpy/8294400"},
    {"MaskDSPDxax300", "Memcpy/360000"},
    {"MaskPenSegment20x6", "Memcpy/1872"},
    {"ZoomAt2x", "Memcpy/8294400"},
    {"ZoomAt3x", "Memcpy/8294400"},
    {"ZoomAt4x", "Memcpy/8294400"},
    {"BoundStretch601x338", "Memcpy/8294400"},
    {"FitSlide1024x768", "Memcpy/8294400"},
    {"RubberStep1200x675", "Memcpy/30000"},
    {"DrawClockCountdown", "Memcpy/8294400"},
    {"BlindMove10Blank", "Memcpy/76800"},
    {"BlindMove10Shade", "Memcpy/76800"},
    {"HoleMove8Square", "Memcpy/1570560"},
    {"HoleMove8Hor", "Memcpy/3632640"},
    {"HoleMove8Circle", "Memcpy/883440"},
};

// Prints what the console reporter prints, then the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    // One figure per step: the median of repetitions where there are some,
    // else the single run.
    for (const Run& r : runs) {
      if (r.run_type == Run::RT_Iteration && !medians_.count(r.run_name.str())) {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
      } else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
        times_[r.run_name.str()] = r.GetAdjustedRealTime();
        medians_.insert(r.run_name.str());
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-26s %14s %14s %8s\n", "step", "time (ns)", "memcpy (ns)", "ratio");
    for (const Figure& f : kFigures) {
      auto s = times_.find(f.step), y = times_.find(f.yardstick);
      if (s == times_.end() || y == times_.end()) continue;
      std::printf("%-26s %14.0f %14.0f %8.2f\n", f.step, s->second, y->second, s->second / y->second);
    }
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

BENCHMARK(Memcpy)->Arg(kFullBytes)->Arg(kMaskBytes)->Arg(kSegmentBytes)->Arg(kOutlinesBytes)->Arg(kStripBytes)->Arg(kSquareBytes)->Arg(kHorBytes)->Arg(kCircleBytes);

int main(int argc, char** argv) {
  for (const orvanta_bench::DrawingStep& step : orvanta_bench::DrawingSteps())
    benchmark::RegisterBenchmark(step.name, Step, &step);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
