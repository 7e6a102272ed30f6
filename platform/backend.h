// What a back-end (the simulated desktop or the real X11 desktop) supplies
// to the platform's services. Exactly one back-end is installed at a time;
// the program and the tests reach it only through the services.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/gdi/objects.h"
#include "platform/gdi/surface.h"
#include "platform/types.h"
#include "platform/user/window.h"

namespace platform::user {
struct CursorImage;
struct FieldDialog;
struct OpenFileName;
}
namespace platform::ports {
class SignalLine;
}

namespace platform {

// Which input the hook owner may swallow in its current state; a real
// desktop must grab that input in advance to be able to withhold it.
enum class HookInterest {
  None,              // no hooks installed: nothing is held
  RightButton,       // a passive grab of the right button only
  Pointer,           // the whole pointer, the keyboard passes
  PointerAndKeyboard,
};

// An injected input event (keybd_event / mouse_event).
struct InjectedInput {
  enum Kind { Key, Mouse } kind = Key;
  // Key: the virtual-key code, the keyboard scan code and whether it is a release.
  int vk = 0;
  unsigned scan = 0;
  bool keyUp = false;
  // Mouse: MOUSEEVENTF_* flags and relative motion.
  unsigned flags = 0;
  int dx = 0, dy = 0;
  // The program's own input for the application (user::kInputForApplication):
  // delivered past the hooks and their grabs, never offered to them.
  bool forApplication = false;
};

// One change of the left or the right button, as the back-end saw it.
struct ButtonChange {
  std::uint64_t seq = 0;   // 1, 2, 3 ... in the order the changes happened
  std::uint32_t time = 0;  // the millisecond clock (timeGetTime)
  int vk = 0;              // VK_LBUTTON or VK_RBUTTON
  bool down = false;
};

// A time of the local day.
struct TimeOfDay {
  int hour = 0;  // 0..23
  int minute = 0;
  int second = 0;
  friend bool operator==(const TimeOfDay&, const TimeOfDay&) = default;
};

// The local time of day now, from the system's real-time clock.
TimeOfDay SystemTimeOfDay();

class Backend {
 public:
  virtual ~Backend() = default;

  // The millisecond clock of timeGetTime and of message times.
  virtual std::uint32_t now() = 0;
  // The same clock in microseconds, for the multimedia timers' deadlines
  // (by default the steady clock, which the real desktop's now() counts).
  virtual std::uint64_t nowUs();
  // A message was posted or a timer changed, possibly from another thread.
  virtual void wake() = 0;
  // The program handled one message from the queue.
  virtual void messageHandled() {}
  // The multimedia timers changed (from any thread).
  virtual void mmTimersChanged() {}
  // Whether a new multimedia timer may be made (a test may refuse them).
  virtual bool timerEventsAvailable() { return true; }
  // Waits ms milliseconds on the clock of now() without handling messages,
  // after everything drawn so far is on its way to the screen. The default
  // sleeps on the monotonic clock.
  virtual void pause(std::uint32_t ms);
  // Whether a new window timer may be made (a test may refuse them).
  virtual bool windowTimersAvailable() { return true; }
  // The local time of day.
  virtual TimeOfDay timeOfDay() { return SystemTimeOfDay(); }

  // The screen as one colour surface, and repainting every window on it.
  virtual gdi::Surface* screen() = 0;
  virtual void invalidateScreen() = 0;

  // The pointer.
  virtual Point cursorPos() = 0;
  // Where the pointer was at the last input event the back-end saw, for the
  // messages posted now (any thread, possibly under the interrupt lock: it
  // never waits for the desktop); false when the back-end does not know.
  virtual bool inputPosition(Point& p) {
    p = cursorPos();
    return true;
  }
  virtual void setCursorPos(Point p) = 0;
  // The pointer's shape; null is the standard arrow.
  virtual void setCursorShape(const user::CursorImage* shape) = 0;
  virtual void setCursorShown(bool shown) = 0;
  // The desktop-wide standard arrow: replaced by `shape`, or restored (null).
  virtual void replaceStandardArrow(const user::CursorImage* shape) = 0;

  // Starts playing a wave file and returns at once; false when it cannot play.
  virtual bool playSound(const std::string& path) = 0;

  // Input: whether a button or key is down now, injection, and the hook owner's interest.
  virtual bool keyDown(int vk) = 0;
  // The recent changes of the two buttons, oldest first (a bounded number:
  // the last few hundred or thousand), and a wait until one after `afterSeq` is known or the clock
  // reaches `until`. Without a history the wait sleeps to `until`.
  virtual std::vector<ButtonChange> buttonChanges() { return {}; }
  virtual void waitButtonChange(std::uint64_t afterSeq, std::uint32_t until);
  virtual void inject(const InjectedInput& input) = 0;
  // Injects at once, from any thread, as the hardware would: the hooks and
  // the grabs see it as real input, and the pointer has moved when it returns.
  virtual void injectNow(const InjectedInput& input) { inject(input); }
  virtual void setHookInterest(HookInterest interest) = 0;

  // The receiver line of a port code: the real desktop opens the port's
  // Linux device (under ports::DeviceDirectory()); the simulated desktop
  // hands out a line a test attached.
  virtual std::unique_ptr<ports::SignalLine> openSignalLine(int portCode);
  // Runs `rounds` rounds of an empty loop of 10 rounds, which the compiler
  // keeps (the receiver driver's rate measurement).
  virtual void emptyLoop(std::uint64_t rounds);

  // Our windows: made, shown or hidden, destroyed; the surface of a pop-up.
  virtual void windowCreated(user::Hwnd, const user::WindowDesc&) {}
  virtual void windowDestroyed(user::Hwnd) {}
  virtual void windowShown(user::Hwnd hwnd, bool shown) = 0;
  virtual gdi::Surface* windowSurface(user::Hwnd) { return nullptr; }
  // A pop-up's writes are held back (held) or shown together from now on
  // (released: what was held shows in one transfer).
  virtual void windowUpdatesHeld(user::Hwnd, bool /*held*/) {}
  // A bitmap of a pop-up's size that the pop-up can take as its content
  // without a copy (empty when the window is none of ours), and the exchange
  // of a pop-up's content with such a bitmap: the window shows the bitmap's
  // picture in one transfer, taking away what tools drew over it, and the
  // bitmap holds what the window showed before. False, and nothing changed,
  // when the bitmap does not fit (WindowContentFits). These defaults
  // exchange the pixels.
  virtual gdi::Bitmap windowBitmap(user::Hwnd hwnd);
  virtual bool swapWindowContent(user::Hwnd hwnd, gdi::BitmapObject& bitmap);
  // The main window became an icon (the tray icon or an iconic window, with
  // a menu offering "Configuration" and closing) or was restored (the icon
  // goes; the program shows its configuration screen itself).
  virtual void mainWindowIconic(user::Hwnd, bool /*iconic*/, const std::string& /*caption*/) {}

  // What the display reports of itself: colours (-1 for more than 256), planes, bits a pixel.
  struct DisplayCaps {
    int colors = -1;
    int planes = 1;
    int bitsPerPixel = 24;
  };
  virtual DisplayCaps displayCaps() { return {}; }

  // Windows of the desktop.
  virtual user::Hwnd activeWindow() = 0;
  virtual bool windowFrame(user::Hwnd hwnd, Rect& frame) = 0;
  virtual bool caretPos(Point& p) = 0;

  // Services with a face: message boxes, beeps, the open-file dialog, help and trace.
  virtual int messageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) = 0;
  virtual void beep(unsigned type) = 0;
  virtual bool openFileDialog(user::OpenFileName& request) = 0;
  virtual bool help(const std::string& file, unsigned command) = 0;
  // The one-field dialog (user::RunFieldDialog), its field known by `field`;
  // and closing the open one as Esc does.
  virtual std::optional<std::string> fieldDialog(const user::FieldDialog&, user::Hwnd /*field*/) { return {}; }
  virtual void endFieldDialog() {}
  // Closes the open message boxes as Esc does; may be called from any thread.
  virtual void endMessageBoxes() {}
  virtual void trace(const std::string& line) = 0;

  // A name of this desktop that tells it from others of the same user (the X display).
  virtual std::string desktopName() { return "desktop"; }

  // What the desktop lacks for the program to run (extensions, input another
  // program holds), as text for the presenter; empty when nothing is missing.
  virtual std::string platformCheck() { return {}; }
};

// Whether a bitmap can change places with a window's content: a colour
// bitmap of the same size, selected into no context.
bool WindowContentFits(const gdi::Surface& content, const gdi::BitmapObject& bitmap);

// Installs a back-end (nullptr: none). Without one, the services run on a
// quiet stand-in: a monotonic clock, no screen, no input.
void SetBackend(Backend* backend);
Backend& CurrentBackend();

}  // namespace platform
