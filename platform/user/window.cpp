/*
 * Keeps the windows with their handlers, the message queue and the window timers, and passes what
 * must show on the desktop to the back-end. A posted message, timer ticks included, waits in the
 * queue until DispatchPending takes it out and DispatchMessage hands it to SendMessage, which runs
 * the window's table directly. Window and timer state is used without a lock; queueLock covers the
 * queue and the list of live handles, so that PostMessage need not touch the window map. That
 * mutex is not recursive, so it is let go before a handler runs or another function here takes it.
 */
#include "platform/user/window.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/dc.h"

namespace platform::user {

// Each entry wraps the chain built before it, so the newest is asked first. After on(WM_PAINT, A)
// and on(WM_PAINT, B), B handles the message and A is never reached, whatever B returns.
void MessageTable::on(unsigned message, Handler handler) {
  auto next = std::move(chain_);
  chain_ = [message, handler = std::move(handler), next = std::move(next)](Hwnd h, unsigned m, WParam w, LParam l,
                                                                           LResult& r) {
    if (m == message) {
      r = handler(h, w, l);
      return true;
    }
    return next ? next(h, m, w, l, r) : false;
  };
}

void MessageTable::onCommand(unsigned id, Handler handler) {
  auto next = std::move(chain_);
  chain_ = [id, handler = std::move(handler), next = std::move(next)](Hwnd h, unsigned m, WParam w, LParam l,
                                                                      LResult& r) {
    // Only the low word is compared: a wParam of 0x00010005 matches id 5. A WM_COMMAND entry added
    // later through on() comes first and hides this one.
    if (m == WM_COMMAND && (w & 0xFFFFu) == id) {
      r = handler(h, w, l);
      return true;
    }
    return next ? next(h, m, w, l, r) : false;
  };
}

bool MessageTable::handle(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam, LResult& result) const {
  return chain_ && chain_(hwnd, message, wParam, lParam, result);
}

namespace {

struct Window {
  WindowDesc desc;
  MessageTable table;
  bool visible = false;
  bool iconic = false;
};

struct Timer {
  Hwnd hwnd;
  unsigned id;
  unsigned period;
  std::uint32_t due;
};

// The window registry and the timers belong to the program's thread; the
// queue is shared with every thread that posts.
struct State {
  std::map<Hwnd, std::shared_ptr<Window>> windows;
  Hwnd nextHandle = 1;
  std::vector<Timer> timers;

  std::mutex queueLock;
  std::deque<Msg> queue;
  std::vector<Hwnd> live;  // the windows a post may reach, under queueLock
};

State& S() {
  static State s;
  return s;
}

// The caller must hold queueLock.
bool Live(State& s, Hwnd h) { return std::find(s.live.begin(), s.live.end(), h) != s.live.end(); }

}  // namespace

Hwnd CreateWindowObject(const WindowDesc& desc, MessageTable table) {
  State& s = S();
  // Handles count up and are not given out again after a window is destroyed, so a stale handle
  // does not reach a newer window.
  const Hwnd h = s.nextHandle++;
  s.windows[h] = std::make_shared<Window>(Window{desc, std::move(table), false, false});
  {
    std::lock_guard lock(s.queueLock);
    s.live.push_back(h);
  }
  // Told last, when the window can already be looked up and posted to.
  CurrentBackend().windowCreated(h, desc);
  return h;
}

void DestroyWindow(Hwnd hwnd) {
  State& s = S();
  auto it = s.windows.find(hwnd);
  if (it == s.windows.end()) return;
  // Sent while the window is still registered, so its handler can look it up and use it. Whatever
  // the handler posts to the window is dropped below.
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  if (it->second->visible) CurrentBackend().windowShown(hwnd, false);
  CurrentBackend().windowDestroyed(hwnd);
  s.windows.erase(hwnd);
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd; });
  // The handle leaves the live list and its messages leave the queue under one lock. A post from
  // another thread therefore either came before and is dropped here, or comes after and is
  // refused.
  std::lock_guard lock(s.queueLock);
  std::erase(s.live, hwnd);
  std::erase_if(s.queue, [&](const Msg& m) { return m.hwnd == hwnd; });
}

bool IsWindow(Hwnd hwnd) { return S().windows.count(hwnd) != 0; }

// The pointer leads into the window object, so it must not be kept past the window's destruction;
// creating other windows does not move it.
MessageTable* Handlers(Hwnd hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : &it->second->table;
}

WindowDesc* Describe(Hwnd hwnd) {
  auto it = S().windows.find(hwnd);
  return it == S().windows.end() ? nullptr : &it->second->desc;
}

bool ShowWindow(Hwnd hwnd, int command) {
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return false;
  Window& w = *it->second;
  const bool was = w.visible;
  const bool show = command != SW_HIDE;
  w.visible = show;
  if (w.desc.kind == WindowKind::Main && show) {
    const bool iconic = command == SW_SHOWMINNOACTIVE;
    // The back-end hears of the main window only when it was hidden or changes between icon and
    // restored. From hidden, SW_SHOWMINNOACTIVE is reported, the same command again is not, and
    // SW_RESTORE after it is. Hiding takes the common path below.
    if (!was || iconic != w.iconic) {
      w.iconic = iconic;
      CurrentBackend().mainWindowIconic(hwnd, iconic, w.desc.caption);
    }
    return was;
  }
  if (was != show) CurrentBackend().windowShown(hwnd, show);
  return was;
}

bool IsIconic(Hwnd hwnd) {
  auto it = S().windows.find(hwnd);
  // Hiding leaves the iconic flag as it was, so visibility has to be tested as well.
  return it != S().windows.end() && it->second->visible && it->second->iconic;
}

Size GetClientSize(Hwnd hwnd) {
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return {};
  if (it->second->iconic) return {32, 32};
  return {it->second->desc.rect.width(), it->second->desc.rect.height()};
}

bool IsWindowVisible(Hwnd hwnd) {
  auto it = S().windows.find(hwnd);
  return it != S().windows.end() && it->second->visible;
}

void HoldWindowUpdates(Hwnd hwnd) {
  if (IsWindow(hwnd)) CurrentBackend().windowUpdatesHeld(hwnd, true);
}

void ReleaseWindowUpdates(Hwnd hwnd) {
  if (IsWindow(hwnd)) CurrentBackend().windowUpdatesHeld(hwnd, false);
}

gdi::Bitmap CreateWindowBitmap(Hwnd hwnd) {
  return hwnd && IsWindow(hwnd) ? CurrentBackend().windowBitmap(hwnd) : gdi::Bitmap{};
}

bool SwapWindowBitmap(Hwnd hwnd, const gdi::Bitmap& bitmap) {
  return hwnd && bitmap && IsWindow(hwnd) && CurrentBackend().swapWindowContent(hwnd, *bitmap);
}

std::unique_ptr<gdi::Dc> GetDC(Hwnd hwnd) {
  gdi::Surface* surface = hwnd ? CurrentBackend().windowSurface(hwnd) : CurrentBackend().screen();
  if (!surface) return nullptr;
  return std::make_unique<gdi::Dc>(*surface);
}

bool PostMessage(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam) {
  State& s = S();
  Msg m{hwnd, message, wParam, lParam, CurrentBackend().now()};
  m.ptKnown = CurrentBackend().inputPosition(m.pt);
  {
    std::lock_guard lock(s.queueLock);
    // Tested under the same lock as the push, so no message can slip in for a window that has just
    // been destroyed.
    if (!Live(s, hwnd)) return false;
    s.queue.push_back(m);
  }
  // Called after the lock is released, so a loop that wakes at once can read the queue.
  CurrentBackend().wake();
  return true;
}

LResult SendMessage(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam) {
  auto it = S().windows.find(hwnd);
  if (it == S().windows.end()) return 0;
  // Keep the window alive while its handler runs, even if it destroys it.
  const std::shared_ptr<Window> w = it->second;
  LResult r = 0;
  w->table.handle(hwnd, message, wParam, lParam, r);
  return r;
}

bool PeekMessage(Msg& msg, Hwnd hwnd, unsigned first, unsigned last, unsigned flags) {
  State& s = S();
  std::lock_guard lock(s.queueLock);
  const bool anyNumber = first == 0 && last == 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (hwnd && it->hwnd != hwnd) continue;
    // With first 0x0200 and last 0x0205 the mouse messages match, while a WM_TIMER (0x0113) ahead
    // of them is passed over and keeps its place.
    if (!anyNumber && (it->message < first || it->message > last)) continue;
    msg = *it;
    if (flags & PM_REMOVE) s.queue.erase(it);
    return true;
  }
  return false;
}

int RemoveQueuedMessages(Hwnd hwnd, unsigned message, WParam wParam) {
  State& s = S();
  std::lock_guard lock(s.queueLock);
  return static_cast<int>(std::erase_if(
      s.queue, [&](const Msg& m) { return m.hwnd == hwnd && m.message == message && m.wParam == wParam; }));
}

namespace {
// The message being handled on the program's thread, if any.
const Msg* handling = nullptr;
}  // namespace

LResult DispatchMessage(const Msg& msg) {
  // A handler may dispatch messages itself, so the outer message is remembered and put back
  // afterwards. Only the address is kept: msg must stay in place until the handler returns. A
  // plain SendMessage leaves this alone, so its handler sees the position of the message around
  // it.
  const Msg* outer = std::exchange(handling, &msg);
  const LResult r = SendMessage(msg.hwnd, msg.message, msg.wParam, msg.lParam);
  handling = outer;
  return r;
}

Point GetMessagePos() {
  if (handling && handling->ptKnown) return handling->pt;
  return CurrentBackend().cursorPos();
}

int DispatchPending() {
  int n = 0;
  Msg m;
  // The message is copied out and the lock released before the handler runs, so handlers may post
  // or kill timers. The loop ends only on an empty queue; a handler that posts anew each time
  // would keep it running.
  while (PeekMessage(m, 0, 0, 0, PM_REMOVE)) {
    DispatchMessage(m);
    CurrentBackend().messageHandled();
    ++n;
  }
  return n;
}

std::size_t QueuedMessages() {
  State& s = S();
  std::lock_guard lock(s.queueLock);
  return s.queue.size();
}

std::uint32_t OldestMessageAge() {
  State& s = S();
  std::lock_guard lock(s.queueLock);
  if (s.queue.empty()) return 0;
  // Unsigned subtraction stays right when the clock wraps: 0x00000010 less 0xFFFFFFF0 is 32.
  return CurrentBackend().now() - s.queue.front().time;
}

unsigned SetTimer(Hwnd hwnd, unsigned id, unsigned ms) {
  State& s = S();
  // An id of 0 is refused because 0 is also the result for failure.
  if (!IsWindow(hwnd) || id == 0 || !CurrentBackend().windowTimersAvailable()) return 0;
  // At least 1, so that a due time moves forward each time the timer fires.
  const unsigned period = std::max(1u, ms);
  const std::uint32_t due = CurrentBackend().now() + period;
  auto it = std::find_if(s.timers.begin(), s.timers.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it != s.timers.end()) {
    it->period = period;
    it->due = due;
  } else {
    s.timers.push_back({hwnd, id, period, due});
  }
  CurrentBackend().wake();
  return id;
}

bool KillTimer(Hwnd hwnd, unsigned id) {
  State& s = S();
  const auto before = s.timers.size();
  std::erase_if(s.timers, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  // A WM_TIMER already queued for it is dropped too, so none arrives after the kill.
  {
    std::lock_guard lock(s.queueLock);
    std::erase_if(s.queue, [&](const Msg& m) { return m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == id; });
  }
  // Tells whether the timer existed; dropping a queued message alone does not count.
  return s.timers.size() != before;
}

bool NextTimerDue(std::uint32_t& due) {
  State& s = S();
  if (s.timers.empty()) return false;
  const std::uint32_t now = CurrentBackend().now();
  std::int32_t best = INT32_MAX;
  // Signed distances from now keep the order right across a clock wrap, for periods below 2^31 ms.
  // With now 1000 and timers due at 990 and 1020 they are -10 and 20, so the result is 990: an
  // overdue timer gives a time in the past.
  for (const Timer& t : s.timers) best = std::min(best, static_cast<std::int32_t>(t.due - now));
  due = now + static_cast<std::uint32_t>(best);
  return true;
}

void PostDueTimers(std::uint32_t now) {
  State& s = S();
  for (Timer& t : s.timers) {
    if (static_cast<std::int32_t>(now - t.due) < 0) continue;
    // Like the old desktop, a late timer posts once and never queues up twice.
    bool pending = false;
    {
      // Held for the search only, because PostMessage takes the same lock.
      std::lock_guard lock(s.queueLock);
      pending = std::any_of(s.queue.begin(), s.queue.end(), [&](const Msg& m) {
        return m.hwnd == t.hwnd && m.message == WM_TIMER && m.wParam == t.id;
      });
    }
    if (!pending) PostMessage(t.hwnd, WM_TIMER, t.id, 0);
    // Counted from now and not from the old due time, so missed ticks are not made up: a timer of
    // 100 ms due at 1000 and seen at 1250 is next due at 1350. It moves on even when nothing was
    // posted.
    t.due = now + t.period;
  }
}

// No WM_DESTROY is sent and the back-end is not told. Handles start again at 1, so one kept from
// before may name a new window.
void ResetWindows() {
  State& s = S();
  s.windows.clear();
  s.timers.clear();
  s.nextHandle = 1;
  std::lock_guard lock(s.queueLock);
  s.queue.clear();
  s.live.clear();
}

}  // namespace platform::user
