// The simulated desktop: a back-end in memory on which every behaviour of
// the program is tested.
//
// It has a framebuffer with a desktop background, windows of made-up
// applications that paint themselves, our pop-up windows composited above
// them, a pointer, buttons and keys driven by a script at virtual times, a
// focus and a caret, and a virtual clock that moves only when advance() is
// called. Every input event is offered to the installed hooks first and,
// unless swallowed, delivered to the application under the pointer (mouse)
// or with the focus (keys), which logs it.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/gdi/surface.h"
#include "platform/ports/signal_line.h"
#include "platform/ports/waveform.h"
#include "platform/user/dialogs.h"
#include "platform/user/window.h"

namespace platform::sim {

enum class Button { Left, Right };

struct AppSpec {
  std::string caption;
  Rect frame;                    // screen coordinates, caption bar included
  ColorRef background = 0xFFFFFF;
  int hatch = -1;                // HS_* pattern over the background, or -1
  std::vector<std::string> lines;  // text lines of the page
};

// One input event as an application received it.
struct Received {
  unsigned message = 0;  // WM_MOUSEMOVE, WM_LBUTTONDOWN, ..., WM_KEYDOWN, WM_KEYUP
  Point pt;              // mouse events: the pointer
  int vk = 0;            // key events
  unsigned scan = 0;     // key events: the scan code an injection carried
  bool injected = false;
  std::uint32_t time = 0;
};

// A run of a receiver line timed in microseconds.
struct TimedRun {
  ports::Level level = ports::Level::Idle;
  std::uint64_t us = 0;
};

struct ShownBox {
  user::Hwnd owner = 0;
  std::string text;
  std::string caption;
  unsigned style = 0;
  int answer = 0;
};

class Desktop final : public Backend {
 public:
  static constexpr int kCaptionHeight = 20;
  static constexpr int kLineHeight = 16;

  explicit Desktop(int width = 640, int height = 480);
  ~Desktop() override;
  Desktop(const Desktop&) = delete;
  Desktop& operator=(const Desktop&) = delete;

  // ---- the clock ----
  // Moves the virtual clock by ms, firing timers, multimedia-timer callbacks
  // and scripted input in time order and handing every posted message to its
  // window on the way.
  void advance(std::uint32_t ms);
  // Hands out the queued messages and pending injected input without moving the clock.
  void settle();
  // The clock counts microseconds (nowUs()); timeGetTime reads whole
  // milliseconds of it.

  // ---- receiver lines ----
  // What the port of a code reads (both game codes share one device); a
  // port with nothing attached reads idle. A line the driver opened reads
  // whatever is attached now, also when it was attached later.
  // A line played poll by poll (a WaveformLine, say): only its levels count.
  void attachLine(int portCode, std::unique_ptr<ports::SignalLine> line);
  // Runs timed in microseconds from now, idle after the last.
  void attachTimedLine(int portCode, const std::vector<TimedRun>& runs);
  // Unplugged: idle from `afterUs` from now on.
  void unplugLine(int portCode, std::uint64_t afterUs = 0);
  // Bits outside the signal mask, which a reader must mask away; with
  // `everyOther`, polls alternate between the two (other lines toggling).
  void setLineOtherBits(int portCode, std::uint8_t bits, std::optional<std::uint8_t> everyOther = std::nullopt);
  std::uint64_t linePolls(int portCode) const;
  // Virtual time a poll costs, and a round of the empty loop (default 1 us each).
  void setPollCost(std::uint64_t us) { pollCostUs_ = us; }
  void setLoopCost(std::uint64_t us) { loopCostUs_ = us; }
  // Pixels the pointer moves per mickey of injected relative motion (default 1).
  void setPixelsPerMickey(double scale) { pixelsPerMickey_ = scale; }
  // The waits the program made without handling messages (mm::WaitWithoutMessages),
  // each with the virtual time it began at and its length.
  struct Pause {
    std::uint32_t start = 0, ms = 0;
  };
  const std::vector<Pause>& pauses() const { return pauses_; }
  // Called at the beginning (elapsed 0) and at the end (elapsed = the wait's
  // length) of every such wait, so that a test sees the screen meanwhile.
  std::function<void(std::uint32_t elapsed)> whilePaused;

  // ---- applications ----
  user::Hwnd addApplication(const AppSpec& page);  // on top, active and focused
  void activate(user::Hwnd app);                    // raise, activate, focus
  void setCaret(user::Hwnd app, Point clientPos);   // relative to the page below the caption
  void hideCaret(user::Hwnd app);
  // An iconic application stays active but has no frame on the screen.
  void setIconic(user::Hwnd app, bool iconic);
  const std::vector<Received>& received(user::Hwnd app) const;
  user::Hwnd focus() const { return focus_; }
  user::Hwnd applicationAt(Point p) const;

  // ---- the input script; times are relative to the current virtual time ----
  void moveAt(std::uint32_t t, Point p);
  void pressAt(std::uint32_t t, Button b);
  void releaseAt(std::uint32_t t, Button b);
  void keyDownAt(std::uint32_t t, int vk);
  void keyUpAt(std::uint32_t t, int vk);
  // Press at t and release `hold` ms later.
  void clickAt(std::uint32_t t, Button b, std::uint32_t hold = 50);
  void keyStrokeAt(std::uint32_t t, int vk, std::uint32_t hold = 30);
  std::size_t scriptedEvents() const { return script_.size(); }
  // Everything the program injected, in order, as it was asked for.
  const std::vector<InjectedInput>& injections() const { return injections_; }
  // The program is busy from t for ms: it handles no message meanwhile,
  // while input still reaches the hooks and their messages queue up.
  void stallAt(std::uint32_t t, std::uint32_t ms);

  // ---- the pointer ----
  Point pointer() const { return pointer_; }
  // The shape set last (null: the standard arrow), and the desktop's arrow replacement.
  const user::CursorImage* pointerShape() const { return shape_; }
  const user::CursorImage* arrowReplacement() const { return arrow_; }
  // How often the desktop's arrow was replaced or restored.
  int arrowRequests() const { return arrowRequests_; }
  bool pointerShown() const { return cursorShown_; }

  // ---- sounds: every request, and whether it could play ----
  const std::vector<std::pair<std::string, bool>>& sounds() const { return sounds_; }

  // ---- services with a face ----
  // Queued answers; without one the first button is chosen, except that a
  // Retry/Cancel box is cancelled (retrying the same failure for ever helps no test).
  void answerNextBox(int button);
  const std::vector<ShownBox>& boxes() const { return boxes_; }
  // Called while each box is up, as the presenter would act then.
  std::function<void(const ShownBox&)> whileBoxShown;
  const std::vector<unsigned>& beeps() const { return beeps_; }
  void answerNextFileDialog(const std::string& path);  // empty: cancel
  // Every open-file dialog asked for, as asked (path: the field's first text).
  const std::vector<user::OpenFileName>& fileDialogs() const { return fileDialogs_; }
  // Whether the help page opens (a page present and a viewer started).
  void setHelpOpens(bool opens) { helpOpens_ = opens; }
  // What the presenter types into the field dialogs, one entry per OK, in
  // order (the text replaces the field's); nothing is Esc, and so is an
  // empty queue. `duringNextDialog` runs once while the next dialog is open.
  void typeIntoDialog(std::optional<std::string> text) { dialogTexts_.push_back(std::move(text)); }
  void duringNextDialog(std::function<void()> f) { duringDialog_ = std::move(f); }
  struct ShownDialog {
    std::string caption;
    unsigned fieldId = 0;
    int limit = 0;
    std::string text;  // the field's first text
    user::Hwnd field = 0;
    Point okCentre;
    std::vector<std::string> okTexts;  // the texts OK was pressed with
  };
  const std::vector<ShownDialog>& fieldDialogs() const { return dialogs_; }
  bool fieldDialogOpen() const { return dialogOpen_; }
  const std::vector<std::pair<std::string, unsigned>>& helpCalls() const { return help_; }
  const std::vector<std::string>& traceLines() const { return trace_; }
  HookInterest interest() const { return interest_; }
  // The main window's icon: shown or not, and the presenter's choices on it.
  bool mainIconShown() const { return mainIcon_ != 0; }
  void chooseConfiguration();  // "Configuration" on the icon's menu
  void chooseClose();          // closing on the icon's menu

  // ---- the screen ----
  gdi::Surface& framebuffer() { return *framebuffer_; }
  ColorRef pixel(int x, int y) const;
  // The box of the owned pixels; empty when nothing of ours is on the screen.
  Rect ownedBox() const;
  bool savePng(const std::string& path) const;
  int repaints() const { return repaints_; }
  // How many times the content of a pop-up went onto the screen after a write.
  int popupTransfers() const { return popupTransfers_; }
  void setDisplayCaps(int colors, int planes, int bitsPerPixel) { caps_ = {colors, planes, bitsPerPixel}; }
  // Makes bitmap creation fail for surfaces of at least `pixels` pixels, or
  // from the `call`-th creation on (1 = the next one); 0 turns that rule off.
  void failBitmapsFrom(long long pixels, int call = 0);
  // Makes every new multimedia timer fail (timeSetEvent returns 0).
  void failTimerEvents(bool fail) { failTimers_ = fail; }
  bool timerEventsAvailable() override { return !failTimers_; }
  // Makes every new window timer fail (SetTimer returns 0).
  void failWindowTimers(bool fail) { failWindowTimers_ = fail; }
  bool windowTimersAvailable() override { return !failWindowTimers_; }
  // The wall clock: set to h:m:s now, it moves on with the virtual clock.
  void setTimeOfDay(int hour, int minute, int second);
  TimeOfDay timeOfDay() override;

  // ---- Backend ----
  std::uint32_t now() override;
  std::uint64_t nowUs() override { return nowUs_; }
  void wake() override {}
  void messageHandled() override;
  // Moves the clock by exactly ms, running the multimedia-timer callbacks due
  // meanwhile; no message is handled and no scripted input delivered.
  void pause(std::uint32_t ms) override;
  gdi::Surface* screen() override { return framebuffer_.get(); }
  void invalidateScreen() override;
  Point cursorPos() override { return pointer_; }
  void setCursorPos(Point p) override;
  void setCursorShape(const user::CursorImage* shape) override { shape_ = shape; }
  void setCursorShown(bool shown) override { cursorShown_ = shown; }
  void replaceStandardArrow(const user::CursorImage* shape) override {
    arrow_ = shape;
    ++arrowRequests_;
  }
  bool playSound(const std::string& path) override;
  bool keyDown(int vk) override;
  std::vector<ButtonChange> buttonChanges() override;
  void waitButtonChange(std::uint64_t afterSeq, std::uint32_t until) override;
  void inject(const InjectedInput& input) override;
  void injectNow(const InjectedInput& input) override;
  std::unique_ptr<ports::SignalLine> openSignalLine(int portCode) override;
  void emptyLoop(std::uint64_t rounds) override;
  void setHookInterest(HookInterest interest) override { interest_ = interest; }
  void windowCreated(user::Hwnd hwnd, const user::WindowDesc& desc) override;
  void windowDestroyed(user::Hwnd hwnd) override;
  void windowShown(user::Hwnd hwnd, bool shown) override;
  gdi::Surface* windowSurface(user::Hwnd hwnd) override;
  void windowUpdatesHeld(user::Hwnd hwnd, bool held) override;
  DisplayCaps displayCaps() override { return caps_; }
  void mainWindowIconic(user::Hwnd hwnd, bool iconic, const std::string&) override { mainIcon_ = iconic ? hwnd : 0; }
  user::Hwnd activeWindow() override { return active_; }
  bool windowFrame(user::Hwnd hwnd, Rect& frame) override;
  bool caretPos(Point& p) override;
  int messageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) override;
  void beep(unsigned type) override { beeps_.push_back(type); }
  bool openFileDialog(user::OpenFileName& request) override;
  bool help(const std::string& file, unsigned command) override {
    help_.emplace_back(file, command);
    return command == user::HELP_QUIT || helpOpens_;
  }
  std::optional<std::string> fieldDialog(const user::FieldDialog& dialog, user::Hwnd field) override;
  void endFieldDialog() override { endDialog_ = true; }
  void trace(const std::string& line) override { trace_.push_back(line); }
  // What the platform check reports; empty: nothing is missing.
  void setPlatformCheck(const std::string& text) { platformCheck_ = text; }
  std::string platformCheck() override { return platformCheck_; }
  std::string desktopName() override { return "sim-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)); }

 private:
  struct Input {
    enum Kind { Move, Down, Up, KeyDown, KeyUp } kind;
    std::uint32_t time;
    Point pt;
    int vk;  // VK_LBUTTON / VK_RBUTTON for buttons
    bool injected;
    std::uint64_t order;
    bool unhooked = false;  // the program's own input for the application: not offered to the hooks
    unsigned scan = 0;
  };
  struct App {
    user::Hwnd hwnd;
    AppSpec page;
    std::vector<Received> log;
    bool caret = false;
    Point caretPos;
    bool iconic = false;
  };
  struct Popup;
  class SimLine;
  struct TimedSpan {
    ports::Level level;
    std::uint64_t start, end;  // microseconds of the clock
  };
  struct AttachedLine {
    std::unique_ptr<ports::SignalLine> polled;
    std::vector<TimedSpan> timed;
    std::size_t next = 0;
    std::uint64_t unpluggedAt = UINT64_MAX;  // clock time from which it reads idle
    std::uint8_t otherBits = 0, otherBitsOdd = 0;
    std::uint64_t polls = 0;
  };

  std::uint32_t nowMs() const { return static_cast<std::uint32_t>(nowUs_ / 1000); }
  // The clock's microsecond at which millisecond t (near now) begins.
  std::uint64_t usOfMs(std::uint32_t t) const;
  std::uint8_t pollLine(const std::string& device, const ports::PortInfo& port);
  int Scaled(int mickeys) const;

  void schedule(Input in);
  void deliver(const Input& in);
  void flushInjected();
  void paintApps(const Rect& area);
  void compositePopups(const Rect& area);
  void repaint(const Rect& area);
  App* app(user::Hwnd hwnd);
  const App* app(user::Hwnd hwnd) const;

  std::unique_ptr<gdi::Surface> framebuffer_;
  ColorRef desktopColor_ = 0x808000;
  std::uint64_t nowUs_ = 1'000'000;
  std::vector<Pause> pauses_;
  int hookDepth_ = 0;  // while a hook runs, every clock reading moves the clock by 1 ms
  std::uint64_t order_ = 0;
  std::vector<Input> script_;  // sorted by time, then order
  std::deque<Input> injected_;
  std::vector<InjectedInput> injections_;
  bool delivering_ = false;
  std::uint32_t stallFrom_ = 0, stallUntil_ = 0;  // the program is busy in [from, until)
  bool stalled() const;

  std::vector<App> apps_;  // bottom to top
  user::Hwnd active_ = 0, focus_ = 0;
  std::vector<std::unique_ptr<Popup>> popups_;  // in creation order; later ones lie above
  int popupTransfers_ = 0;

  Point pointer_{320, 240};
  const user::CursorImage* shape_ = nullptr;
  const user::CursorImage* arrow_ = nullptr;
  int arrowRequests_ = 0;
  std::vector<std::pair<std::string, bool>> sounds_;
  bool cursorShown_ = true;
  std::map<int, bool> down_;  // buttons and keys as delivered
  std::deque<ButtonChange> changes_;  // the delivered button changes, the latest few hundred
  std::uint64_t nextChange_ = 1;

  std::deque<int> boxAnswers_;
  std::vector<ShownBox> boxes_;
  std::vector<unsigned> beeps_;
  std::deque<std::string> fileAnswers_;
  std::deque<std::optional<std::string>> dialogTexts_;
  std::function<void()> duringDialog_;
  std::vector<ShownDialog> dialogs_;
  bool dialogOpen_ = false, endDialog_ = false;
  std::vector<std::pair<std::string, unsigned>> help_;
  std::vector<user::OpenFileName> fileDialogs_;
  bool helpOpens_ = true;
  std::vector<std::string> trace_;
  HookInterest interest_ = HookInterest::None;
  DisplayCaps caps_;
  int repaints_ = 0;
  long long failPixels_ = 0;
  int failCall_ = 0, creations_ = 0;
  bool failTimers_ = false;
  bool failWindowTimers_ = false;
  std::uint32_t dayStartMs_ = 0;  // the virtual time at which the wall clock showed 0:00:00
  user::Hwnd mainIcon_ = 0;
  std::string platformCheck_;
  std::map<std::string, AttachedLine> lines_;
  std::uint64_t pollCostUs_ = 1, loopCostUs_ = 1;
  double pixelsPerMickey_ = 1.0;
};

}  // namespace platform::sim
