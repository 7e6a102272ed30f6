// The main drawing steps of the tools, each on a 1920 x 1080 surface of the
// screen's kind: shared by the timing benchmarks (gdi_bench) and the
// instruction counts (instruction_steps), so that both measure the same work.
#pragma once

#include <functional>
#include <vector>

namespace orvanta_bench {

constexpr int kW = 1920, kH = 1080;

struct DrawingStep {
  const char* name;
  // Builds what the step draws on and returns the step; the step keeps its
  // surfaces alive, and each call draws once (a moving one moves on).
  std::function<void()> (*make)();
};

const std::vector<DrawingStep>& DrawingSteps();

}  // namespace orvanta_bench
