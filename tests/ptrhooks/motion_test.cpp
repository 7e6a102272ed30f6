// Pointer calibration and the motions on the simulated desktop.
#include <gtest/gtest.h>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "ptrhooks/motion.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {
namespace {

namespace user = platform::user;
using platform::Point;

// One calibration case: scale is the pixels the simulated desktop moves per mickey, ratio the
// value expected on both axes.
struct CalibrationRow {
  const char* name;
  double scale;
  std::int16_t ratio;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the row's
// namespace; without it a failure would dump the struct's raw bytes.
void PrintTo(const CalibrationRow& r, std::ostream* os) { *os << r.name; }

class Calibration : public ::testing::TestWithParam<CalibrationRow> {};

// With one pixel a mickey, 1000 mickeys hit the corner and 100 land at
// (100, 100): ratio 1. Two pixels a mickey: ratio 2. At 0.3 the 1000 mickeys
// already land inside, and 0.3 rounds to 0.
TEST_P(Calibration, Ratios) {
  platform::sim::Desktop desk(640, 480);
  desk.setPixelsPerMickey(GetParam().scale);
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(0, 0);
  // An off-centre start that calibration would not reach by chance, so the last check proves the
  // position was restored.
  desk.setCursorPos({123, 45});
  CalibratePointer();
  EXPECT_EQ(Motion().RatioX, GetParam().ratio);
  EXPECT_EQ(Motion().RatioY, GetParam().ratio);
  // 63 and 47 are a tenth of 639 and 479 rounded down, 319 and 239 their halves. Ratio 2 expects
  // 126, 94, 638 and 478; ratio 0 expects four zeros.
  EXPECT_EQ(Motion().JumpX, 63 * GetParam().ratio);
  EXPECT_EQ(Motion().JumpY, 47 * GetParam().ratio);
  EXPECT_EQ(Motion().CentreX, 319 * GetParam().ratio);
  EXPECT_EQ(Motion().CentreY, 239 * GetParam().ratio);
  EXPECT_EQ(desk.pointer(), (Point{123, 45})) << "put back";
}

const CalibrationRow kScales[] = {{"OnePixelAMickey", 1, 1}, {"Two", 2, 2}, {"PointThree", 0.3, 0}};
INSTANTIATE_TEST_SUITE_P(Scales, Calibration, ::testing::ValuesIn(kScales),
                         [](const auto& info) { return std::string(info.param.name); });

// start, max and step are the expected results for one screen width and tracking value.
struct SpeedRow {
  const char* name;
  int width;
  std::int16_t tracking;
  std::int16_t start, max;
  double step;
};
void PrintTo(const SpeedRow& r, std::ostream* os) { *os << r.name; }

class Speeds : public ::testing::TestWithParam<SpeedRow> {};

TEST_P(Speeds, FromWidthAndTracking) {
  const SpeedRow& row = GetParam();
  platform::sim::Desktop desk(row.width, 480);
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(0, 0);
  UPDATESTATUS(kToolIdle, 0, nullptr, row.tracking);
  EXPECT_EQ(Motion().StartSpeed, row.start);
  EXPECT_EQ(Motion().MaxSpeed, row.max);
  EXPECT_DOUBLE_EQ(Motion().SpeedStep, row.step);
}

// Tracking 0 makes max equal to start, so there is no acceleration. Tracking is clamped to 0..10:
// 11 gives the row of 10, and -1 the row of 0.
const SpeedRow kSpeeds[] = {
    {"W640T0", 640, 0, 1, 1, 1},       {"W640T3", 640, 3, 1, 24, 3},      {"W640T10", 640, 10, 1, 80, 9},
    {"W1920T0", 1920, 0, 5, 5, 1},     {"W1920T3", 1920, 3, 5, 75, 8},    {"W1920T10", 1920, 10, 5, 240, 25},
    {"W640T11IsTen", 640, 11, 1, 80, 9}, {"W640TMinusOneIsZero", 640, -1, 1, 1, 1},
};
INSTANTIATE_TEST_SUITE_P(Table, Speeds, ::testing::ValuesIn(kSpeeds),
                         [](const auto& info) { return std::string(info.param.name); });

// desk is declared last but still exists before the constructor body runs, and it is destroyed
// only after the destructor body, so both resets happen while a desktop is present.
class Motions : public ::testing::Test {
 protected:
  Motions() {
    ResetLibraryState();
    SETWALKAROUNDWINDOWHANDLE(0, 0);
    UPDATESTATUS(kToolIdle, 0, nullptr, 3);
    CalibratePointer();
    // Placed after calibration, so every motion below starts from (320, 240).
    desk.setCursorPos({320, 240});
  }
  ~Motions() override { ResetLibraryState(); }
  // Runs the action under the interrupt lock and sends the collected effects only once the inner
  // block has released it. Effects therefore has to be declared outside that block.
  template <class F>
  void Do(F action) {
    Effects now;
    {
      user::InterruptGuard lock(user::InterruptLock());
      action(now);
    }
    now.send();
  }
  platform::sim::Desktop desk{640, 480};
};

// 7 splits into 4 and 3, 2 into 1 and 1. The second half is due at 54 ms: nothing has moved at 53.
TEST_F(Motions, ASplitSendsTheSecondHalfLater) {
  Do([](Effects& now) { SplitMove(7, 2, 1, 1, kMotionDelay, now); });
  EXPECT_EQ(desk.pointer(), (Point{324, 241}));
  // Only the half already sent is recorded, and this is what RepeatLastMove starts from.
  EXPECT_EQ(Motion().LastMoveX, 4);
  EXPECT_EQ(Motion().LastMoveY, 1);
  desk.advance(53);
  EXPECT_EQ(desk.pointer(), (Point{324, 241}));
  desk.advance(1);
  EXPECT_EQ(desk.pointer(), (Point{327, 242}));
}

// Both axes must be at most 3: in the test above, 7 on one axis split the 2 on the other as well.
TEST_F(Motions, ThreeOrLessIsNotSplit) {
  Do([](Effects& now) { SplitMove(3, 3, -1, 1, kMotionDelay, now); });
  EXPECT_EQ(desk.pointer(), (Point{317, 243}));
  desk.advance(100);
  EXPECT_EQ(desk.pointer(), (Point{317, 243}));
}

TEST_F(Motions, AFailedTimerSendsBothHalvesAtOnce) {
  desk.failTimerEvents(true);
  Do([](Effects& now) { SplitMove(7, 2, 1, -1, kMotionDelay, now); });
  EXPECT_EQ(desk.pointer(), (Point{327, 238}));
  // With no second half pending, the whole signed move is recorded.
  EXPECT_EQ(Motion().LastMoveX, 7);
  EXPECT_EQ(Motion().LastMoveY, -2);
}

// Two splits 20 ms apart: each second half is applied, once.
TEST_F(Motions, CloseSplitsBothApply) {
  Do([](Effects& now) { SplitMove(7, 0, 1, 0, kMotionDelay, now); });
  desk.advance(20);
  Do([](Effects& now) { SplitMove(0, 9, 0, 1, kMotionDelay, now); });
  // The first split's 3 pixels are still pending here; only 4 across and 5 down have been applied.
  EXPECT_EQ(desk.pointer(), (Point{324, 245}));
  desk.advance(100);
  EXPECT_EQ(desk.pointer(), (Point{327, 249}));
}

TEST_F(Motions, RepeatBeforeAnyMotionMovesNothing) {
  Do([](Effects& now) { RepeatLastMove(now); });
  desk.advance(50);
  EXPECT_EQ(desk.pointer(), (Point{320, 240}));
}

TEST_F(Motions, RepeatUsesTheShorterDelay) {
  Do([](Effects& now) { SplitMove(9, 0, -1, 0, kMotionDelay, now); });  // (-5, 0) now, (-4, 0) later
  // Lets the pending 4 pixels land, so the repeat starts from x = 311.
  desk.advance(100);
  Do([](Effects& now) { RepeatLastMove(now); });  // 5 again: (-3, 0) now, (-2, 0) 22 ms later
  EXPECT_EQ(desk.pointer(), (Point{308, 240}));
  desk.advance(22);
  EXPECT_EQ(desk.pointer(), (Point{306, 240}));
}

TEST_F(Motions, CentreFromAnywhere) {
  desk.setCursorPos({5, 470});
  Do([](Effects& now) { CentrePointer(now); });
  EXPECT_EQ(desk.pointer(), (Point{319, 239}));
}

struct JumpRow {
  const char* name;
  std::uint8_t key;
  Point at;
};
void PrintTo(const JumpRow& r, std::ostream* os) { *os << r.name; }

// Takes only the parameter interface, because Motions already derives from Test and TestWithParam
// would add a second Test base.
class Jumps : public Motions, public ::testing::WithParamInterface<JumpRow> {};

// A straight jump keeps the other coordinate: Up goes from (320, 240) to (320, 47).
TEST_P(Jumps, ToTheEdgeThenATenthBack) {
  Do([](Effects& now) { JumpToEdge(GetParam().key, now); });
  EXPECT_EQ(desk.pointer(), GetParam().at);
}

// 640 x 480: a tenth of the screen is 63 by 47.
const JumpRow kJumps[] = {
    {"Up", 3, {320, 47}},          {"Down", 4, {320, 479 - 47}},       {"Right", 5, {639 - 63, 240}},
    {"Left", 6, {63, 240}},        {"UpRight", 7, {639 - 63, 47}},     {"DownRight", 8, {639 - 63, 479 - 47}},
    {"DownLeft", 9, {63, 479 - 47}}, {"UpLeft", 10, {63, 47}},
};
INSTANTIATE_TEST_SUITE_P(Directions, Jumps, ::testing::ValuesIn(kJumps),
                         [](const auto& info) { return std::string(info.param.name); });

// 640 wide, tracking 0: the speed stays at the start speed however long the
// key is held.
TEST_F(Motions, TrackingZeroMovesAtAConstantSpeed) {
  // Replaces the fixture's tracking of 3. Start, max and step are now all 1, so six frames move
  // six pixels.
  UPDATESTATUS(kToolIdle, 0, nullptr, 0);
  for (int frame = 1; frame <= 6; ++frame)
    Do([frame](Effects& now) { AcceleratedMove(5, frame, now); });
  EXPECT_EQ(desk.pointer(), (Point{326, 240}));
}

}  // namespace
}  // namespace ptrhooks
