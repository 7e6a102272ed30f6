// Raster engine benchmarks. Each drawing step is reported beside a plain
// memory copy of the same bytes, measured in the same run, and as the ratio
// of the two, so the figures compare across machines.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/gdi/dc.h"

using namespace platform;
using namespace platform::gdi;

namespace {

constexpr int kW = 1920, kH = 1080;

struct Target {
  Target(int w, int h) : bitmap(CreateCompatibleBitmap(w, h)) { SelectObject(dc, bitmap); }
  Bitmap bitmap;
  Dc dc;
};

Bitmap Checkerboard() {
  const unsigned char bits[] = {0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0, 0x55, 0, 0xAA, 0};
  return CreateBitmap(8, 8, 1, 1, bits);
}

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

void SrcCopyFull(benchmark::State& state) {
  Target src(kW, kH), dst(kW, kH);
  for (auto _ : state) {
    BitBlt(dst.dc, 0, 0, kW, kH, &src.dc, 0, 0, SRCCOPY);
    benchmark::ClobberMemory();
  }
}

void PatCopyCheckerboardFull(benchmark::State& state) {
  Target dst(kW, kH);
  SelectObject(dst.dc, CreatePatternBrush(Checkerboard()));
  for (auto _ : state) {
    PatBlt(dst.dc, 0, 0, kW, kH, PATCOPY);
    benchmark::ClobberMemory();
  }
}

void StretchByTwoFull(benchmark::State& state) {
  Target src(kW / 2, kH / 2), dst(kW, kH);
  for (auto _ : state) {
    StretchBlt(dst.dc, 0, 0, kW, kH, &src.dc, 0, 0, kW / 2, kH / 2, SRCCOPY);
    benchmark::ClobberMemory();
  }
}

void MaskDSPDxax300(benchmark::State& state) {
  Target dst(kW, kH);
  Dc mask;
  const Bitmap m = CreateBitmap(300, 300, 1, 1);
  SelectObject(mask, m);
  SelectObject(mask, GetStockPen(WHITE_PEN));
  SelectObject(mask, GetStockBrush(WHITE_BRUSH));
  Ellipse(mask, 0, 0, 300, 300);
  SelectObject(dst.dc, CreateSolidBrush(0x0000FF));
  for (auto _ : state) {
    BitBlt(dst.dc, 400, 300, 300, 300, &mask, 0, 0, DSPDxax);
    benchmark::ClobberMemory();
  }
}

void MaskPenSegment20x6(benchmark::State& state) {
  Target dst(kW, kH);
  SelectObject(dst.dc, CreatePen(PS_SOLID, 6, 0x00FFFF));
  SetROP2(dst.dc, R2_MASKPEN);
  int i = 0;
  for (auto _ : state) {
    const int x = 100 + (i++ % 1000);
    MoveTo(dst.dc, x, 500);
    LineTo(dst.dc, x + 16, 512);  // a 20-pixel segment
    benchmark::ClobberMemory();
  }
}

constexpr long long kFullBytes = 4LL * kW * kH;
constexpr long long kMaskBytes = 4LL * 300 * 300;
constexpr long long kSegmentBytes = 4LL * 26 * 18;  // the box the segment's pixels lie in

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

BENCHMARK(Memcpy)->Arg(kFullBytes)->Arg(kMaskBytes)->Arg(kSegmentBytes);
BENCHMARK(SrcCopyFull);
BENCHMARK(PatCopyCheckerboardFull);
BENCHMARK(StretchByTwoFull);
BENCHMARK(MaskDSPDxax300);
BENCHMARK(MaskPenSegment20x6);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
