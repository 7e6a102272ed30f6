// The receiver decoder: the widths of a frame's runs measured in polls of a
// line, the frame value they make, and the built-in receiver model. It reads
// only the line it is given and its own arguments. Internal to the library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/ports/signal_line.h"

namespace ptrhooks {

// The decoder's limits and options, all counted in polls.
struct ReceiverProfile {
  std::int32_t LeadWindow = 0;
  std::int32_t StartMax = 0;
  bool SkipLeader = false;
  std::int32_t LeaderMax = 0;
  std::int32_t GapMax = 0;
  std::int32_t PulseMax = 0;
  bool RecordActive = false;
  std::uint8_t BitCount = 0;
  std::uint8_t ThresholdMode = 1;
  std::int32_t FixedThreshold = 0;
  bool CheckBounds = false;
  std::int16_t LongMin = 0, LongMax = 0;
  std::int16_t ShortMin = 0, ShortMax = 0;
  bool LongIsOne = false;
  std::int32_t FirstRepeatWindow = 0;
  std::int32_t RepeatWindow = 0;
  std::int16_t MaxMisses = 0;
};

using RunWidthArray = std::array<std::int32_t, 41>;  // element 0: the threshold

// ---- the decoder, on any line -------------------------------------------------

// One run of polls: polls while the line reads idle (or active, `idle`
// false) and the run is shorter than `limit`. The run starts at `from` and
// grows with the line's count, so by one a poll that reads the level on a
// line whose polls are its time, by the polls' time on a paced line. The
// poll that ends a run by reading the other level adds nothing. Returns the
// run's length.
std::int64_t PollRun(platform::ports::SignalLine& line, bool idle, std::int64_t from, std::int64_t limit);

enum class FrameResult { Accepted, Rejected, Stuck };

// Measures and decodes a frame on a line that was just seen active: the
// first active run, the idle leader, the run loop and the decoding of the
// widths, which it leaves in `widths` (element 0: the threshold).
FrameResult MeasureFrame(platform::ports::SignalLine& line, const ReceiverProfile& profile, RunWidthArray& widths,
                         std::int32_t& frameValue);
// The decoding alone: the widths of a run loop that ended with `index`.
FrameResult DecodeWidths(RunWidthArray& widths, int index, const ReceiverProfile& profile, std::int32_t& frameValue);

// ---- the receiver model ---------------------------------------------------------

// The built-in receiver's frame (9 ms active, 4.5 ms idle, 32 bits of 560 us
// active and 560 us (0) or 1690 us (1) idle, 560 us active; bytes A, not A,
// C, not C, least significant bit first) as a profile in polls.
ReceiverProfile ModelProfile(double pollsPerMs);
// The key code of a frame of the model: 0 when the frame is no key of ours
// (another remote, a failed complement, a code without a key).
std::uint8_t KeyCodeOfFrame(std::int32_t frameValue);

}  // namespace ptrhooks
