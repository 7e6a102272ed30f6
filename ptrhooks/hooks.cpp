// The mouse and keyboard hook procedures: gesture recognition in Idle and
// in a manual slide show, the take-over of all input while a tool runs, and
// the reports to the walkaround window.
#include <algorithm>
#include <vector>

#include "platform/mm/timers.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {

namespace user = platform::user;
namespace mm = platform::mm;

namespace {

enum : unsigned {
  WM_NCMOUSEMOVE = 0x00A0,
  WM_NCLBUTTONDOWN = 0x00A1,
  WM_NCLBUTTONUP = 0x00A2,
  WM_NCRBUTTONDOWN = 0x00A4,
  WM_NCRBUTTONUP = 0x00A5,
};

enum class Event { LeftPress, LeftRelease, RightPress, RightRelease, Move, Other };

Event EventOf(unsigned message) {
  switch (message) {
    case user::WM_LBUTTONDOWN:
    case WM_NCLBUTTONDOWN: return Event::LeftPress;
    case user::WM_LBUTTONUP:
    case WM_NCLBUTTONUP: return Event::LeftRelease;
    case user::WM_RBUTTONDOWN:
    case WM_NCRBUTTONDOWN: return Event::RightPress;
    case user::WM_RBUTTONUP:
    case WM_NCRBUTTONUP: return Event::RightRelease;
    case user::WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: return Event::Move;
    default: return Event::Other;
  }
}

// Signed comparison of millisecond times.
bool Before(std::uint32_t a, std::uint32_t b) { return static_cast<std::int32_t>(a - b) < 0; }

bool Down(int vk) { return (user::GetAsyncKeyState(vk) & 0x8000) != 0; }

// The button-held repeat: every 50 ms while the button is down, one report.
// The callback acts only while its timer is the current one for its button,
// decided under the lock, so that no repeat report can follow the release
// report that stopped it.
void RepeatTick(unsigned id, unsigned, std::uintptr_t right, std::uintptr_t, std::uintptr_t) {
  LibraryState& s = State();
  user::InterruptGuard lock(user::InterruptLock());
  unsigned& timer = right ? s.RightRepeatTimer : s.LeftRepeatTimer;
  if (timer != id) return;
  std::int32_t& count = right ? s.RightRepeatCount : s.LeftRepeatCount;
  if (user::GetAsyncKeyState(right ? user::VK_RBUTTON : user::VK_LBUTTON) != 0)
    Post(UM_HOOKINPUT, right ? kRightHeld : kLeftHeld, count);
  ++count;
}

bool StopRepeat(bool right);

void StartRepeat(bool right) {
  LibraryState& s = State();
  user::InterruptGuard lock(user::InterruptLock());
  // A press whose release never came (a grab the watchdog lifted) must not
  // leave its repeat running unowned.
  StopRepeat(right);
  (right ? s.RightRepeatCount : s.LeftRepeatCount) = 1;
  (right ? s.RightRepeatTimer : s.LeftRepeatTimer) =
      mm::timeSetEvent(50, 10, RepeatTick, right ? 1 : 0, mm::TIME_PERIODIC);
}

// Stops the repeat of a button, if one runs; true when one ran. Under the
// lock, so that the callback, which reads the id under it, never sees it torn.
bool StopRepeat(bool right) {
  LibraryState& s = State();
  user::InterruptGuard lock(user::InterruptLock());
  unsigned& timer = right ? s.RightRepeatTimer : s.LeftRepeatTimer;
  if (!timer) return false;
  mm::timeKillEvent(timer);
  timer = 0;
  return true;
}

// What the gesture window saw of the buttons. The press being handled is a
// real press: the window starts with the right button down by definition,
// so a release seen at once makes a short click, not a press never seen.
struct GestureWindow {
  int presses = 1, releases = 0, leftSeen = 0;
  bool right = true;
  bool done = false;
  void left() {
    ++leftSeen;
    done = true;
  }
  void rightIs(bool down) {
    if (down == right) return;
    right = down;
    ++(down ? presses : releases);
    if (presses > 1) done = true;
  }
  void see(const user::ButtonChange& c) {
    if (c.vk == user::VK_LBUTTON) {
      if (c.down) left();
    } else {
      rightIs(c.down);
    }
  }
};

// Watches the buttons for the 500 ms from the press: every change the
// back-end kept after the press, in order, sleeping between them until the
// next change or the end of the window. A press that reaches the hook after
// its window has passed is thus classified at once, from what happened then.
// Without a kept change for the press (a back-end without a history) the
// window starts now and the buttons are read at each change instead.
void Watch(GestureWindow& w, const user::MouseHookStruct* info) {
  std::vector<user::ButtonChange> changes = user::RecentButtonChanges();
  auto self = changes.end();
  if (info && info->change)
    self = std::find_if(changes.begin(), changes.end(), [&](const user::ButtonChange& c) { return c.seq == info->change; });
  const bool kept = self != changes.end();
  std::uint64_t seen = kept ? self->seq : changes.empty() ? 0 : changes.back().seq;
  const std::uint32_t end = (kept ? self->time : mm::timeGetTime()) + 500;
  // The left button as it was at the press.
  bool leftDown = Down(user::VK_LBUTTON);
  if (kept) {
    auto after = std::find_if(self, changes.end(), [](const user::ButtonChange& c) { return c.vk == user::VK_LBUTTON; });
    if (after != changes.end()) leftDown = !after->down;
    for (auto it = changes.begin(); it != self; ++it)
      if (it->vk == user::VK_LBUTTON) leftDown = it->down;
  }
  if (leftDown) w.left();
  while (!w.done) {
    if (!kept) {
      w.rightIs(Down(user::VK_RBUTTON));
      if (Down(user::VK_LBUTTON)) w.left();
      if (w.done) return;
    }
    for (const user::ButtonChange& c : changes) {
      if (c.seq <= seen) continue;
      if (kept && !Before(c.time, end)) return;  // after the window closed
      seen = c.seq;
      if (kept) w.see(c);
      if (w.done) return;
    }
    if (!Before(mm::timeGetTime(), end)) return;
    user::WaitForButtonChange(seen, end);
    changes = user::RecentButtonChanges();
  }
}

// Classifies a right press by watching the buttons for up to 500 ms.
// Returns the hook's result for the press. Called under the lock, which
// it lets go while it watches, so that the program's state reports and the
// repeat callbacks are not held up for the gesture window.
int RecogniseGesture(std::unique_lock<std::recursive_mutex>& lock, const user::MouseHookStruct* info) {
  LibraryState& s = State();
  unsigned trigger = kTriggerNone;
  GestureWindow w;
  if (s.OnlyShortClick) {
    w.done = true;
    w.releases = 1;
  }
  lock.unlock();
  if (!w.done) Watch(w, info);
  lock.lock();
  const int presses = w.presses, releases = w.releases, leftSeen = w.leftSeen;
  const bool shortAssigned = s.Triggers.Entries[1].Tool != 0;
  if (leftSeen > 0) {
    trigger = kTriggerRightLeft;
    s.SwallowLeftUntilDown = true;
    s.SwallowRightUp = true;
  } else if (presses > 1) {
    trigger = kTriggerDoubleClick;
    s.SwallowRightUntilDown = true;
  } else if (presses == 1 && releases == 0) {
    trigger = kTriggerLongClick;
    s.SwallowRightUp = true;
  } else if (releases == 1) {
    trigger = kTriggerShortClick;
    s.SwallowRightUp = shortAssigned;
  }
  if (trigger == kTriggerShortClick && !shortAssigned) return 0;  // the press goes on to the application
  Post(UM_HOOKEVENT, trigger, 0);
  return 1;
}

// Idle and manual slide show.
int IdleOrSlideshow(unsigned message, Event ev, const user::MouseHookStruct* info,
                    std::unique_lock<std::recursive_mutex>& lock) {
  LibraryState& s = State();
  int result = 0;
  switch (ev) {
    case Event::Move:
      if (message == user::WM_MOUSEMOVE && s.CurrentTool == kToolManualSlideshow) Post(UM_HOOKINPUT, kPointerMoved, 0);
      break;
    case Event::RightRelease:
      if (StopRepeat(true)) result = 1;
      break;
    case Event::LeftRelease:
      if (StopRepeat(false)) result = 1;
      break;
    case Event::RightPress: result = RecogniseGesture(lock, info); break;
    default: break;
  }
  if (result == 0 && s.CurrentTool == kToolManualSlideshow) {
    result = 1;
    if (ev == Event::RightPress) Post(UM_HOOKEVENT, kRightPress, 0);
    if (ev == Event::LeftPress) Post(UM_HOOKEVENT, kLeftPress, 0);
  }
  return result;
}

// A tool runs: everything is swallowed and reported.
int ToolRunning(Event ev) {
  LibraryState& s = State();
  switch (ev) {
    case Event::RightPress:
      StartRepeat(true);
      Post(UM_HOOKEVENT, kRightPress, 0);
      break;
    case Event::LeftPress:
      StartRepeat(false);
      Post(UM_HOOKEVENT, kLeftPress, 0);
      break;
    case Event::RightRelease:
    case Event::LeftRelease: {
      const bool right = ev == Event::RightRelease;
      StopRepeat(right);
      Post(UM_HOOKEVENT, right ? kRightRelease : kLeftRelease, right ? s.RightRepeatCount : s.LeftRepeatCount);
      break;
    }
    case Event::Move: {
      const platform::Point p = user::GetCursorPos();
      if (p != s.LastCursorPos) Post(UM_HOOKINPUT, kPointerMoved, 0);
      s.LastCursorPos = p;
      break;
    }
    default: break;
  }
  return 1;
}

// The navigation keys that a running tool hears of, in the order of LastKeyPost.
struct NavKey {
  int vk;
  unsigned code;
  bool arrow;  // throttled by the arrow-key interval, else 400 ms
};
constexpr int VK_INSERT = 0x2D;
constexpr NavKey kNavKeys[12] = {
    {user::VK_LEFT, kKeyLeft, true},        {user::VK_RIGHT, kKeyRight, true},
    {user::VK_UP, kKeyUp, true},            {user::VK_DOWN, kKeyDown, true},
    {user::VK_NEXT, kKeyPageDown, false},   {user::VK_PRIOR, kKeyPageUp, false},
    {user::VK_HOME, kKeyHome, false},       {user::VK_END, kKeyEnd, false},
    {VK_INSERT, kKeyInsert, false},         {user::VK_DELETE, kKeyDelete, false},
    {user::VK_SPACE, kKeySpace, false},     {user::VK_ESCAPE, kKeyEscape, false},
};

}  // namespace

}  // namespace ptrhooks

using namespace ptrhooks;
namespace user = platform::user;

extern "C" {

platform::user::LResult MOUSEPROC(int code, platform::user::WParam wParam, platform::user::LParam info) {
  LibraryState& s = State();
  // The whole procedure reads and writes the shared state under the lock;
  // only the gesture window's polling runs without it.
  std::unique_lock lock(user::InterruptLock());
  const unsigned message = static_cast<unsigned>(wParam);
  const Event ev = EventOf(message);
  int result = 0;
  bool finished = false;

  // 1. A message peeked without removal and then taken gets the same answer twice.
  if (message == s.LastMouseMessage && s.LastHookCode == user::HC_NOREMOVE) {
    if (s.CurrentTool == kToolIdle || s.CurrentTool == kToolManualSlideshow) {
      result = s.LastHookResult;
      finished = true;
    } else {
      s.LastMouseMessage = 0;
      s.LastHookCode = 0;
    }
  }
  // 2. Swallowing until a press.
  // A release swallowed here may belong to a press whose repeat runs (a
  // right press left the tool while the left was held): stop it, or it
  // would run for good.
  if (!finished && s.SwallowLeftUntilDown && (ev == Event::LeftRelease || ev == Event::LeftPress)) {
    if (ev == Event::LeftPress) {
      s.SwallowLeftUntilDown = false;
      s.SwallowLeftUp = true;
    } else {
      StopRepeat(false);
    }
    result = 1;
    finished = true;
  }
  if (!finished && s.SwallowRightUntilDown && (ev == Event::RightRelease || ev == Event::RightPress)) {
    if (ev == Event::RightPress) {
      s.SwallowRightUntilDown = false;
      s.SwallowRightUp = true;
    } else {
      StopRepeat(true);
    }
    result = 1;
    finished = true;
  }
  // 3. Swallowing one release.
  if (!finished && s.SwallowRightUp) {
    if (ev == Event::RightRelease) {
      s.SwallowRightUp = false;
      StopRepeat(true);
      result = 1;
      finished = true;
    } else if (ev == Event::RightPress) {
      s.SwallowRightUp = false;
    }
  }
  if (!finished && s.SwallowLeftUp) {
    if (ev == Event::LeftRelease) {
      s.SwallowLeftUp = false;
      StopRepeat(false);
      result = 1;
      finished = true;
    } else if (ev == Event::LeftPress) {
      s.SwallowLeftUp = false;
    }
  }
  // 4. to 7. By the program's state.
  if (!finished) {
    if (s.CurrentTool == kToolSlidePreview) {
      if (ev == Event::RightPress || ev == Event::LeftPress) {
        Post(UM_HOOKEVENT, kPreviewPress, 0);
        (ev == Event::RightPress ? s.SwallowRightUp : s.SwallowLeftUp) = true;
        result = 1;
      }
    } else if (s.CurrentTool == kToolIdle || s.CurrentTool == kToolManualSlideshow) {
      result = IdleOrSlideshow(message, ev, reinterpret_cast<const user::MouseHookStruct*>(info), lock);
    } else {
      result = ToolRunning(ev);
    }
  }
  // 8. Moves that pass go on to the next hook (without the lock: it is
  // another library's code); button messages do not.
  s.LastHookResult = static_cast<std::int16_t>(result);
  s.LastHookCode = static_cast<std::int16_t>(code);
  s.LastMouseMessage = static_cast<std::uint16_t>(message);
  const user::HookHandle hook = s.mouseHook;
  lock.unlock();
  if (result == 0 && ev == Event::Move) platform::user::CallNextHookEx(hook, code, wParam, info);
  return result;
}

platform::user::LResult KEYBOARDPROC(int, platform::user::WParam wParam, platform::user::LParam lParam) {
  LibraryState& s = State();
  user::InterruptGuard lock(user::InterruptLock());
  const auto flags = static_cast<std::uint32_t>(lParam);
  const std::uint32_t transitions = flags & 0xC0000000u;
  switch (s.CurrentTool) {
    case kToolSlidePreview:
      if (transitions == 0) Post(UM_HOOKEVENT, kPreviewPress, 0);
      return 1;
    case kToolIdle:
    case kToolKeyboard:
    case kToolKeypad:
    case kToolKeyboardWindow: return 0;
    default: break;
  }
  const int vk = static_cast<int>(wParam);
  for (std::size_t i = 0; i < std::size(kNavKeys); ++i) {
    const NavKey& key = kNavKeys[i];
    if (key.vk != vk) continue;
    const std::uint32_t interval = key.arrow && s.CurrentTool != kToolCountdown ? 150 : 400;
    if (Before(s.LastKeyPost[i] + interval, platform::mm::timeGetTime())) {
      Post(UM_HOOKINPUT, key.code, static_cast<platform::user::LParam>(transitions));
      s.LastKeyPost[i] = platform::mm::timeGetTime();
    }
    break;
  }
  return 1;
}

}  // extern "C"
