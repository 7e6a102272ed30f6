#include "ptrhooks/decoder.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace ptrhooks {

using platform::ports::SignalLine;

namespace {

// ---- the receiver model ----

// Microseconds of the model, turned into polls at the measured rate and
// clamped to what the field holds.
template <class Field>
Field Polls(double us, double pollsPerMs) {
  const double polls = std::floor(us * pollsPerMs / 1000.0);
  const double top = static_cast<double>(std::numeric_limits<Field>::max());
  return static_cast<Field>(std::clamp(polls, 0.0, top));
}

// Key codes the model's remote sends, as the C byte of its frames.
bool IsKey(unsigned code) { return (code >= 1 && code <= 16) || (code >= 51 && code <= 63); }

}  // namespace

// ---- the decoder ------------------------------------------------------------------

std::int64_t PollRun(SignalLine& line, bool idle, std::int64_t from, std::int64_t limit) {
  const std::int64_t start = line.mark();
  std::int64_t length = from;
  while (length < limit && line.isIdle(line.poll()) == idle) length = from + (line.count() - start);
  return length;
}

FrameResult DecodeWidths(RunWidthArray& widths, int index, const ReceiverProfile& p, std::int32_t& frameValue) {
  // 6. The last recorded width is the one that ended the frame.
  const int bits = index - 2;
  if (bits < p.BitCount) return FrameResult::Rejected;
  // 7. The extremes of the widths that make the bits.
  std::int32_t max = 0, min = INT32_MAX;
  for (int i = bits - p.BitCount + 1; i <= bits; ++i) {
    max = std::max(max, widths[static_cast<std::size_t>(i)]);
    min = std::min(min, widths[static_cast<std::size_t>(i)]);
  }
  // 8. The threshold, in unsigned 32-bit arithmetic.
  std::uint32_t threshold = 0;
  const auto umax = static_cast<std::uint32_t>(max), umin = static_cast<std::uint32_t>(min);
  if (max >= 2) {
    switch (p.ThresholdMode) {
      case 1: threshold = (2u * umax) / 3u; break;
      case 2: threshold = umax / 2u; break;
      case 3:
        if (umax >= (1u << 30) || umin >= (1u << 30)) return FrameResult::Rejected;
        threshold = (umax + umin) / 2u;
        break;
      case 4: threshold = static_cast<std::uint32_t>(p.FixedThreshold); break;
      default: return FrameResult::Rejected;
    }
  }
  widths[0] = static_cast<std::int32_t>(threshold);
  // 9. The bits, the last width first.
  std::uint32_t value = 0, weight = 1;
  for (int i = bits; i > bits - p.BitCount; --i) {
    const std::int32_t w = widths[static_cast<std::size_t>(i)];
    const bool isLong = w > widths[0];
    if (p.CheckBounds && (isLong ? (w < p.LongMin || w > p.LongMax) : (w < p.ShortMin || w > p.ShortMax)))
      return FrameResult::Rejected;
    if (isLong == p.LongIsOne) value += weight;
    weight *= 2u;
  }
  frameValue = static_cast<std::int32_t>(value);
  return FrameResult::Accepted;
}

FrameResult MeasureFrame(SignalLine& line, const ReceiverProfile& p, RunWidthArray& widths, std::int32_t& frameValue) {
  // 2. The first active run; longer than StartMax, the line is stuck.
  if (PollRun(line, false, 0, std::int64_t{p.StartMax} + 1) > p.StartMax) return FrameResult::Stuck;
  // 3. The idle leader.
  if (p.SkipLeader) PollRun(line, true, 0, p.LeaderMax);
  // 4., 5. The run loop: a gap of GapMax idle polls or a pulse of PulseMax
  // active polls ends the frame, as does the 40th width. Runs of the kind
  // that is not recorded add no width: a line that changes at every poll
  // (noise) would keep the loop going for as long as it lasts, so the loop
  // also ends after kMaxRuns runs, as many as 40 widths take between runs of
  // the other kind.
  constexpr int kMaxRuns = 2 * 40 + 1;
  std::fill(widths.begin() + 1, widths.end(), 0);
  std::int64_t idle = 0, active = 0;
  int index = 1;
  for (int runs = 0; idle < p.GapMax && active < p.PulseMax && index <= 40 && runs < kMaxRuns; ++runs) {
    idle = 0;
    active = 0;
    // On a paced line a width may pass its limit by the polls of a hold-up.
    const auto width = [](std::int64_t w) { return static_cast<std::int32_t>(std::min<std::int64_t>(w, INT32_MAX)); };
    if (!line.isIdle(line.poll())) {
      active = PollRun(line, false, 0, p.PulseMax);
      if (p.RecordActive) widths[static_cast<std::size_t>(index++)] = width(active);
    } else {
      idle = PollRun(line, true, 0, p.GapMax);
      if (!p.RecordActive) widths[static_cast<std::size_t>(index++)] = width(idle);
    }
  }
  return DecodeWidths(widths, index, p, frameValue);
}

// ---- the receiver model ---------------------------------------------------------

ReceiverProfile ModelProfile(double r) {
  ReceiverProfile p;
  p.LeadWindow = 0;
  p.StartMax = Polls<std::int32_t>(12000, r);
  p.SkipLeader = true;
  p.LeaderMax = Polls<std::int32_t>(6000, r);
  p.GapMax = Polls<std::int32_t>(3000, r);
  p.PulseMax = Polls<std::int32_t>(2000, r);
  p.RecordActive = false;
  p.BitCount = 32;
  p.ThresholdMode = 4;
  p.FixedThreshold = Polls<std::int32_t>(1125, r);
  p.CheckBounds = true;
  p.ShortMin = Polls<std::int16_t>(280, r);
  p.ShortMax = Polls<std::int16_t>(840, r);
  p.LongMin = Polls<std::int16_t>(1270, r);
  p.LongMax = Polls<std::int16_t>(2530, r);
  p.LongIsOne = true;
  p.FirstRepeatWindow = Polls<std::int32_t>(80000, r);
  p.RepeatWindow = Polls<std::int32_t>(120000, r);
  p.MaxMisses = 0;
  return p;
}

std::uint8_t KeyCodeOfFrame(std::int32_t frameValue) {
  // The first width of the frame is bit 31 of the value; the bytes were sent
  // least significant bit first.
  const auto v = static_cast<std::uint32_t>(frameValue);
  std::uint8_t bytes[4] = {};
  for (int k = 0; k < 32; ++k)
    if (v >> (31 - k) & 1u) bytes[k / 8] = static_cast<std::uint8_t>(bytes[k / 8] | 1u << (k % 8));
  const bool ours = bytes[0] == 0 && bytes[1] == 0xFF && static_cast<std::uint8_t>(~bytes[2]) == bytes[3];
  return ours && IsKey(bytes[2]) ? bytes[2] : 0;
}

}  // namespace ptrhooks
