// The simulated desktop's receiver lines, its microsecond clock and the
// input injected at once.
#include <gtest/gtest.h>

#include "platform/mm/timers.h"
#include "platform/ports/waveform.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"

namespace platform::sim {
namespace {

using ports::Level;

// Tests the simulated desktop as a source of receiver signals, then its immediate mouse injection
// and stored mouse settings. A line test attaches a level pattern to a port code, opens a code and
// polls it. Polling moves the same virtual clock that timers and timeGetTime read, so patterns,
// costs and deadlines can be checked to the microsecond. An opened line stays tied to its port, so
// a pattern attached later is read through it.
constexpr int kSerial1 = 6, kGame1 = 4, kGame2 = 5;

// Returns true for an active level, the reverse of isIdle. Polling uses up time or levels, so a
// second call on the same line carries on where the first one stopped.
std::vector<bool> Levels(ports::SignalLine& line, int polls) {
  std::vector<bool> active;
  for (int i = 0; i < polls; ++i) active.push_back(!line.isIdle(line.poll()));
  return active;
}

TEST(SimLines, APollCostsVirtualTimeAndTimedRunsFollowTheClock) {
  Desktop desk;
  // Run lengths are in microseconds. At 1 us a poll the runs cover 2 + 3 + 1 + 1 = 7 polls, and
  // the line reads idle after they end.
  desk.attachTimedLine(kSerial1, {{Level::Idle, 2}, {Level::Active, 3}, {Level::Idle, 1}, {Level::Active, 1}});
  auto line = desk.openSignalLine(kSerial1);
  ASSERT_TRUE(line->isOpen());
  const std::uint64_t t0 = desk.nowUs();
  const std::uint32_t ms0 = mm::timeGetTime();
  EXPECT_EQ(Levels(*line, 9), (std::vector<bool>{false, false, true, true, true, false, true, false, false}));
  EXPECT_EQ(desk.nowUs() - t0, 9u);
  desk.setPollCost(250);
  Levels(*line, 4);
  // 9 polls at 1 us and 4 at 250 us make 1009 us, which shows as one whole millisecond.
  EXPECT_EQ(mm::timeGetTime() - ms0, 1u) << "milliseconds out of the microsecond clock";
}

TEST(SimLines, PolledLinesPlayTheirLevelsOnTheOpenedPort) {
  Desktop desk;
  // A waveform written for a parallel port plays on the serial port as levels.
  desk.attachLine(kSerial1, std::make_unique<ports::WaveformLine>(0, std::vector<ports::LevelRun>{
                                                                         ports::ActiveRun(2), ports::IdleRun(1)}));
  auto line = desk.openSignalLine(kSerial1);
  // This poll takes the first of the two active levels, so the three polls below find one active
  // level and then idle.
  const std::uint8_t active = line->poll();
  EXPECT_EQ(active & 0x20, 0x20) << "DSR asserted is the serial port's active level";
  EXPECT_EQ(Levels(*line, 3), (std::vector<bool>{true, false, false}));
  // One direct poll plus three in Levels.
  EXPECT_EQ(desk.linePolls(kSerial1), 4u);
}

TEST(SimLines, BothGameCodesReadOneDevice) {
  Desktop desk;
  // Attached under one game code and opened under the other.
  desk.attachTimedLine(kGame1, {{Level::Active, 1000}});
  auto line = desk.openSignalLine(kGame2);
  EXPECT_TRUE(line->isOpen());
  EXPECT_FALSE(line->isIdle(line->poll()));
}

TEST(SimLines, NothingAttachedReadsIdleAndSaysSo) {
  Desktop desk;
  auto line = desk.openSignalLine(kSerial1);
  // Opening an empty port still gives a line object that can be polled; isOpen and openError tell
  // the difference.
  EXPECT_FALSE(line->isOpen());
  EXPECT_EQ(line->openError(), "nothing is attached to /ttyS0");
  EXPECT_TRUE(line->isIdle(line->poll()));
  // Attached later, the line the driver holds reads it.
  desk.attachTimedLine(kSerial1, {{Level::Active, 10}});
  EXPECT_FALSE(line->isIdle(line->poll()));
  EXPECT_FALSE(desk.openSignalLine(10)->isOpen()) << "a code outside the table is no port";
}

TEST(SimLines, UnpluggedReadsIdleFromItsTime) {
  Desktop desk;
  desk.attachTimedLine(kSerial1, {{Level::Active, 1000}});
  // Polls at 0, 1 and 2 us still read the active run; from 3 us on the line is idle although the
  // run has not ended.
  desk.unplugLine(kSerial1, 3);
  auto line = desk.openSignalLine(kSerial1);
  EXPECT_EQ(Levels(*line, 5), (std::vector<bool>{true, true, true, false, false}));
}

TEST(SimLines, BitsOutsideTheMaskAreThere) {
  Desktop desk;
  // An empty pattern leaves the line idle, so just the other bits show.
  desk.attachTimedLine(kSerial1, {});
  desk.setLineOtherBits(kSerial1, 0xFF);
  auto line = desk.openSignalLine(kSerial1);
  const std::uint8_t b = line->poll();
  // The signal bit stays under the pattern's control: 0xFF without 0x20 is 0xDF.
  EXPECT_EQ(b, 0xDF) << "every other line high, DSR low: idle";
  EXPECT_TRUE(line->isIdle(b));
}

TEST(SimLines, OtherBitsToggle) {
  Desktop desk;
  desk.attachTimedLine(kSerial1, {});
  // With a second value, polls alternate between the two. Neither contains 0x20, the signal bit.
  desk.setLineOtherBits(kSerial1, 0xC0, 0x10);
  auto line = desk.openSignalLine(kSerial1);
  EXPECT_EQ(line->poll(), 0xC0);
  EXPECT_EQ(line->poll(), 0x10);
  EXPECT_EQ(line->poll(), 0xC0);
}

// A timer set in the middle of a millisecond (after polls) runs its whole
// delay: deadlines are kept in microseconds.
TEST(SimLines, TimersKeepMicrosecondDeadlines) {
  Desktop desk;
  desk.attachTimedLine(kSerial1, {});
  auto line = desk.openSignalLine(kSerial1);
  // Moves the clock by 600 us, so a deadline worked out in whole milliseconds would miss the exact
  // 2000 us expected below.
  for (int i = 0; i < 600; ++i) line->poll();
  // Static, because a lambda must capture nothing to convert to the plain function pointer the
  // timer takes.
  static std::uint64_t firedAt = 0;
  static Desktop* d = nullptr;
  d = &desk;
  const std::uint64_t setAt = desk.nowUs();
  mm::timeSetEvent(
      2, 1, [](unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) { firedAt = d->nowUs(); }, 0,
      mm::TIME_ONESHOT);
  desk.advance(5);
  EXPECT_EQ(firedAt - setAt, 2000u);
}

TEST(SimLines, TheEmptyLoopCostsVirtualTime) {
  Desktop desk;
  const std::uint64_t t0 = desk.nowUs();
  desk.emptyLoop(5000);
  EXPECT_EQ(desk.nowUs() - t0, 5000u);
}

// Builds a relative mouse move, in mouse steps that the desktop scales to pixels.
InjectedInput Move(int dx, int dy) {
  InjectedInput in;
  in.kind = InjectedInput::Mouse;
  in.flags = user::MOUSEEVENTF_MOVE;
  in.dx = dx;
  in.dy = dy;
  return in;
}

TEST(SimInjection, AtOnceAndScaled) {
  Desktop desk(640, 480);
  const user::Hwnd app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {}});
  desk.setCursorPos({10, 10});
  // No settle() is needed here, unlike with mouse_event: the pointer has moved and the application
  // has its message on return.
  user::InjectNow(Move(5, 7));
  EXPECT_EQ(user::GetCursorPos(), (Point{15, 17})) << "moved when the call returns";
  ASSERT_EQ(desk.received(app).size(), 1u);
  desk.setPixelsPerMickey(2);
  user::InjectNow(Move(5, -3));
  // At two pixels a step, 15 + 10 is 25 and 17 - 6 is 11.
  EXPECT_EQ(user::GetCursorPos(), (Point{25, 11}));
  user::InjectNow(Move(1000, 1000));
  EXPECT_EQ(user::GetCursorPos(), (Point{639, 479})) << "stops at the edges";
}

TEST(SimMouseSettings, KeptForTheirCallers) {
  Desktop desk;
  int v[3] = {};
  ASSERT_TRUE(user::SystemParametersInfo(user::SPI_GETMOUSE, 0, v, 0));
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{6, 10, 1}));
  int set[3] = {0, 0, 0};
  user::SystemParametersInfo(user::SPI_SETMOUSE, 0, set, 0);
  // The array still holds the starting values, so zeros prove that the new settings were read
  // back.
  user::SystemParametersInfo(user::SPI_GETMOUSE, 0, v, 0);
  EXPECT_EQ(std::vector<int>(v, v + 3), (std::vector<int>{0, 0, 0}));
  // An action it does not know is reported as a failure.
  EXPECT_FALSE(user::SystemParametersInfo(99, 0, v, 0));
  user::SetDoubleClickTime(250);
  EXPECT_EQ(user::GetDoubleClickTime(), 250u);
}

}  // namespace
}  // namespace platform::sim
