#include "platform/mm/timers.h"

#include <poll.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/backend.h"

namespace platform::mm {

namespace {

// Deadlines are kept in microseconds of the back-end's clock, so that a
// periodic timer keeps its period exactly and a timer set in the middle of
// a millisecond (after a poll loop on the simulated clock) runs its delay.
struct Event {
  unsigned id;
  std::uint64_t periodUs;  // 0 for a one-shot timer
  std::uint64_t due;
  TimerCallback callback;
  std::uintptr_t user;
  bool ownThread;
  int input = -1;  // a timer on input: its descriptor
};

bool InLane(const Event& e, Lane lane) {
  return lane == Lane::Any || (lane == Lane::Own) == e.ownThread;
}

struct State {
  std::mutex lock;  // never held while a callback runs
  std::vector<Event> events;
  unsigned nextId = 1;
  std::vector<unsigned> periods;
  std::vector<unsigned> taken;  // timers whose callbacks are about to run
};

State& S() {
  static State s;
  return s;
}

bool Due(std::uint64_t now, std::uint64_t due) { return now >= due; }

// Something to read, a hang-up, an error or a closed descriptor: anything
// that a tick should look at.
bool HasInput(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) != 0;
}

}  // namespace

std::uint32_t timeGetTime() { return CurrentBackend().now(); }

void WaitWithoutMessages(std::uint32_t ms) { CurrentBackend().pause(ms); }
LocalTime GetLocalTime() {
  const TimeOfDay t = CurrentBackend().timeOfDay();
  return {t.hour, t.minute, t.second};
}

unsigned timeSetEventOnInput(unsigned delay, unsigned, TimerCallback callback, std::uintptr_t user, unsigned flags,
                             int descriptor) {
  if (!callback || delay == 0 || !CurrentBackend().timerEventsAvailable()) return 0;
  State& s = S();
  unsigned id;
  {
    std::lock_guard g(s.lock);
    id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    const std::uint64_t us = std::uint64_t{delay} * 1000;
    s.events.push_back({id, (flags & TIME_PERIODIC) ? us : 0, CurrentBackend().nowUs() + us, callback, user,
                        (flags & TIME_OWNTHREAD) != 0, descriptor});
  }
  CurrentBackend().mmTimersChanged();
  return id;
}

unsigned timeSetEvent(unsigned delay, unsigned resolution, TimerCallback callback, std::uintptr_t user,
                      unsigned flags) {
  return timeSetEventOnInput(delay, resolution, callback, user, flags, -1);
}

unsigned timeKillEvent(unsigned id) {
  State& s = S();
  bool onInput = false;
  unsigned result;
  {
    std::lock_guard g(s.lock);
    const auto before = s.events.size() + s.taken.size();
    std::erase_if(s.events, [&](const Event& e) {
      if (e.id != id) return false;
      onInput = e.input >= 0;
      return true;
    });
    std::erase(s.taken, id);
    result = s.events.size() + s.taken.size() != before ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
  }
  // A back-end waiting on the timer's descriptor lets go of it.
  if (onInput) CurrentBackend().mmTimersChanged();
  return result;
}

unsigned timeBeginPeriod(unsigned period) {
  if (period == 0) return TIMERR_NOCANDO;
  State& s = S();
  std::lock_guard g(s.lock);
  s.periods.push_back(period);
  return TIMERR_NOERROR;
}

unsigned timeEndPeriod(unsigned period) {
  State& s = S();
  std::lock_guard g(s.lock);
  auto it = std::find(s.periods.begin(), s.periods.end(), period);
  if (it == s.periods.end()) return TIMERR_NOCANDO;
  s.periods.erase(it);
  return TIMERR_NOERROR;
}

unsigned CurrentTimerPeriod() {
  State& s = S();
  std::lock_guard g(s.lock);
  return s.periods.empty() ? 0 : *std::min_element(s.periods.begin(), s.periods.end());
}

namespace {

bool NextDue(std::uint64_t& dueUs, Lane lane, std::uint64_t now, std::vector<int>* inputs) {
  State& s = S();
  std::lock_guard g(s.lock);
  bool any = false;
  for (const Event& e : s.events) {
    if (!InLane(e, lane)) continue;
    if (inputs && e.input >= 0 && Due(now, e.due)) {
      inputs->push_back(e.input);
      continue;
    }
    dueUs = any ? std::min(dueUs, e.due) : e.due;
    any = true;
  }
  return any;
}

}  // namespace

bool NextEventDue(std::uint64_t& dueUs, Lane lane) { return NextDue(dueUs, lane, 0, nullptr); }

bool NextEventDue(std::uint64_t& dueUs, Lane lane, std::uint64_t now, std::vector<int>& inputs) {
  return NextDue(dueUs, lane, now, &inputs);
}

void RunDueEvents(std::uint64_t now, Lane lane, bool waitForInput) {
  State& s = S();
  // Take the due timers out under the lock, run them without it: a callback
  // may set or kill timers, its own included.
  std::vector<Event> due;
  {
    std::lock_guard g(s.lock);
    for (auto it = s.events.begin(); it != s.events.end();) {
      if (!InLane(*it, lane) || !Due(now, it->due) || (waitForInput && it->input >= 0 && !HasInput(it->input))) {
        ++it;
        continue;
      }
      due.push_back(*it);
      s.taken.push_back(it->id);
      if (it->periodUs) {
        it->due += it->periodUs;
        if (Due(now, it->due)) it->due = now + it->periodUs;  // never a burst after a stall
        ++it;
      } else {
        it = s.events.erase(it);
      }
    }
  }
  std::sort(due.begin(), due.end(), [](const Event& a, const Event& b) { return a.due < b.due; });
  for (const Event& e : due) {
    // A timer killed by an earlier callback of this round does not run.
    {
      std::lock_guard g(s.lock);
      auto t = std::find(s.taken.begin(), s.taken.end(), e.id);
      if (t == s.taken.end()) continue;
      s.taken.erase(t);
    }
    e.callback(e.id, 0, e.user, 0, 0);
  }
}

void ResetTimers() {
  State& s = S();
  std::lock_guard g(s.lock);
  s.events.clear();
  s.periods.clear();
  s.taken.clear();
  s.nextId = 1;
}

}  // namespace platform::mm
