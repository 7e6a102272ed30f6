// The receiver driver's exports, timer callback and action step.
//
// The driver reads the line through the platform's port services. What the
// original hardware needed around the polling has no Linux counterpart and
// is left out: the parallel ports' base addresses in the BIOS data area (the
// port code names the device: parportN-1, ttySN-1, input/js0), the port's
// interrupt-enable bit, the interrupt controllers' masks, the wait for the
// diskette motors and the check of the system's operating mode. The polls run
// without the interrupt lock: on Linux holding it adds nothing to the timing
// and would stall the hooks and the program's reports for a whole frame.
// Restarts of the timer, state changes and the actions take it, and the
// injections follow its release.
#include "ptrhooks/driver.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <thread>

#include "platform/mm/timers.h"
#include "platform/user/input.h"
#include "ptrhooks/motion.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {

namespace user = platform::user;
namespace mm = platform::mm;
using platform::ports::SignalLine;

namespace {

DriverState driver;

bool Idle(SignalLine& line) { return line.isIdle(line.poll()); }

// ---- the timer, with the lock held ----

void StopTimer() {
  if (driver.DriverTimer) mm::timeKillEvent(driver.DriverTimer);
  driver.DriverTimer = 0;
  driver.TimerOnInput = false;
}

// Listening on a line that last read idle and tells of its changes on a
// descriptor: until something arrives there, every tick would poll the line
// once, find it idle and end, so the ticks wait for input instead of waking
// the system every period for nothing.
int ListenDescriptor() {
  if (driver.DecoderState != kListen || !driver.Line || !driver.Line->isIdle(driver.Line->lastByte())) return -1;
  return driver.Line->changeDescriptor();
}

// Restart after the state the tick leads to is set.
void RestartTimer(unsigned period) {
  StopTimer();
  const int input = ListenDescriptor();
  constexpr unsigned flags = mm::TIME_PERIODIC | mm::TIME_OWNTHREAD;
  driver.DriverTimer =
      input >= 0 ? mm::timeSetEventOnInput(period, driver.Periods.TimerResolution, DriverTick, 0, flags, input)
                 : mm::timeSetEvent(period, driver.Periods.TimerResolution, DriverTick, 0, flags);
  driver.TimerOnInput = driver.DriverTimer != 0 && input >= 0;
}

// ---- the rate measurement ----

// The runs stop at this many rounds even if the clock has not moved a second,
// so that a clock that stands still cannot hang INSTALLDRIVER. A port's read
// costs a tenth of a microsecond or more, so a real line's run reaches a
// second first; only a line that reads nothing (no port) stops here.
constexpr std::uint64_t kMaxRounds = 10'000'000;

// Rounds a millisecond: n grows tenfold until one run of n rounds lasts a
// second or more; the rate is that run's.
template <class Run>
double MeasureRate(Run run) {
  std::uint64_t n = 100;
  std::uint32_t elapsed = 1;
  while (elapsed < 1000 && n < kMaxRounds) {
    n *= 10;
    const std::uint32_t t0 = mm::timeGetTime();
    run(n);
    elapsed = mm::timeGetTime() - t0;
  }
  return static_cast<double>(n) / std::max<std::uint32_t>(elapsed, 1);
}

void MeasureRates(SignalLine& line) {
  const double loops = MeasureRate([](std::uint64_t n) { platform::CurrentBackend().emptyLoop(n); });
  // The same shape as the decoder's loops, with a condition that always holds.
  const double polls = MeasureRate([&line](std::uint64_t n) {
    std::uint64_t count = 0;
    while (count < n - 1 && (Idle(line) || true)) ++count;
  });
  user::InterruptGuard lock(user::InterruptLock());
  driver.LoopsPerMs = loops;
  driver.PollsPerMs = polls;
}

// ---- the action step, with the lock held ----

bool Within1s() { return driver.LastFrameTime - driver.PrevFrameTime < 1000; }  // wrap-safe

void ReleaseHeld(Effects& now) {
  if (driver.LeftHeld) now.mouse(user::MOUSEEVENTF_LEFTUP);
  if (driver.RightHeld) now.mouse(user::MOUSEEVENTF_RIGHTUP);
  driver.LeftHeld = driver.RightHeld = false;
}

struct CodePair {
  unsigned wParam;
  long lParam;
};
// UM_RECEIVERCODE for the presses of keys 51 to 63.
constexpr CodePair kReceiverCodes[13] = {{1, 9}, {1, 8}, {1, 7}, {1, 6}, {1, 3},  {1, 4},  {1, 1},
                                         {1, 2}, {1, 5}, {2, 60}, {2, 70}, {2, 77}, {2, 76}};

void Act(Effects& now) {
  DriverState& d = driver;
  const int event = d.KeyEvent;
  const bool direction = d.KeyCode >= 3 && d.KeyCode <= 10;
  // 1. A held button: a press of any key but a direction key or 12 only releases it.
  if ((d.LeftHeld || d.RightHeld) && event >= 101 && event <= 199 && !direction && d.KeyCode != 12) {
    ReleaseHeld(now);
    return;
  }
  // 2. The action of the event.
  const bool within = Within1s();
  d.ReceiverAction = 2;
  if (event >= 151 && event <= 163) {
    const CodePair& pair = kReceiverCodes[event - 151];
    Post(UM_RECEIVERCODE, pair.wParam, pair.lParam);
    return;
  }
  if (event == 113 || event == 114) {
    Post(UM_HOOKEVENT, event == 113 ? kTrackingDown : kTrackingUp, 0);
    return;
  }
  const bool after12 = d.PrevKeyCode == 12 && within;
  const bool after15 = d.PrevKeyCode == 15 && within;
  if (event == 111) d.ReceiverAction = 11;
  if (event == 112 && after12) d.ReceiverAction = 12;
  if ((event >= 103 && event <= 110) || (event >= 203 && event <= 210)) d.ReceiverAction = after12 ? 13 : 1;
  if (event == 101) d.ReceiverAction = after15 ? 6 : 3;
  if (event == 301 && !after15) d.ReceiverAction = 4;
  if (event == 102) d.ReceiverAction = after15 ? 10 : 7;
  if (event == 302 && !after15) d.ReceiverAction = 8;
  if (event == 116) d.ReceiverAction = 14;
  // 3. Carry it out.
  switch (d.ReceiverAction) {
    case 1: AcceleratedMove(d.KeyCode, d.FrameCount, now); break;
    case 3:
      if (d.RightHeld) now.mouse(user::MOUSEEVENTF_RIGHTUP);
      d.RightHeld = false;
      if (!d.LeftHeld) now.mouse(user::MOUSEEVENTF_LEFTDOWN);
      d.LeftHeld = true;
      break;
    case 4:
      if (d.LeftHeld) now.mouse(user::MOUSEEVENTF_LEFTUP);
      d.LeftHeld = false;
      break;
    case 6:
      if (d.LeftHeld) {
        now.mouse(user::MOUSEEVENTF_LEFTUP);
        d.LeftHeld = false;
      } else {
        if (d.RightHeld) now.mouse(user::MOUSEEVENTF_RIGHTUP);
        d.RightHeld = false;
        now.mouse(user::MOUSEEVENTF_LEFTDOWN);
        d.LeftHeld = true;
      }
      break;
    case 7:
      if (d.LeftHeld) now.mouse(user::MOUSEEVENTF_LEFTUP);
      d.LeftHeld = false;
      if (!d.RightHeld) now.mouse(user::MOUSEEVENTF_RIGHTDOWN);
      d.RightHeld = true;
      break;
    case 8:
      if (d.RightHeld) now.mouse(user::MOUSEEVENTF_RIGHTUP);
      d.RightHeld = false;
      break;
    case 10:
      if (d.RightHeld) {
        now.mouse(user::MOUSEEVENTF_RIGHTUP);
        d.RightHeld = false;
      } else {
        if (d.LeftHeld) now.mouse(user::MOUSEEVENTF_LEFTUP);
        d.LeftHeld = false;
        now.mouse(user::MOUSEEVENTF_RIGHTDOWN);
        d.RightHeld = true;
      }
      break;
    case 11:
      now.key(user::VK_ESCAPE, false);
      now.key(user::VK_ESCAPE, true);
      break;
    case 12:
      CentrePointer(now);
      d.KeyCode = 255;  // a third press of 12 starts a new pair
      break;
    case 13: JumpToEdge(d.KeyCode, now); break;
    case 14: RepeatLastMove(now); break;
    default: break;
  }
}

// After a repeat frame's first edge, the rest of it (the repeat code's
// leader, its gap and its pulse) passes before the next window opens: the
// window of the next tick would otherwise take the same frame for another
// repeat. False when the line stays active longer than a first run may:
// the line is stuck.
bool WaitOutFrame(SignalLine& line, const ReceiverProfile& p) {
  std::int64_t active = 0;
  for (;;) {
    if (PollRun(line, true, 0, p.GapMax) >= p.GapMax) return true;
    // The poll that ended the idle run read the line active.
    active = PollRun(line, false, active + 1, std::int64_t{p.StartMax} + 1);
    if (active > p.StartMax) return false;
  }
}

enum class Watch { Frame, Miss, Release, Stuck };

}  // namespace

DriverState& Driver() { return driver; }

void ResetDriverState() {
  user::InterruptGuard lock(user::InterruptLock());
  StopTimer();
  driver = DriverState{};
  Motion() = MotionState{};
}

// ---- the timer callback -------------------------------------------------------------

void DriverTick(unsigned id, unsigned, std::uintptr_t, std::uintptr_t, std::uintptr_t) {
  std::shared_ptr<SignalLine> line;
  ReceiverProfile profile;
  DriverPeriods periods;
  std::uint8_t state;
  std::uint64_t run;
  {
    user::InterruptGuard lock(user::InterruptLock());
    // A timer that REMOVEDRIVER or a restart has stopped does nothing more.
    if (!driver.Running || driver.DriverTimer != id || !driver.Line) return;
    line = driver.Line;
    profile = driver.Profile;
    periods = driver.Periods;
    state = driver.DecoderState;
    run = driver.Run;
  }
  // Every section after a poll loop first checks that the driver it polled
  // for still runs. The section that changes the state after the polls goes
  // on, under the same lock, into the action and the end of the tick.
  auto current = [&] { return driver.Running && driver.Run == run; };
  std::unique_lock<std::recursive_mutex> after(user::InterruptLock(), std::defer_lock);
  Effects now;
  bool act = false;

  if (state == kBackOff) {
    const bool idle = Idle(*line);
    after.lock();
    if (current() && idle) {
      driver.DecoderState = kListen;
      RestartTimer(periods.ListenPeriod);
    }
  } else if (state == kListen) {
    if (PollRun(*line, true, -1, profile.LeadWindow) < profile.LeadWindow) {
      {
        user::InterruptGuard lock(user::InterruptLock());
        if (!current()) return;
        if (periods.FramePeriod != 0) StopTimer();
      }
      RunWidthArray widths{};
      std::int32_t value = 0;
      const FrameResult result = MeasureFrame(*line, profile, widths, value);
      after.lock();
      if (!current()) return;
      driver.RunWidths = widths;
      if (result == FrameResult::Stuck) {
        driver.DecoderState = kBackOff;
        RestartTimer(periods.BackOffPeriod);
      } else if (result == FrameResult::Accepted) {
        driver.FrameValue = value;
        const std::uint8_t key = KeyCodeOfFrame(value);
        if (key != 0) {
          driver.FrameCount = 1;
          driver.PrevFrameTime = driver.LastFrameTime;
          driver.LastFrameTime = mm::timeGetTime();
          driver.PrevKeyCode = driver.KeyCode;
          driver.KeyCode = key;
          driver.KeyEvent = static_cast<std::int16_t>(key + 100);
          driver.DecoderState = kFirstRepeatWatch;
          if (periods.FramePeriod != 0 && driver.DriverTimer == 0) RestartTimer(periods.FramePeriod);
          driver.MissCount = 0;
          act = true;
        }
      }
    }
  } else {
    {
      user::InterruptGuard lock(user::InterruptLock());
      if (!current()) return;
      if (periods.RepeatPeriod != 0) StopTimer();
    }
    const std::int32_t window = state == kFirstRepeatWatch ? profile.FirstRepeatWindow : profile.RepeatWindow;
    Watch watch = Watch::Release;
    if (PollRun(*line, true, -1, window) < window)
      watch = WaitOutFrame(*line, profile) ? Watch::Frame : Watch::Stuck;
    after.lock();
    if (!current()) return;
    if (watch == Watch::Release && driver.MissCount < profile.MaxMisses) watch = Watch::Miss;
    const bool restart = periods.RepeatPeriod != 0 && driver.DriverTimer == 0;
    switch (watch) {
      case Watch::Frame:
      case Watch::Miss:
        if (driver.FrameCount != INT32_MAX) ++driver.FrameCount;
        driver.KeyEvent = static_cast<std::int16_t>(driver.KeyCode + 200);
        driver.DecoderState = kRepeatWatch;
        if (restart) RestartTimer(watch == Watch::Frame ? periods.RepeatPeriod : periods.ListenPeriod);
        driver.MissCount = watch == Watch::Frame ? 0 : static_cast<std::int16_t>(driver.MissCount + 1);
        break;
      case Watch::Release:
        driver.KeyEvent = static_cast<std::int16_t>(driver.KeyCode + 300);
        driver.DecoderState = kListen;
        if (restart) RestartTimer(periods.ListenPeriod);
        break;
      case Watch::Stuck:
        // The key ends as released; the line is watched once a second.
        driver.KeyEvent = static_cast<std::int16_t>(driver.KeyCode + 300);
        driver.DecoderState = kBackOff;
        RestartTimer(periods.BackOffPeriod);
        break;
    }
    act = true;
  }

  if (!after.owns_lock()) after.lock();
  if (!current()) return;
  if (act) Act(now);
  // Every tick ends with the timer running; a listening timer waits for
  // input exactly while the line last read idle (a frame may end with the
  // line active, with the timer of a zero FramePeriod still running).
  if (driver.DriverTimer == 0 || (driver.DecoderState == kListen && driver.TimerOnInput != (ListenDescriptor() >= 0)))
    RestartTimer(periods.ListenPeriod);
  after.unlock();
  now.send();
}

}  // namespace ptrhooks

using namespace ptrhooks;
namespace user = platform::user;
namespace mm = platform::mm;

extern "C" {

void INSTALLDRIVER(std::uint8_t portCode) {
  {
    user::InterruptGuard lock(user::InterruptLock());
    if (driver.Running || driver.Installing) return;
    driver.Installing = true;
  }
  // Pointer motion unaccelerated, and the double-click time the driver's
  // clicks are timed for; both are put back at REMOVEDRIVER.
  int saved[3] = {};
  user::SystemParametersInfo(user::SPI_GETMOUSE, 0, saved, 0);
  const unsigned savedDoubleClick = user::GetDoubleClickTime();
  int none[3] = {0, 0, 0};
  user::SystemParametersInfo(user::SPI_SETMOUSE, 0, none, 0);
  user::SetDoubleClickTime(500);

  int code;
  {
    user::InterruptGuard lock(user::InterruptLock());
    std::copy(saved, saved + 3, driver.SavedMouse);
    driver.SavedDoubleClickTime = savedDoubleClick;
    if (platform::ports::PortForCode(portCode)) driver.PortCode = portCode;  // any other code keeps the last
    code = driver.PortCode;
  }
  std::shared_ptr<SignalLine> line = platform::ports::OpenReceiverLine(code);
  MeasureRates(*line);
  // From here on a line read in real time counts its widths by the clock at
  // the measured rate (a poll after a preemption counts for the time lost).
  line->pace(driver.PollsPerMs);
  CalibratePointer();

  user::InterruptGuard lock(user::InterruptLock());
  driver.Profile = ModelProfile(driver.PollsPerMs);
  driver.Line = std::move(line);
  driver.Installing = false;
  driver.Running = true;
  ++driver.Run;
  mm::timeBeginPeriod(driver.Periods.TimerResolution);
  RestartTimer(driver.Periods.ListenPeriod);
}

void REMOVEDRIVER() {
  Effects release;
  std::shared_ptr<SignalLine> line;
  int saved[3];
  unsigned savedDoubleClick;
  {
    user::InterruptGuard lock(user::InterruptLock());
    if (!driver.Running) return;
    StopTimer();
    mm::timeEndPeriod(driver.Periods.TimerResolution);
    driver.Running = false;
    ++driver.Run;
    // A button left down would turn every move into a drag until the
    // process ends.
    ReleaseHeld(release);
    line = std::move(driver.Line);
    std::copy(driver.SavedMouse, driver.SavedMouse + 3, saved);
    savedDoubleClick = driver.SavedDoubleClickTime;
  }
  user::SystemParametersInfo(user::SPI_SETMOUSE, 0, saved, 0);
  user::SetDoubleClickTime(savedDoubleClick);
  release.send();
  // A tick still polling holds the line for up to a window; the device
  // closes (and a parallel port's exclusive claim is released) once it lets
  // go, so that the port is free again when REMOVEDRIVER returns.
  for (int i = 0; i < 200 && line.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  line.reset();
}

}  // extern "C"
