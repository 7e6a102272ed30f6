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
#include "ptrhooks/decoder.h"

namespace ptrhooks {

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

struct DriverState {
  unsigned DriverTimer = 0;
  bool TimerOnInput = false;  // DriverTimer waits for input on the line's descriptor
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

// The timer callback, for the tests that drive it on their own.
void DriverTick(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t, std::uintptr_t);

}  // namespace ptrhooks
