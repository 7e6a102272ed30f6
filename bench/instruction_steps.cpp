// Counts the instructions of the main drawing steps under callgrind, the
// figure that stays the same from run to run where times do not. Under
//   valgrind --tool=callgrind --collect-atstart=no --toggle-collect=RunStep
// `instruction_steps <step>` runs the step once outside the count (fonts,
// caches), then kRuns times inside RunStep, the one function callgrind
// counts. Without a step it lists the steps and how many runs each count
// covers.
#include <cstdio>
#include <cstring>
#include <functional>

#include "drawing_steps.h"

constexpr int kRuns = 10;

extern "C" __attribute__((noinline)) void RunStep(const std::function<void()>& step) {
  for (int i = 0; i < kRuns; ++i) step();
}

int main(int argc, char** argv) {
  const auto& steps = orvanta_bench::DrawingSteps();
  if (argc < 2) {
    std::printf("runs %d\n", kRuns);
    for (const auto& s : steps) std::printf("%s\n", s.name);
    return 0;
  }
  for (const auto& s : steps) {
    if (std::strcmp(s.name, argv[1]) != 0) continue;
    const std::function<void()> step = s.make();
    step();
    RunStep(step);
    return 0;
  }
  std::fprintf(stderr, "instruction_steps: no step %s\n", argv[1]);
  return 2;
}
