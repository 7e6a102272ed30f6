// Fuzz target: random profiles and runs into the receiver decoder. The
// decoder must never read outside its widths, overflow, or poll without
// end, and what it accepts must fit in the profile's bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/ports/waveform.h"
#include "ptrhooks/decoder.h"

namespace {

using platform::ports::LevelRun;

// Reads the input a byte at a time; 0 once it is used up.
struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::uint8_t next() {
    if (size == 0) return 0;
    --size;
    return *data++;
  }
  std::int32_t limit() { return static_cast<std::int32_t>(next() | (next() & 0x0F) << 8); }  // 0 to 4095
  std::int16_t bound() { return static_cast<std::int16_t>(next() | next() << 8); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Bytes in{data, size};
  ptrhooks::ReceiverProfile p;
  p.StartMax = in.limit();
  p.SkipLeader = in.next() & 1;
  p.LeaderMax = in.limit();
  p.GapMax = in.limit();
  p.PulseMax = in.limit();
  p.RecordActive = in.next() & 1;
  p.BitCount = in.next();
  p.ThresholdMode = in.next() % 6;
  p.FixedThreshold = static_cast<std::int32_t>(in.next() | in.next() << 8 | in.next() << 16 | in.next() << 24);
  p.CheckBounds = in.next() & 1;
  p.LongMin = in.bound();
  p.LongMax = in.bound();
  p.ShortMin = in.bound();
  p.ShortMax = in.bound();
  p.LongIsOne = in.next() & 1;

  std::vector<LevelRun> runs;
  std::uint64_t total = 0;
  bool active = true;
  while (in.size > 0) {
    const std::uint64_t polls = 1 + in.next();
    runs.push_back({active ? platform::ports::Level::Active : platform::ports::Level::Idle, polls});
    total += polls;
    active = !active;
  }
  platform::ports::WaveformLine line(6, runs);
  ptrhooks::RunWidthArray widths{};
  std::int32_t value = 0;
  const ptrhooks::FrameResult r = ptrhooks::MeasureFrame(line, p, widths, value);
  // The first run, the leader, then at most 81 runs (40 widths and the runs
  // of the other kind between them), each ending at its limit.
  const std::uint64_t most = static_cast<std::uint64_t>(p.StartMax) + 2 + static_cast<std::uint64_t>(p.LeaderMax) + 1 +
                             81ull * (static_cast<std::uint64_t>(std::max(p.GapMax, p.PulseMax)) + 2);
  Check(line.pollCount() <= most);
  if (r == ptrhooks::FrameResult::Accepted && p.BitCount < 32)
    Check((static_cast<std::uint32_t>(value) >> p.BitCount) == 0);
  for (std::size_t i = 1; i < widths.size(); ++i) Check(widths[i] >= 0);
  (void)total;
  // The frame's value, whatever it is, names a key of the model or none.
  const std::uint8_t key = ptrhooks::KeyCodeOfFrame(value);
  Check(key == 0 || (key >= 1 && key <= 16) || (key >= 51 && key <= 63));
  return 0;
}
