// System hooks, the interrupt lock, input state and injection, the pointer.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "platform/backend.h"
#include "platform/user/window.h"

namespace platform::user {

// ---- the lock that stands for disabled interrupts ---------------------------

// One process-wide lock. Sections that must be atomic with respect to the
// hooks and the multimedia-timer callbacks hold it; nothing that waits for
// anything outside the program runs under it.
std::recursive_mutex& InterruptLock();
using InterruptGuard = std::lock_guard<std::recursive_mutex>;

// ---- hooks --------------------------------------------------------------

enum : int { WH_KEYBOARD = 2, WH_MOUSE = 7 };
enum : int { HC_ACTION = 0, HC_NOREMOVE = 3 };

// What a mouse hook receives through lParam.
struct MouseHookStruct {
  Point pt;
  Hwnd hwnd = 0;
  unsigned hitTest = 0;
  std::uintptr_t extraInfo = 0;
  // When the event happened (timeGetTime's clock), and for a button event
  // its entry in RecentButtonChanges(); 0 when the back-end has none.
  std::uint32_t time = 0;
  std::uint64_t change = 0;
};

using HookProc = LResult (*)(int code, WParam wParam, LParam lParam);
using HookHandle = std::uintptr_t;  // 0 is none

HookHandle SetWindowsHookEx(int idHook, HookProc proc);
bool UnhookWindowsHookEx(HookHandle hook);
// Passes the event on to the hooks installed before this one.
LResult CallNextHookEx(HookHandle hook, int code, WParam wParam, LParam lParam);
// The owner of the hooks declares which input it may swallow now.
void SetHookInterest(HookInterest interest);
HookInterest CurrentHookInterest();

// For the back-ends: offer an input event to the installed hooks, newest
// first; true when a hook swallowed it. Mouse events carry the message
// number; key events the virtual-key code and the keystroke flags (repeat
// count in bits 0..15, bit 30 the previous state, bit 31 the transition).
bool OfferMouseEvent(unsigned message, const MouseHookStruct& info);
bool OfferKeyEvent(int vk, std::uint32_t flags);

// ---- input state and injection ----------------------------------------

enum : int {
  VK_LBUTTON = 0x01,
  VK_RBUTTON = 0x02,
  VK_BACK = 0x08,
  VK_TAB = 0x09,
  VK_RETURN = 0x0D,
  VK_SHIFT = 0x10,
  VK_CONTROL = 0x11,
  VK_MENU = 0x12,
  VK_ESCAPE = 0x1B,
  VK_SPACE = 0x20,
  VK_PRIOR = 0x21,
  VK_NEXT = 0x22,
  VK_END = 0x23,
  VK_HOME = 0x24,
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
  VK_DELETE = 0x2E,
  VK_F1 = 0x70,
};

// Bit 15 set while the button or key is down (injected input counts).
std::int16_t GetAsyncKeyState(int vk);

// The recent changes of the left and right buttons with their times, oldest
// first, so that a hook handling a press late still sees what followed it
// and when; and a wait until a change after `afterSeq` is known or the clock
// reaches `until`, for a hook that watches the buttons for a while (the
// simulated desktop moves its virtual clock to the next scripted change).
using platform::ButtonChange;
std::vector<ButtonChange> RecentButtonChanges();
void WaitForButtonChange(std::uint64_t afterSeq, std::uint32_t until);

enum : unsigned { KEYEVENTF_KEYUP = 0x0002 };
enum : unsigned {
  MOUSEEVENTF_MOVE = 0x0001,
  MOUSEEVENTF_LEFTDOWN = 0x0002,
  MOUSEEVENTF_LEFTUP = 0x0004,
  MOUSEEVENTF_RIGHTDOWN = 0x0008,
  MOUSEEVENTF_RIGHTUP = 0x0010,
  MOUSEEVENTF_ABSOLUTE = 0x8000,
};
// Injected events travel the road of real input, hooks first; they are
// delivered after the message being handled returns.
//
// The program's own input meant for the application (a keystroke tool's
// keys and clicks) passes `extra` = kInputForApplication instead: the
// back-end delivers it to the application as it stands, without offering it
// to the hooks (on the X11 desktop the grabs are lifted around it, as for a
// re-injection), so that an injected right click in Idle is never
// classified as a gesture or swallowed. Input that stands for the
// presenter's (a receiver's buttons and motion) leaves `extra` 0.
inline constexpr std::uintptr_t kInputForApplication = 0x4F4F574E;  // "OOWN"
void keybd_event(int vk, unsigned scan, unsigned flags, std::uintptr_t extra);
void mouse_event(unsigned flags, int dx, int dy, unsigned data, std::uintptr_t extra);
// Injects at once, from any thread, as the hardware would (the receiver
// driver's buttons, motion and keys): the hooks and the grabs see it as real
// input, whatever message is being handled, and GetCursorPos reads the moved
// pointer as soon as it returns.
void InjectNow(const InjectedInput& input);

// The mouse parameters (both acceleration thresholds and the speed) and the
// double-click time. The platform keeps them for its callers and leaves the
// desktop's own settings alone: a setting changed on the X server would
// outlive a program that crashed.
enum : unsigned { SPI_GETMOUSE = 3, SPI_SETMOUSE = 4 };
// SPI_GETMOUSE fills, SPI_SETMOUSE takes, three ints; false for other actions.
bool SystemParametersInfo(unsigned action, unsigned param, int* values, unsigned winIni);
bool SetDoubleClickTime(unsigned ms);

// ---- the pointer --------------------------------------------------------

Point GetCursorPos();
void SetCursorPos(int x, int y);
// The pointer shows while the display counter is 0 or more; returns the new count.
int ShowCursor(bool show);
int CursorDisplayCount();

// ---- the screen and windows ------------------------------------------

enum : int { SM_CXSCREEN = 0, SM_CYSCREEN = 1, SM_CXICON = 11, SM_CYICON = 12, SM_CXCURSOR = 13, SM_CYCURSOR = 14 };
int GetSystemMetrics(int index);
enum : int { PLANES = 14, BITSPIXEL = 12, NUMCOLORS = 24 };
int GetDeviceCaps(int index);
unsigned GetDoubleClickTime();
// Makes every window on the screen repaint itself, which removes whatever
// was drawn over it.
void InvalidateScreen();
Hwnd GetActiveWindow();
bool GetWindowFrame(Hwnd hwnd, Rect& frame);
// The focused window's caret in screen coordinates; false when there is none.
bool GetCaretScreenPos(Point& p);

// Forgets the hooks, the pointer counter and the interest (between tests).
void ResetInput();

}  // namespace platform::user
