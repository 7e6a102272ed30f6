// Runs the fuzz target on pseudo-random inputs from a fixed seed, for the
// builds without libFuzzer; it aborts on the first input that breaks an
// invariant.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main() {
  std::mt19937 random(20261224);
  std::uniform_int_distribution<int> byte(0, 255), length(0, 400);
  std::vector<std::uint8_t> input;
  for (int i = 0; i < 20000; ++i) {
    input.resize(static_cast<std::size_t>(length(random)));
    for (auto& b : input) b = static_cast<std::uint8_t>(byte(random));
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  std::puts("20000 inputs");
  return 0;
}
