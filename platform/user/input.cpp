/*
 * Keeps the hook chain, the hook interest, the mouse settings and the cursor's display count in
 * one mutex-guarded state, and passes other input requests to the back-end. An event enters
 * through OfferMouseEvent or OfferKeyEvent, which run the newest hook of its kind; older hooks see
 * it only if that one calls CallNextHookEx. The state's lock is released before a hook runs or the
 * back-end is called, so a hook may itself call these functions.
 */
#include "platform/user/input.h"

#include <algorithm>
#include <vector>

namespace platform::user {

namespace {

// Copied out of the chain under the lock, so that the procedure can run after the lock is
// released.
struct Hook {
  HookHandle handle;
  int id;
  HookProc proc;
};

// The usual mouse thresholds and speed, and double-click time.
constexpr int kUsualMouse[3] = {6, 10, 1};
constexpr unsigned kUsualDoubleClickTime = 500;

struct State {
  // The fields below that are not part of the chain are read and written under this lock too.
  std::mutex lock;  // guards the hook chain; never held while a hook runs
  std::vector<Hook> hooks;  // newest first
  HookHandle nextHandle = 1;
  HookInterest interest = HookInterest::None;
  int displayCount = 0;
  int mouse[3] = {kUsualMouse[0], kUsualMouse[1], kUsualMouse[2]};
  unsigned doubleClickTime = kUsualDoubleClickTime;
};

State& S() {
  static State s;
  return s;
}

// The hook installed before `after` for the same kind of event, if any.
bool NextHook(HookHandle after, Hook& next) {
  State& s = S();
  std::lock_guard g(s.lock);
  auto it = std::find_if(s.hooks.begin(), s.hooks.end(), [&](const Hook& h) { return h.handle == after; });
  // A hook that has been removed has no place in the chain any more, so nothing follows it.
  if (it == s.hooks.end()) return false;
  const int id = it->id;
  // Older hooks stand further back. With mouse hook 3, keyboard hook 2 and mouse hook 1 in the
  // chain, the search after 3 passes over 2 and finds 1.
  for (++it; it != s.hooks.end(); ++it)
    if (it->id == id) {
      next = *it;
      return true;
    }
  return false;
}

bool FirstHook(int id, Hook& first) {
  State& s = S();
  std::lock_guard g(s.lock);
  for (const Hook& h : s.hooks)
    if (h.id == id) {
      first = h;
      return true;
    }
  return false;
}

}  // namespace

// Recursive, so a thread that already holds it can take it again without blocking itself.
std::recursive_mutex& InterruptLock() {
  static std::recursive_mutex lock;
  return lock;
}

// Returns 0 for an unknown kind or an empty procedure; real handles count up from 1. The new hook
// goes to the front, which keeps the chain newest first.
HookHandle SetWindowsHookEx(int idHook, HookProc proc) {
  if ((idHook != WH_MOUSE && idHook != WH_KEYBOARD) || !proc) return 0;
  State& s = S();
  std::lock_guard g(s.lock);
  const HookHandle h = s.nextHandle++;
  s.hooks.insert(s.hooks.begin(), Hook{h, idHook, proc});
  return h;
}

bool UnhookWindowsHookEx(HookHandle hook) {
  State& s = S();
  // Noted under the lock but acted on after it, because SetHookInterest locks the same
  // non-recursive mutex.
  bool none = false;
  {
    std::lock_guard g(s.lock);
    const auto before = s.hooks.size();
    std::erase_if(s.hooks, [&](const Hook& h) { return h.handle == hook; });
    // An unchanged size means that no hook had this handle.
    if (s.hooks.size() == before) return false;
    none = s.hooks.empty();
  }
  // With no hook left there is nothing to hold input for.
  if (none) SetHookInterest(HookInterest::None);
  return true;
}

LResult CallNextHookEx(HookHandle hook, int code, WParam wParam, LParam lParam) {
  Hook next;
  // The end of the chain answers 0, which the Offer functions report as false: no hook claimed the
  // event.
  if (!NextHook(hook, next)) return 0;
  return next.proc(code, wParam, lParam);
}

void SetHookInterest(HookInterest interest) {
  State& s = S();
  {
    std::lock_guard g(s.lock);
    // The back-end hears of changes only, not of a repeated value.
    if (s.interest == interest) return;
    s.interest = interest;
  }
  CurrentBackend().setHookInterest(interest);
}

HookInterest CurrentHookInterest() {
  State& s = S();
  std::lock_guard g(s.lock);
  return s.interest;
}

bool OfferMouseEvent(unsigned message, const MouseHookStruct& info) {
  Hook first;
  if (!FirstHook(WH_MOUSE, first)) return false;
  // Hooks get the address of this copy, so what they write to it does not reach the caller's
  // structure. The address is valid only until the call returns.
  MouseHookStruct copy = info;
  return first.proc(HC_ACTION, message, reinterpret_cast<LParam>(&copy)) != 0;
}

bool OfferKeyEvent(int vk, std::uint32_t flags) {
  Hook first;
  if (!FirstHook(WH_KEYBOARD, first)) return false;
  // The flags pass through a signed 32-bit type, so a set top bit gives a negative number:
  // 0x80000000 becomes -2147483648 before it is converted to LParam.
  return first.proc(HC_ACTION, static_cast<WParam>(vk), static_cast<LParam>(static_cast<std::int32_t>(flags))) != 0;
}

std::int16_t GetAsyncKeyState(int vk) {
  // 0x8000 is the sign bit of the 16-bit result, so a key that is down reads as negative. No other
  // bit is ever set.
  return CurrentBackend().keyDown(vk) ? static_cast<std::int16_t>(0x8000) : std::int16_t{0};
}

std::vector<ButtonChange> RecentButtonChanges() { return CurrentBackend().buttonChanges(); }

void WaitForButtonChange(std::uint64_t afterSeq, std::uint32_t until) {
  CurrentBackend().waitButtonChange(afterSeq, until);
}

void keybd_event(int vk, unsigned scan, unsigned flags, std::uintptr_t extra) {
  InjectedInput in;
  in.kind = InjectedInput::Key;
  in.vk = vk;
  in.scan = scan;
  in.keyUp = (flags & KEYEVENTF_KEYUP) != 0;
  // The extra value serves only for this comparison; it is not passed on itself.
  in.forApplication = extra == kInputForApplication;
  CurrentBackend().inject(in);
}

void mouse_event(unsigned flags, int dx, int dy, unsigned, std::uintptr_t extra) {
  InjectedInput in;
  in.kind = InjectedInput::Mouse;
  in.flags = flags;
  in.dx = dx;
  in.dy = dy;
  in.forApplication = extra == kInputForApplication;
  CurrentBackend().inject(in);
}

void InjectNow(const InjectedInput& input) { CurrentBackend().injectNow(input); }

bool SystemParametersInfo(unsigned action, unsigned, int* values, unsigned) {
  // `values` must have room for three numbers, which are copied out or in depending on the action.
  // Any other action fails and changes nothing.
  if (!values || (action != SPI_GETMOUSE && action != SPI_SETMOUSE)) return false;
  State& s = S();
  std::lock_guard g(s.lock);
  for (int i = 0; i < 3; ++i) {
    if (action == SPI_GETMOUSE)
      values[i] = s.mouse[i];
    else
      s.mouse[i] = values[i];
  }
  return true;
}

bool SetDoubleClickTime(unsigned ms) {
  State& s = S();
  std::lock_guard g(s.lock);
  // Zero brings back the usual 500 ms.
  s.doubleClickTime = ms == 0 ? kUsualDoubleClickTime : ms;
  return true;
}

Point GetCursorPos() { return CurrentBackend().cursorPos(); }
void SetCursorPos(int x, int y) { CurrentBackend().setCursorPos({x, y}); }

int ShowCursor(bool show) {
  State& s = S();
  int count;
  {
    std::lock_guard g(s.lock);
    // The pointer shows while the count is 0 or more, so calls must balance: from 0, two hides
    // give -2, one show gives -1 and leaves it hidden, and a second show brings it back.
    count = s.displayCount += show ? 1 : -1;
  }
  CurrentBackend().setCursorShown(count >= 0);
  return count;
}

int CursorDisplayCount() {
  State& s = S();
  std::lock_guard g(s.lock);
  return s.displayCount;
}

int GetSystemMetrics(int index) {
  const gdi::Surface* screen = CurrentBackend().screen();
  switch (index) {
    // Without a screen the size reads as 0.
    case SM_CXSCREEN: return screen ? screen->width() : 0;
    case SM_CYSCREEN: return screen ? screen->height() : 0;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    default: return 0;
  }
}

int GetDeviceCaps(int index) {
  const Backend::DisplayCaps caps = CurrentBackend().displayCaps();
  switch (index) {
    case PLANES: return caps.planes;
    case BITSPIXEL: return caps.bitsPerPixel;
    case NUMCOLORS: return caps.colors;
    default: return 0;
  }
}

unsigned GetDoubleClickTime() {
  State& s = S();
  std::lock_guard g(s.lock);
  return s.doubleClickTime;
}

void InvalidateScreen() { CurrentBackend().invalidateScreen(); }
Hwnd GetActiveWindow() { return CurrentBackend().activeWindow(); }
bool GetWindowFrame(Hwnd hwnd, Rect& frame) { return CurrentBackend().windowFrame(hwnd, frame); }
bool GetCaretScreenPos(Point& p) { return CurrentBackend().caretPos(p); }

// Puts back only the state kept here and makes no call to the back-end. Handles start again at 1,
// so one from before the reset must not be used afterwards: it could name a new hook.
void ResetInput() {
  State& s = S();
  std::lock_guard g(s.lock);
  s.hooks.clear();
  s.nextHandle = 1;
  s.interest = HookInterest::None;
  s.displayCount = 0;
  std::copy(kUsualMouse, kUsualMouse + 3, s.mouse);
  s.doubleClickTime = kUsualDoubleClickTime;
}

}  // namespace platform::user
