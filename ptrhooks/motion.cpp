/*
 * Turns direction keys and repeat requests into relative mouse motions. Calibration measures the
 * pointer and fills the ratios and offsets, and ComputeSpeeds derives the speeds from the screen
 * width and tracking level; both need the screen size in State() first. The actions then read
 * these values from one shared MotionState and queue input in the caller's Effects, while longer
 * moves leave their second half to a one-shot timer that injects it by itself.
 */
#include "ptrhooks/motion.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "ptrhooks/state.h"

namespace ptrhooks {

namespace user = platform::user;
namespace mm = platform::mm;

namespace {

// The ratios start at 0, which makes every accelerated or repeated move zero until they are set.
MotionState motion;

constexpr unsigned kTimerResolution = 4;

// The direction of a direction key (3 to 10): up, down, right, left, then
// up-right, down-right, down-left, up-left.
struct Direction {
  int x, y;
};
constexpr Direction kDirections[8] = {{0, -1}, {0, 1}, {1, 0}, {-1, 0}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};

Direction DirectionOf(std::uint8_t keyCode) {
  // Any other key code yields no direction, so the move comes out as zero.
  if (keyCode < 3 || keyCode > 10) return {0, 0};
  return kDirections[keyCode - 3];
}

std::int16_t Clamp16(long v) { return static_cast<std::int16_t>(std::clamp<long>(v, INT16_MIN, INT16_MAX)); }

// A second half travels in its timer's user value: x in the low 16 bits,
// y in the next 16.
std::uintptr_t PackHalf(int x, int y) {
  // Going through uint16_t keeps a negative x from spilling its sign bits into y: -3 travels as
  // 0xFFFD and the int16_t cast in SecondHalf makes it -3 again.
  return static_cast<std::uintptr_t>(static_cast<std::uint16_t>(x)) |
         static_cast<std::uintptr_t>(static_cast<std::uint16_t>(y)) << 16;
}

// Runs when the timer fires and works from its user value alone, so it needs neither the lock nor
// the shared motion state.
void SecondHalf(unsigned, unsigned, std::uintptr_t half, std::uintptr_t, std::uintptr_t) {
  const auto x = static_cast<std::int16_t>(half & 0xFFFF);
  const auto y = static_cast<std::int16_t>((half >> 16) & 0xFFFF);
  Effects now;
  now.mouse(user::MOUSEEVENTF_MOVE, x, y);
  now.send();
}

}  // namespace

MotionState& Motion() { return motion; }

void Effects::mouse(unsigned flags, int dx, int dy) {
  // The list holds four items; a further one is dropped silently.
  if (count_ == static_cast<int>(items_.size())) return;
  platform::InjectedInput& in = items_[static_cast<std::size_t>(count_++)];
  in.kind = platform::InjectedInput::Mouse;
  in.flags = flags;
  in.dx = dx;
  in.dy = dy;
}

void Effects::key(int vk, bool up) {
  if (count_ == static_cast<int>(items_.size())) return;
  platform::InjectedInput& in = items_[static_cast<std::size_t>(count_++)];
  in.kind = platform::InjectedInput::Key;
  in.vk = vk;
  in.keyUp = up;
}

// The list is not emptied, so a second call would inject the same input again.
void Effects::send() const {
  for (int i = 0; i < count_; ++i) user::InjectNow(items_[static_cast<std::size_t>(i)]);
}

int RoundHalfAway(double v) { return static_cast<int>(std::round(v)); }

void CalibratePointer() {
  const LibraryState& s = State();
  const platform::Point saved = user::GetCursorPos();
  int step = 10000;
  // Starting at the far corner makes the loop condition true for the first pass.
  platform::Point p{s.ScreenMaxX, s.ScreenMaxY};
  while ((p.x >= s.ScreenMaxX || p.y >= s.ScreenMaxY || p.x <= 0 || p.y <= 0) && step > 1) {
    step /= 10;
    user::SetCursorPos(0, 0);
    Effects move;
    move.mouse(user::MOUSEEVENTF_MOVE, step, step);
    move.send();
    p = user::GetCursorPos();
  }
  user::SetCursorPos(saved.x, saved.y);
  // The lock is taken only now, when the injecting and pointer reading are over and just the
  // results remain to be stored.
  user::InterruptGuard lock(user::InterruptLock());
  motion.RatioX = static_cast<std::int16_t>(p.x > 0 ? RoundHalfAway(static_cast<double>(p.x) / step) : 1);
  motion.RatioY = static_cast<std::int16_t>(p.y > 0 ? RoundHalfAway(static_cast<double>(p.y) / step) : 1);
  motion.JumpX = Clamp16(static_cast<long>(s.ScreenMaxX / 10) * motion.RatioX);
  motion.JumpY = Clamp16(static_cast<long>(s.ScreenMaxY / 10) * motion.RatioY);
  motion.CentreX = Clamp16(static_cast<long>(s.ScreenMaxX / 2) * motion.RatioX);
  motion.CentreY = Clamp16(static_cast<long>(s.ScreenMaxY / 2) * motion.RatioY);
}

void ComputeSpeeds() {
  const LibraryState& s = State();
  const int a = s.ScreenWidth / 8;
  const int b = s.ScreenWidth / 380;
  motion.StartSpeed = static_cast<std::int16_t>(b);
  // At width 1920, a is 240 and b is 5; tracking 5 gives 235 * 5 / 10 + 5 = 122, and the integer
  // division below makes the step 13.
  motion.MaxSpeed = static_cast<std::int16_t>(s.Tracking == 0 ? b : ((a - b) * s.Tracking) / 10 + b);
  motion.SpeedStep = motion.MaxSpeed / 10 + 1;
}

void SplitMove(int mx, int my, int sx, int sy, unsigned delay, Effects& now) {
  int firstX = mx, firstY = my, secondX = 0, secondY = 0;
  // One axis above 3 splits both, and the odd unit goes first: 7 becomes 4 now and 3 later.
  if (mx > 3 || my > 3) {
    firstX = mx / 2 + mx % 2;
    secondX = mx / 2;
    firstY = my / 2 + my % 2;
    secondY = my / 2;
  }
  const int halfX = secondX * sx, halfY = secondY * sy;
  if (halfX != 0 || halfY != 0) {
    motion.PendingMoveX = Clamp16(halfX);
    motion.PendingMoveY = Clamp16(halfY);
    const unsigned timer = mm::timeSetEvent(delay, kTimerResolution, SecondHalf,
                                            PackHalf(motion.PendingMoveX, motion.PendingMoveY), mm::TIME_ONESHOT);
    // Without a timer the second half joins the first, so the full distance is still covered.
    if (timer == 0) {
      firstX += secondX;
      firstY += secondY;
    }
  }
  // Only the part sent now is remembered, and RepeatLastMove builds on it.
  motion.LastMoveX = Clamp16(firstX * sx);
  motion.LastMoveY = Clamp16(firstY * sy);
  now.mouse(user::MOUSEEVENTF_MOVE, motion.LastMoveX, motion.LastMoveY);
}

void AcceleratedMove(std::uint8_t keyCode, std::int32_t frameCount, Effects& now) {
  // The first frame restarts the ramp; with the speeds 5, 122 and step 13, the frames run 5, 18,
  // 31 and so on up to 122.
  if (frameCount < 2) {
    motion.Speed = motion.StartSpeed;
  } else {
    motion.Speed += motion.SpeedStep;
    if (motion.Speed > motion.MaxSpeed) motion.Speed = motion.MaxSpeed;
  }
  const int n = RoundHalfAway(motion.Speed);
  const Direction d = DirectionOf(keyCode);
  // An axis the direction does not move (sign 0) gets nothing on either half.
  SplitMove(n * motion.RatioX, n * motion.RatioY, d.x, d.y, kMotionDelay, now);
}

void CentrePointer(Effects& now) {
  // The overshoot pins the pointer in the top-left corner, giving the relative move that follows a
  // known origin; the order matters.
  now.mouse(user::MOUSEEVENTF_MOVE, -10000, -10000);
  now.mouse(user::MOUSEEVENTF_MOVE, motion.CentreX, motion.CentreY);
}

void JumpToEdge(std::uint8_t keyCode, Effects& now) {
  const Direction d = DirectionOf(keyCode);
  now.mouse(user::MOUSEEVENTF_MOVE, d.x * 10000, d.y * 10000);
  // Steps back from the edge just hit; an axis with direction 0 stays where it was.
  now.mouse(user::MOUSEEVENTF_MOVE, -d.x * motion.JumpX, -d.y * motion.JumpY);
}

void RepeatLastMove(Effects& now) {
  const int vx = motion.LastMoveX * motion.RatioX;
  const int vy = motion.LastMoveY * motion.RatioY;
  // With a ratio of 2, a last move of 40 becomes 80, split into 40 and 40, so the remembered move
  // stays 40. A zero axis gets sign -1, harmless as its magnitude is 0.
  SplitMove(std::abs(vx), std::abs(vy), vx > 0 ? 1 : -1, vy > 0 ? 1 : -1, kRepeatMotionDelay, now);
}

}  // namespace ptrhooks
