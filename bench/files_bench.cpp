// The program's files: loading and saving the settings file, and reloading
// a slide directory of 10,000 slides, each beside the plain file work of the
// same bytes, measured in the same run, with the ratio of the two:
//
//   settings load + save  /  plain read + write of the file's bytes   (goal: at most 5)
//   settings load         /  plain read of the file's bytes
//   slide reload          /  bare listing of the slide directory      (goal: at most 3)
//
// A save writes through a temporary file that is flushed to the disk; the
// plain write is the same flushed write of the same bytes, so that the
// ratio shows what the settings code adds, not what the disk costs.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "model/settings.h"
#include "platform/files/atomic_write.h"
#include "slides/store.h"

namespace {

namespace model = orvanta::model;
namespace slides = orvanta::slides;

// A directory of the benchmark's own, removed at exit.
struct WorkDir {
  WorkDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvanta-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern + "/";
  }
  ~WorkDir() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  std::string path;
};

WorkDir& Work() {
  static WorkDir dir;
  return dir;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A program directory whose settings file holds the 584 keys of a default
// run; with padding, as many bytes again of other sections that the program
// keeps (a large hand-kept file).
struct SettingsSetup {
  explicit SettingsSetup(const std::string& name, std::size_t padding) {
    dir = Work().path + name + "/";
    std::filesystem::create_directories(dir);
    model::BuildPaths(settings, store, {}, dir);
    model::ResetSettings(settings, tables, {1920, 1080, false}, {});
    std::string other;
    for (std::size_t i = 0; other.size() < padding; ++i) {
      if (i % 50 == 0) other += "[Notes " + std::to_string(i / 50) + "]\n";
      other += "Entry" + std::to_string(i) + "=some text the presenter keeps\n";
    }
    std::ofstream(settings.SettingsFile, std::ios::binary) << other;
    model::SaveSettings(settings, tables, store);
    bytes = ReadAll(settings.SettingsFile);
  }
  std::string dir;
  model::Settings settings;
  model::ToolTables tables;
  slides::SlideStore store;
  std::string bytes;
};

SettingsSetup& Settings(int which) {
  static SettingsSetup plain("settings", 0);
  static SettingsSetup large("large", 1200 * 1024);
  return which == 0 ? plain : large;
}

void SettingsLoadSave(benchmark::State& state) {
  SettingsSetup& s = Settings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    model::LoadSettings(s.settings, s.tables, s.store);
    model::SaveSettings(s.settings, s.tables, s.store);
  }
  state.SetLabel(std::to_string(s.bytes.size()) + " bytes");
}

void SettingsLoad(benchmark::State& state) {
  SettingsSetup& s = Settings(static_cast<int>(state.range(0)));
  for (auto _ : state) model::LoadSettings(s.settings, s.tables, s.store);
}

void PlainRead(benchmark::State& state) {
  SettingsSetup& s = Settings(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ReadAll(s.settings.SettingsFile));
}

void PlainReadWrite(benchmark::State& state) {
  SettingsSetup& s = Settings(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::string bytes = ReadAll(s.settings.SettingsFile);
    platform::files::WriteFileAtomic(s.settings.SettingsFile, bytes);
  }
}

// 10,000 slide files, all in the slide list, as capture leaves them.
constexpr int kSlides = 10000;

slides::SlideStore& SlideSetup() {
  static slides::SlideStore store = [] {
    slides::SlideStore s;
    const std::string dir = Work().path + "slides/";
    std::filesystem::create_directories(dir);
    s.BuildSlidePaths(dir);
    s.CreateSlideDirectory();
    for (int i = 0; i < kSlides; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "s%05d", i);
      std::ofstream(s.SlidePrefix + name + ".bmp") << "BM";
    }
    s.ReloadSlides();
    s.ShowNames.clear();
    s.FillLists();
    s.ShowNames = s.CapturedNames;
    s.CapturedNames.clear();
    s.TakeOverLists();
    s.WriteSlideList();
    return s;
  }();
  return store;
}

void SlideReload(benchmark::State& state) {
  slides::SlideStore& s = SlideSetup();
  for (auto _ : state) s.ReloadSlides();
  state.SetLabel(std::to_string(s.Slides.size()) + " slides");
}

// Every name of the directory, and nothing else.
void BareListing(benchmark::State& state) {
  slides::SlideStore& s = SlideSetup();
  for (auto _ : state) {
    std::vector<std::string> names;
    DIR* d = ::opendir(s.SlideDir.c_str());
    while (const dirent* e = ::readdir(d)) names.emplace_back(e->d_name);
    ::closedir(d);
    benchmark::DoNotOptimize(names.data());
  }
}

struct Figure {
  const char* what;
  const char* step;
  const char* yardstick;
  double goal;  // 0: reported only
};
const Figure kFigures[] = {
    {"settings load+save, 584 keys", "SettingsLoadSave/0", "PlainReadWrite/0", 5},
    {"settings load, 584 keys", "SettingsLoad/0", "PlainRead/0", 0},
    {"settings load+save, 1.2 MB", "SettingsLoadSave/1", "PlainReadWrite/1", 5},
    {"settings load, 1.2 MB", "SettingsLoad/1", "PlainRead/1", 0},
    {"slide reload, 10000 slides", "SlideReload", "BareListing", 3},
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs)
      if (r.run_type == Run::RT_Iteration) times_[r.run_name.str()] = r.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-30s %14s %14s %8s %6s\n", "figure", "time (us)", "plain (us)", "ratio", "goal");
    for (const Figure& f : kFigures) {
      auto s = times_.find(f.step), y = times_.find(f.yardstick);
      if (s == times_.end() || y == times_.end()) continue;
      const double ratio = s->second / y->second;
      std::printf("%-30s %14.0f %14.0f %8.2f %6s%s\n", f.what, s->second, y->second, ratio,
                  f.goal > 0 ? std::to_string(static_cast<int>(f.goal)).c_str() : "-",
                  f.goal > 0 && ratio > f.goal ? "  over the goal" : "");
    }
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

BENCHMARK(SettingsLoadSave)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainReadWrite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SettingsLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(PlainRead)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(SlideReload)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareListing)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
