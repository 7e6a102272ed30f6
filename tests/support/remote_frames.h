// The signal of the built-in remote control's model, written independently
// of the driver: a frame is 9000 us active, 4500 us idle, 32 bits of 560 us
// active and then 560 us (0) or 1690 us (1) idle, and a closing 560 us pulse;
// its bytes are the address, the address inverted, the key code and the key
// code inverted, each least significant bit first. A held key repeats a
// short code (9000 us active, 2250 idle, 560 active) every 108 ms from the
// start of the frame.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace remote {

struct Run {
  bool active;
  std::uint32_t us;
};

inline constexpr std::uint32_t kRepeatInterval = 108'000;

// Scales each run's length by the factor that `jitter` returns for it (1.0:
// exact).
using Jitter = std::function<double()>;

inline void Add(std::vector<Run>& runs, bool active, double us, const Jitter& jitter) {
  const double factor = jitter ? jitter() : 1.0;
  const auto len = static_cast<std::uint32_t>(us * factor + 0.5);
  if (!runs.empty() && runs.back().active == active)
    runs.back().us += len;
  else
    runs.push_back({active, len});
}

// The 32 bits of a frame in the order sent.
inline std::vector<bool> FrameBits(std::uint8_t address, std::uint8_t key, std::uint8_t notKey) {
  const std::uint8_t bytes[4] = {address, static_cast<std::uint8_t>(~address), key, notKey};
  std::vector<bool> bits;
  for (std::uint8_t b : bytes)
    for (int i = 0; i < 8; ++i) bits.push_back((b >> i) & 1);
  return bits;
}

// A whole frame; its length is returned in `length`.
inline std::vector<Run> Frame(std::uint8_t key, std::uint8_t address = 0, const Jitter& jitter = {},
                              int notKey = -1) {
  std::vector<Run> runs;
  Add(runs, true, 9000, jitter);
  Add(runs, false, 4500, jitter);
  for (bool bit : FrameBits(address, key, static_cast<std::uint8_t>(notKey < 0 ? ~key : notKey))) {
    Add(runs, true, 560, jitter);
    Add(runs, false, bit ? 1690 : 560, jitter);
  }
  Add(runs, true, 560, jitter);
  return runs;
}

inline std::vector<Run> RepeatCode(const Jitter& jitter = {}) {
  std::vector<Run> runs;
  Add(runs, true, 9000, jitter);
  Add(runs, false, 2250, jitter);
  Add(runs, true, 560, jitter);
  return runs;
}

inline std::uint32_t Length(const std::vector<Run>& runs) {
  std::uint32_t t = 0;
  for (const Run& r : runs) t += r.us;
  return t;
}

// A press held for `repeats` repeat codes: the frame, then each repeat code
// 108 ms after the start of the one before, then idle for `tail` us.
inline std::vector<Run> Press(std::uint8_t key, int repeats = 0, std::uint32_t tail = 300'000, const Jitter& jitter = {}) {
  std::vector<Run> runs = Frame(key, 0, jitter);
  std::uint32_t start = 0;
  for (int i = 0; i < repeats; ++i) {
    const std::uint32_t used = Length(runs) - start;
    runs.push_back({false, kRepeatInterval - used});
    start = Length(runs);
    for (const Run& r : RepeatCode(jitter)) runs.push_back(r);
  }
  runs.push_back({false, tail});
  return runs;
}

// Idle for `us`, then the runs.
inline std::vector<Run> After(std::uint32_t us, std::vector<Run> runs) {
  runs.insert(runs.begin(), Run{false, us});
  return runs;
}

inline std::vector<Run> Join(std::vector<Run> a, const std::vector<Run>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

}  // namespace remote
