// Windows, message tables, the message queue and window timers.
//
// A window is a handle with a message table. Messages posted to a window go
// into the platform's one queue, from any thread and without waiting; the
// back-end's loop hands them out one at a time. Sending calls the handler at
// once. Timers post WM_TIMER with their id.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/gdi/objects.h"
#include "platform/types.h"

namespace platform::gdi {
class Dc;
}

namespace platform::user {

using Hwnd = std::uint32_t;  // 0 is no window
using WParam = std::uintptr_t;
using LParam = std::intptr_t;
using LResult = std::intptr_t;

// A window shown through a toolkit's widget (its face) marks that widget
// with its handle in the property of this name, so that the boxes and
// dialogs it owns open over it.
inline constexpr char kFaceProperty[] = "orvantaWindow";

enum : unsigned {
  WM_DESTROY = 0x0002,
  WM_PAINT = 0x000F,
  WM_CLOSE = 0x0010,
  WM_QUERYENDSESSION = 0x0011,
  WM_ENDSESSION = 0x0016,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_COMMAND = 0x0111,
  WM_TIMER = 0x0113,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_USER = 0x0400,
};

struct Msg {
  Hwnd hwnd = 0;
  unsigned message = 0;
  WParam wParam = 0;
  LParam lParam = 0;
  std::uint32_t time = 0;
  // Where the pointer was when the message was posted (the last input the
  // back-end saw), when the back-end knew it without asking the desktop.
  Point pt{};
  bool ptKnown = false;
};

// Maps message numbers, and the control ids of WM_COMMAND, to handlers.
class MessageTable {
 public:
  using Handler = std::function<LResult(Hwnd, WParam, LParam)>;
  void on(unsigned message, Handler handler);
  // WM_COMMAND with this control id in the low word of wParam.
  void onCommand(unsigned id, Handler handler);
  // Handles the message; false when the table has no entry for it.
  bool handle(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam, LResult& result) const;

 private:
  std::function<bool(Hwnd, unsigned, WParam, LParam, LResult&)> chain_;
};

enum class WindowKind {
  Main,         // the program's main window
  Popup,        // our top-most pop-up windows (slide show, keyboard window)
  Application,  // another program's window (the simulated desktop's)
};

struct WindowDesc {
  WindowKind kind = WindowKind::Main;
  std::string caption;
  Rect rect;  // screen coordinates
  // A pop-up that input passes through to the windows below it (the
  // keyboard window: keys go to the focused application, never to it).
  bool passesInput = false;
};

Hwnd CreateWindowObject(const WindowDesc& desc, MessageTable table);
// Sends WM_DESTROY, drops the window's timers and queued messages, and frees the handle.
void DestroyWindow(Hwnd hwnd);
bool IsWindow(Hwnd hwnd);
MessageTable* Handlers(Hwnd hwnd);
WindowDesc* Describe(Hwnd hwnd);

enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOWMAXIMIZED = 3, SW_SHOWMINNOACTIVE = 7, SW_SHOWNA = 8,
             SW_RESTORE = 9 };
// Shows (never activating: our windows never take the focus) or hides a
// window. The main window is shown either as an icon (SW_SHOWMINNOACTIVE:
// the desktop's tray icon, or an iconic window where there is no tray) or
// restored (SW_RESTORE, SW_SHOWNORMAL: its configuration screen).
bool ShowWindow(Hwnd hwnd, int command);
bool IsWindowVisible(Hwnd hwnd);
bool IsIconic(Hwnd hwnd);
// The client size; an iconic window's is its icon's, 32 x 32.
Size GetClientSize(Hwnd hwnd);
// Messages the platform sends to the main window for the presenter's
// choices on its icon: "Configuration" restores it, closing asks it to close.
enum : unsigned { WM_SYSCOMMAND = 0x0112 };
enum : WParam { SC_RESTORE = 0xF120, SC_CLOSE = 0xF060 };
// A context for the whole screen (hwnd 0) or for one of our pop-up windows;
// null when there is none. The context must not outlive the message being handled.
std::unique_ptr<gdi::Dc> GetDC(Hwnd hwnd);
// Between these two calls a pop-up's writes go into its content only; the
// end shows all of them together, in one transfer, so that a paint made of
// several writes never shows its steps. Calls on other windows do nothing.
void HoldWindowUpdates(Hwnd hwnd);
void ReleaseWindowUpdates(Hwnd hwnd);
// A picture made ready before a pop-up shows it: a bitmap of the window's
// size (empty for a window that is none of our pop-ups) that the window
// takes as its content without a copy. SwapWindowBitmap makes the bitmap's
// picture the window's content, shown in one transfer that takes away what
// tools drew over the window; the bitmap then holds the window's previous
// content. False, and nothing changed, when the bitmap is not a colour
// bitmap of the window's size or is selected into a context.
gdi::Bitmap CreateWindowBitmap(Hwnd hwnd);
bool SwapWindowBitmap(Hwnd hwnd, const gdi::Bitmap& bitmap);

// Safe from any thread; never waits. False when the window does not exist.
bool PostMessage(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam);
// Calls the handler at once; 0 when the window or its handler is missing.
LResult SendMessage(Hwnd hwnd, unsigned message, WParam wParam, LParam lParam);

enum : unsigned { PM_NOREMOVE = 0, PM_REMOVE = 1 };
// The oldest queued message for the window (0: any) whose number lies in
// [first, last] (both 0: any), removed with PM_REMOVE.
bool PeekMessage(Msg& msg, Hwnd hwnd, unsigned first, unsigned last, unsigned flags);
LResult DispatchMessage(const Msg& msg);
// Where the pointer was when the message being handled was posted, so that
// input handled late is handled where it happened; outside a message, or
// for a message posted without a known position, where the pointer is now.
Point GetMessagePos();
// Removes, unread, every queued message for the window with this number and
// wParam; returns how many there were.
int RemoveQueuedMessages(Hwnd hwnd, unsigned message, WParam wParam);
// Hands out every queued message, oldest first, including those posted by
// the handlers; returns how many were handled.
int DispatchPending();
std::size_t QueuedMessages();
// How long the oldest queued message has waited, in clock milliseconds.
std::uint32_t OldestMessageAge();

// Window timers: WM_TIMER(id) every `ms` milliseconds until killed. Setting
// a timer that exists restarts it with the new period.
unsigned SetTimer(Hwnd hwnd, unsigned id, unsigned ms);
bool KillTimer(Hwnd hwnd, unsigned id);
// The clock time of the next timer, if any.
bool NextTimerDue(std::uint32_t& due);
// Posts WM_TIMER for every timer due at `now` (once per timer, however late).
void PostDueTimers(std::uint32_t now);

// Forgets every window, message and timer (between tests).
void ResetWindows();

}  // namespace platform::user
