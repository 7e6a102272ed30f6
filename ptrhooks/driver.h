// The receiver driver: a remote control's receiver pulls one line of a
// port; the driver polls it from a periodic timer, measures the widths of
// each frame's runs in polls, decodes the frame into a key code and turns
// frames into press, repeat and release events whose actions press the
// buttons, move the pointer, type Escape or report to the program.
// Internal to the library.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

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

enum : std::uint8_t { kListen = 1, kFirstRepeatWatch = 2, kRepeatWatch = 3, kBackOff = 4 };

// The driver's timer periods in ms. FramePeriod and RepeatPeriod 0 mean that
// the running timer goes on through a frame or a repeat window instead of
// being stopped and restarted; the tests' build may change them.
struct DriverPeriods {
  unsigned ListenPeriod = 4;
  unsigned FramePeriod = 4;
  unsigned RepeatPeriod = 4;
  unsigned BackOffPeriod = 1000;
  unsigned TimerResolution = 4;
};

using RunWidthArray = std::array<std::int32_t, 41>;  // element 0: the threshold

struct DriverState {
  unsigned DriverTimer = 0;
  bool Running = false;     // from INSTALLDRIVER to REMOVEDRIVER
  bool Installing = false;  // INSTALLDRIVER is measuring and calibrating
  std::uint64_t Run = 0;    // counts installs and removals: a tick of an older run does nothing
  std::uint8_t DecoderState = kListen;
  RunWidthArray RunWidths{};
  std::int32_t FrameValue = 0;
  std::uint8_t KeyCode = 1;
  std::uint8_t PrevKeyCode = 1;
  std::int16_t KeyEvent = 1;
  std::int32_t FrameCount = 0;
  std::int16_t MissCount = 0;
  std::uint32_t LastFrameTime = 0, PrevFrameTime = 0;
  bool LeftHeld = false, RightHeld = false;
  std::uint8_t ReceiverAction = 0;
  double LoopsPerMs = 0, PollsPerMs = 0;
  int SavedMouse[3] = {};
  unsigned SavedDoubleClickTime = 0;
  int PortCode = -1;  // none until a code 0 to 9 is given
  ReceiverProfile Profile{};
  DriverPeriods Periods{};
  // The open line; a tick holds its own reference while it polls without
  // the lock, so REMOVEDRIVER never closes a device under a poll.
  std::shared_ptr<platform::ports::SignalLine> Line;
};

DriverState& Driver();
// Back to the values at load (for the tests of the static build).
void ResetDriverState();

// ---- the decoder, on any line -------------------------------------------------

enum class FrameResult { Accepted, Rejected, Stuck };

// Decode steps 2 to 9 on a line that was just seen active: the first active
// run, the leader, the run loop and the decoding of the widths.
FrameResult MeasureFrame(platform::ports::SignalLine& line, const ReceiverProfile& profile, RunWidthArray& widths,
                         std::int32_t& frameValue);
// Steps 6 to 9 alone: the widths of a run loop that ended with `index`.
FrameResult DecodeWidths(RunWidthArray& widths, int index, const ReceiverProfile& profile, std::int32_t& frameValue);

// ---- the receiver model ---------------------------------------------------------

// The built-in receiver's frame (9 ms active, 4.5 ms idle, 32 bits of 560 us
// active and 560 us (0) or 1690 us (1) idle, 560 us active; bytes A, not A,
// C, not C, least significant bit first) as a profile in polls.
ReceiverProfile ModelProfile(double pollsPerMs);
// The key code of a frame of the model: 0 when the frame is no key of ours
// (another remote, a failed complement, a code without a key).
std::uint8_t KeyCodeOfFrame(std::int32_t frameValue);

// The timer callback, for the tests that drive it on their own.
void DriverTick(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t, std::uintptr_t);

}  // namespace ptrhooks
