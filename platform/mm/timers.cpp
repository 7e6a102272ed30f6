#include "platform/mm/timers.h"

#include <algorithm>
#include <climits>
#include <mutex>
#include <vector>

#include "platform/backend.h"

namespace platform::mm {

namespace {

struct Event {
  unsigned id;
  unsigned period;  // 0 for a one-shot timer
  std::uint32_t due;
  TimerCallback callback;
  std::uintptr_t user;
};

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

bool Due(std::uint32_t now, std::uint32_t due) { return static_cast<std::int32_t>(now - due) >= 0; }

}  // namespace

std::uint32_t timeGetTime() { return CurrentBackend().now(); }

LocalTime GetLocalTime() {
  const TimeOfDay t = CurrentBackend().timeOfDay();
  return {t.hour, t.minute, t.second};
}

unsigned timeSetEvent(unsigned delay, unsigned, TimerCallback callback, std::uintptr_t user, unsigned flags) {
  if (!callback || delay == 0 || !CurrentBackend().timerEventsAvailable()) return 0;
  State& s = S();
  unsigned id;
  {
    std::lock_guard g(s.lock);
    id = s.nextId++;
    if (s.nextId == 0) s.nextId = 1;
    s.events.push_back({id, (flags & TIME_PERIODIC) ? delay : 0, CurrentBackend().now() + delay, callback, user});
  }
  CurrentBackend().mmTimersChanged();
  return id;
}

unsigned timeKillEvent(unsigned id) {
  State& s = S();
  std::lock_guard g(s.lock);
  const auto before = s.events.size() + s.taken.size();
  std::erase_if(s.events, [&](const Event& e) { return e.id == id; });
  std::erase(s.taken, id);
  return s.events.size() + s.taken.size() != before ? TIMERR_NOERROR : MMSYSERR_INVALPARAM;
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

bool NextEventDue(std::uint32_t& due) {
  State& s = S();
  std::lock_guard g(s.lock);
  if (s.events.empty()) return false;
  const std::uint32_t now = CurrentBackend().now();
  std::int32_t best = INT32_MAX;
  for (const Event& e : s.events) best = std::min(best, static_cast<std::int32_t>(e.due - now));
  due = now + static_cast<std::uint32_t>(best);
  return true;
}

void RunDueEvents(std::uint32_t now) {
  State& s = S();
  // Take the due timers out under the lock, run them without it: a callback
  // may set or kill timers, its own included.
  std::vector<Event> due;
  {
    std::lock_guard g(s.lock);
    for (auto it = s.events.begin(); it != s.events.end();) {
      if (!Due(now, it->due)) {
        ++it;
        continue;
      }
      due.push_back(*it);
      s.taken.push_back(it->id);
      if (it->period) {
        it->due += it->period;
        if (Due(now, it->due)) it->due = now + it->period;  // never a burst after a stall
        ++it;
      } else {
        it = s.events.erase(it);
      }
    }
  }
  std::sort(due.begin(), due.end(), [](const Event& a, const Event& b) {
    return static_cast<std::int32_t>(a.due - b.due) < 0;
  });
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
