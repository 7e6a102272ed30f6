// The millisecond clock and the multimedia timers.
//
// Timer callbacks run on the back-end's timer thread (the real desktop) or at
// virtual times (the simulated desktop), never on the program's thread.
// Killing a timer never waits for a callback that is running: a callback
// that must not act after its timer was killed checks that under the lock.
#pragma once

#include <cstdint>
#include <vector>

namespace platform::mm {

std::uint32_t timeGetTime();

// Waits `ms` milliseconds, measured on that clock, without handling any
// message: the program's thread does nothing else meanwhile, while
// everything drawn so far shows and the multimedia timers keep running.
void WaitWithoutMessages(std::uint32_t ms);
// The local time of day: hour 0..23, minute, second.
struct LocalTime {
  int hour = 0, minute = 0, second = 0;
};
LocalTime GetLocalTime();

using TimerCallback = void (*)(unsigned id, unsigned msg, std::uintptr_t user, std::uintptr_t, std::uintptr_t);
// A callback that may run long (a receiver poll loop of up to a frame): on
// the real desktop it gets a timer thread of its own, so that it never
// delays the other timers' callbacks. The simulated desktop runs every
// timer at its virtual time all the same.
enum : unsigned { TIME_ONESHOT = 0, TIME_PERIODIC = 1, TIME_OWNTHREAD = 0x100 };
enum : unsigned { TIMERR_NOERROR = 0, TIMERR_NOCANDO = 97, MMSYSERR_INVALPARAM = 11 };

// 0 when the timer cannot be made (no callback, a delay of 0).
unsigned timeSetEvent(unsigned delay, unsigned resolution, TimerCallback callback, std::uintptr_t user,
                      unsigned flags);
// A periodic timer whose ticks wait for input on `descriptor`: on the real
// desktop a tick comes at its time when the descriptor has had something to
// read (or hung up) by then, else as soon as it has. A callback that would
// only find that nothing has arrived is so never woken. The descriptor stays
// the caller's and must stay open until the timer is killed. The simulated
// desktop runs every tick at its virtual time.
unsigned timeSetEventOnInput(unsigned delay, unsigned resolution, TimerCallback callback, std::uintptr_t user,
                             unsigned flags, int descriptor);
unsigned timeKillEvent(unsigned id);
unsigned timeBeginPeriod(unsigned period);
unsigned timeEndPeriod(unsigned period);
// The finest period asked for and not yet ended; 0 when none.
unsigned CurrentTimerPeriod();

// For the back-ends: the time of the next due timer, and running every
// callback due at `nowUs` (each periodic timer once, then re-armed), in
// microseconds of Backend::nowUs. A lane
// picks the timers made with TIME_OWNTHREAD (Lane::Own) or the others
// (Lane::Shared); Lane::Any takes both. A back-end that waits for input
// passes `inputs`: a timer on input that is due at `nowUs` then gives its
// descriptor instead of its time, and RunDueEvents with waitForInput runs it
// only once the descriptor has something to read. Without, timers on input
// run at their times as the others do.
enum class Lane { Any, Shared, Own };
bool NextEventDue(std::uint64_t& dueUs, Lane lane = Lane::Any);
bool NextEventDue(std::uint64_t& dueUs, Lane lane, std::uint64_t nowUs, std::vector<int>& inputs);
void RunDueEvents(std::uint64_t nowUs, Lane lane = Lane::Any, bool waitForInput = false);
// Forgets every timer and period (between tests).
void ResetTimers();

}  // namespace platform::mm
