// Window timers and multimedia timers on the virtual clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "recorder.h"

namespace platform {
namespace {

using namespace user;
using testing::Recorder;

// Checks window timers and multimedia timers against the desktop's virtual clock, which makes the
// expected times exact. A window timer becomes a queued WM_TIMER message that a Recorder handles,
// while a multimedia timer calls a plain function directly. That difference shows when timers are
// killed, and when the program waits without handling messages.
class Timers : public ::testing::Test {
 protected:
  // Picks out one timer's messages by the id in wParam, so several timers can share a window, and
  // gives their times relative to the start of the test.
  std::vector<std::uint32_t> timesOf(const Recorder& r, unsigned id) const {
    std::vector<std::uint32_t> t;
    for (const auto& m : r.got)
      if (m.message == WM_TIMER && m.wParam == id) t.push_back(m.time - start);
    return t;
  }
  sim::Desktop desk;
  // Declared after desk, so that the clock is read once the desktop exists.
  std::uint32_t start = mm::timeGetTime();
};

TEST_F(Timers, WindowTimerPostsAtItsVirtualTimes) {
  Recorder r;
  ASSERT_EQ(SetTimer(r.hwnd(), 1, 200), 1u);
  SetTimer(r.hwnd(), 2, 500);
  desk.advance(1100);
  // The next tick would be due at 1200, beyond the 1100 ms that pass.
  EXPECT_EQ(timesOf(r, 1), (std::vector<std::uint32_t>{200, 400, 600, 800, 1000}));
  EXPECT_EQ(timesOf(r, 2), (std::vector<std::uint32_t>{500, 1000}));
  EXPECT_EQ(mm::timeGetTime() - start, 1100u);
}

TEST_F(Timers, KilledFromItsOwnHandlerFiresOnce) {
  Recorder r;
  r.then = [&](const testing::Recorded& m) {
    // Killing the timer while its message is being handled must stop the tick due at 200.
    if (m.message == WM_TIMER) KillTimer(r.hwnd(), 1);
  };
  SetTimer(r.hwnd(), 1, 100);
  desk.advance(1000);
  EXPECT_EQ(timesOf(r, 1), (std::vector<std::uint32_t>{100}));
}

TEST_F(Timers, SettingAgainChangesThePeriod) {
  Recorder r;
  SetTimer(r.hwnd(), 1, 100);
  desk.advance(250);
  // Setting the same id again replaces the timer and counts from now: 250 + 1000 = 1250, then
  // 2250, which is exactly where the advance ends and still fires.
  SetTimer(r.hwnd(), 1, 1000);
  desk.advance(2000);
  EXPECT_EQ(timesOf(r, 1), (std::vector<std::uint32_t>{100, 200, 1250, 2250}));
}

TEST_F(Timers, AKilledTimersQueuedMessageIsDropped) {
  Recorder r;
  SetTimer(r.hwnd(), 1, 100);
  // Passing a time ahead of the clock queues the tick without moving the clock, so the kill below
  // finds a message already waiting.
  PostDueTimers(mm::timeGetTime() + 100);  // queued, not yet handled
  KillTimer(r.hwnd(), 1);
  desk.advance(500);
  EXPECT_TRUE(r.got.empty());
}

// Collects one multimedia timer's calls. Its address travels through the timer's user value, so it
// must outlive the calls.
struct Fired {
  std::vector<std::uint32_t> times;
  unsigned killOnCall = 0;  // kill the own timer at this call
  unsigned id = 0;
};

// Times are stored as absolute clock values, so the tests compare them with start plus an offset,
// unlike timesOf.
void Callback(unsigned id, unsigned, std::uintptr_t user, std::uintptr_t, std::uintptr_t) {
  auto* f = reinterpret_cast<Fired*>(user);
  f->times.push_back(mm::timeGetTime());
  // The current call has already been added, so killOnCall = 2 kills during the second call. Zero
  // never kills.
  if (f->killOnCall && f->times.size() == f->killOnCall) mm::timeKillEvent(id);
}

TEST_F(Timers, MultimediaOneShotAndPeriodic) {
  Fired once, every;
  ASSERT_NE(mm::timeSetEvent(54, 1, Callback, reinterpret_cast<std::uintptr_t>(&once), mm::TIME_ONESHOT), 0u);
  ASSERT_NE(mm::timeSetEvent(50, 1, Callback, reinterpret_cast<std::uintptr_t>(&every), mm::TIME_PERIODIC), 0u);
  // Long enough for five periods of 50 ms, and for a one-shot timer to show that it does not
  // repeat.
  desk.advance(260);
  EXPECT_EQ(once.times, (std::vector<std::uint32_t>{start + 54}));
  EXPECT_EQ(every.times, (std::vector<std::uint32_t>{start + 50, start + 100, start + 150, start + 200, start + 250}));
}

// The simulated desktop's lines have no descriptors: a timer on input runs
// at its virtual times whether or not anything arrived.
TEST_F(Timers, ATimerOnInputRunsAtItsVirtualTimes) {
  // A pipe gives a valid descriptor on which nothing ever arrives, so the calls can come from the
  // clock alone.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Fired every;
  ASSERT_NE(mm::timeSetEventOnInput(50, 1, Callback, reinterpret_cast<std::uintptr_t>(&every), mm::TIME_PERIODIC,
                                    fds[0]),
            0u);
  desk.advance(160);
  EXPECT_EQ(every.times, (std::vector<std::uint32_t>{start + 50, start + 100, start + 150}));
  close(fds[0]);
  close(fds[1]);
}

TEST_F(Timers, MultimediaTimerKilledFromItsCallbackOrBeforeItRuns) {
  Fired self;
  self.killOnCall = 2;
  mm::timeSetEvent(50, 1, Callback, reinterpret_cast<std::uintptr_t>(&self), mm::TIME_PERIODIC);
  desk.advance(500);
  // Calls at 50 and 100 ms; without the kill there would be ten.
  EXPECT_EQ(self.times.size(), 2u);

  Fired victim;
  const unsigned id = mm::timeSetEvent(100, 1, Callback, reinterpret_cast<std::uintptr_t>(&victim), mm::TIME_ONESHOT);
  EXPECT_EQ(mm::timeKillEvent(id), mm::TIMERR_NOERROR);
  EXPECT_EQ(mm::timeKillEvent(id), mm::MMSYSERR_INVALPARAM) << "killing twice";
  desk.advance(500);
  EXPECT_TRUE(victim.times.empty());
  // A zero delay and a null callback are both refused, with 0 in place of a timer id.
  EXPECT_EQ(mm::timeSetEvent(0, 1, Callback, 0, mm::TIME_ONESHOT), 0u);
  EXPECT_EQ(mm::timeSetEvent(10, 1, nullptr, 0, mm::TIME_ONESHOT), 0u);
}

// A callback that kills another timer due in the same round stops it from
// running: no report may follow the one that ended it.
Fired* gVictim = nullptr;
// Filled in after the victim's timer exists and read when Killer runs, which happens later, during
// the advance.
unsigned gVictimId = 0;
void Killer(unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) { mm::timeKillEvent(gVictimId); }

TEST_F(Timers, AKillInTheSameRoundStopsTheOtherCallback) {
  Fired victim;
  gVictim = &victim;
  // Set before the victim with the same deadline, so that it runs first in the round they share.
  mm::timeSetEvent(50, 1, Killer, 0, mm::TIME_ONESHOT);
  // Periodic, so a kill that skipped just this round would show up as a call at 100 ms.
  gVictimId = mm::timeSetEvent(50, 1, Callback, reinterpret_cast<std::uintptr_t>(&victim), mm::TIME_PERIODIC);
  desk.advance(200);
  EXPECT_TRUE(victim.times.empty());
}

TEST_F(Timers, PeriodsNestAndEndOnlyWhatWasBegun) {
  EXPECT_EQ(mm::CurrentTimerPeriod(), 0u);
  EXPECT_EQ(mm::timeBeginPeriod(50), mm::TIMERR_NOERROR);
  EXPECT_EQ(mm::timeBeginPeriod(10), mm::TIMERR_NOERROR);
  // The smallest period still open is in force: 10 while both are, and 50 again after 10 is ended.
  EXPECT_EQ(mm::CurrentTimerPeriod(), 10u);
  EXPECT_EQ(mm::timeEndPeriod(10), mm::TIMERR_NOERROR);
  EXPECT_EQ(mm::CurrentTimerPeriod(), 50u);
  // 20 was never begun, so there is nothing to end.
  EXPECT_EQ(mm::timeEndPeriod(20), mm::TIMERR_NOCANDO);
  EXPECT_EQ(mm::timeEndPeriod(50), mm::TIMERR_NOERROR);
  EXPECT_EQ(mm::timeBeginPeriod(0), mm::TIMERR_NOCANDO);
}

// Global because NoteMmTime ignores its user value; the test clears it before use.
std::vector<std::uint32_t> mmTimes;
void NoteMmTime(unsigned, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) { mmTimes.push_back(mm::timeGetTime()); }

TEST_F(Timers, AWaitWithoutMessagesRunsTheMultimediaTimersAndHandlesNothing) {
  Recorder r;
  mmTimes.clear();
  SetTimer(r.hwnd(), 1, 100);
  PostMessage(r.hwnd(), WM_USER + 1, 0, 0);
  ASSERT_NE(mm::timeSetEvent(60, 1, NoteMmTime, 0, mm::TIME_PERIODIC), 0u);
  // Runs the multimedia timer at 60, 120 and 180 ms, while messages for the window stay unhandled.
  mm::WaitWithoutMessages(200);
  EXPECT_EQ(mm::timeGetTime() - start, 200u) << "the clock moved by exactly the wait";
  EXPECT_EQ(mmTimes, (std::vector<std::uint32_t>{start + 60, start + 120, start + 180}));
  EXPECT_TRUE(r.got.empty()) << "neither the posted message nor the window timer was handled";
  ASSERT_EQ(desk.pauses().size(), 1u);
  EXPECT_EQ(desk.pauses()[0].start, start);
  EXPECT_EQ(desk.pauses()[0].ms, 200u);
  // Moves no time, but lets the program handle what is waiting.
  desk.advance(0);
  // The 100 ms window timer came due twice during the wait, yet a single WM_TIMER arrives, behind
  // the posted message.
  ASSERT_EQ(r.got.size(), 2u) << "both are handled once the program waits for messages again";
  EXPECT_EQ(r.got[0].message, WM_USER + 1);
  EXPECT_EQ(r.got[1].message, WM_TIMER);
}

}  // namespace
}  // namespace platform
