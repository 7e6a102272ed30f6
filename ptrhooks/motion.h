// Pointer calibration and the receiver driver's motions: how many pixels a
// mickey moves, the speeds that follow the tracking level, the accelerated
// motion in eight directions, the jumps to the centre, an edge or a corner,
// and the repetition of the last motion. Internal to the library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"

namespace ptrhooks {

// Input that an action sends once the interrupt lock is released: the
// injections reach the desktop (an X request on the real one), which nothing
// under the lock may wait for.
class Effects {
 public:
  void mouse(unsigned flags, int dx = 0, int dy = 0);
  void key(int vk, bool up);
  // Sends everything, in order, at once (user::InjectNow).
  void send() const;
  int count() const { return count_; }

 private:
  std::array<platform::InjectedInput, 4> items_{};
  int count_ = 0;
};

struct MotionState {
  std::int16_t RatioX = 0, RatioY = 0;  // pixels per mickey, whole numbers
  std::int16_t JumpX = 0, JumpY = 0;    // a tenth of the screen, in mickeys
  std::int16_t CentreX = 0, CentreY = 0;
  std::int16_t StartSpeed = 0, MaxSpeed = 0;
  double SpeedStep = 0;
  double Speed = 0;
  std::int16_t LastMoveX = 0, LastMoveY = 0;
  std::int16_t PendingMoveX = 0, PendingMoveY = 0;  // the last half handed to a motion timer
};

MotionState& Motion();

// The delays of a split motion's second half, in ms.
inline constexpr unsigned kMotionDelay = 54;
inline constexpr unsigned kRepeatMotionDelay = 22;

// Moves the pointer from the top-left corner by 1000, 100, 10 and 1 mickeys
// until it stops strictly inside the screen, derives the ratios, the jump
// and the centre offsets, and puts the pointer back. Takes no lock: it
// injects and reads the pointer, which may wait for the desktop.
void CalibratePointer();

// The speeds from the screen width and the tracking level; the caller holds
// the interrupt lock.
void ComputeSpeeds();

// The motion actions, with the lock held: they change the motion state and
// start the timers of second halves, and add the motion to send now to
// `now`. keyCode is a direction key, 3 to 10.
void AcceleratedMove(std::uint8_t keyCode, std::int32_t frameCount, Effects& now);  // action 1
void CentrePointer(Effects& now);                                                  // action 12
void JumpToEdge(std::uint8_t keyCode, Effects& now);                               // action 13
void RepeatLastMove(Effects& now);                                                 // action 14

// Splits a motion of magnitudes (mx, my) with signs (sx, sy): the second
// half follows `delay` ms later through a one-shot timer whose user value
// holds it, so that halves of motions close together never overwrite one
// another. Public for the tests.
void SplitMove(int mx, int my, int sx, int sy, unsigned delay, Effects& now);

// Rounds to the nearest integer, halves away from zero.
int RoundHalfAway(double v);

}  // namespace ptrhooks
