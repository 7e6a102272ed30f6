// The real desktop of an X11 session as the platform's back-end.
//
// It draws on the screen (the root window, or an overlay when a compositing
// manager runs), holds input for the hooks through grabs, injects through
// XTest, runs the program's loop on Qt's event loop and gives the services
// with a face their Qt dialogs. This header needs no X11 or Qt header.
#pragma once

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/backend.h"
#include "platform/mm/sdl_sound_player.h"

struct _XDisplay;

namespace platform::x11 {

class Screen;
class Popups;
class Input;
class Pointer;
class Loop;
class MmTimerThread;
class MainIcon;
class Injector;

class X11Desktop final : public Backend {
 public:
  // Connects to `display` (empty: $DISPLAY) and installs itself as the
  // back-end; ok() tells whether that worked.
  explicit X11Desktop(const std::string& display = {});
  ~X11Desktop() override;
  X11Desktop(const X11Desktop&) = delete;
  X11Desktop& operator=(const X11Desktop&) = delete;

  bool ok() const { return ok_; }
  // Why the back-end is not ok, for the presenter; empty when it is.
  std::string failure() const;
  // Runs Qt's event loop (a QApplication must exist) until it quits.
  int run();
  // When the X server goes away (the session ends, the display is closed):
  // `lost` runs once, and the process ends with status 0.
  void onConnectionLost(std::function<void()> lost);
  // Without Qt's loop: waits up to `ms` for X events, posted messages or a
  // due timer, then handles whatever is there.
  void processEvents(int ms = 0);

  // What is in force: the presentation, and the interest the grabs held stand for.
  bool composited() const;
  HookInterest appliedInterest() const;
  bool grabsSuspended() const;
  // Every interest and injection handed to the input thread has been applied.
  bool inputSettled() const;

  // ---- Backend ----
  std::uint32_t now() override;
  void wake() override;
  void messageHandled() override;
  void mmTimersChanged() override;
  gdi::Surface* screen() override;
  void invalidateScreen() override;
  Point cursorPos() override;
  bool inputPosition(Point& p) override;
  void setCursorPos(Point p) override;
  void setCursorShape(const user::CursorImage* shape) override;
  void setCursorShown(bool shown) override;
  void replaceStandardArrow(const user::CursorImage* shape) override;
  bool playSound(const std::string& path) override;
  bool keyDown(int vk) override;
  std::vector<ButtonChange> buttonChanges() override;
  void waitButtonChange(std::uint64_t afterSeq, std::uint32_t until) override;
  void inject(const InjectedInput& input) override;
  void injectNow(const InjectedInput& input) override;
  void setHookInterest(HookInterest interest) override;
  void windowCreated(user::Hwnd hwnd, const user::WindowDesc& desc) override;
  void windowDestroyed(user::Hwnd hwnd) override;
  void windowShown(user::Hwnd hwnd, bool shown) override;
  gdi::Surface* windowSurface(user::Hwnd hwnd) override;
  void windowUpdatesHeld(user::Hwnd hwnd, bool held) override;
  gdi::Bitmap windowBitmap(user::Hwnd hwnd) override;
  bool swapWindowContent(user::Hwnd hwnd, gdi::BitmapObject& bitmap) override;
  DisplayCaps displayCaps() override;
  user::Hwnd activeWindow() override;
  bool windowFrame(user::Hwnd hwnd, Rect& frame) override;
  bool caretPos(Point& p) override;
  int messageBox(user::Hwnd owner, const std::string& text, const std::string& caption, unsigned style) override;
  void beep(unsigned type) override;
  bool openFileDialog(user::OpenFileName& request) override;
  bool help(const std::string& file, unsigned command) override;
  std::optional<std::string> fieldDialog(const user::FieldDialog& dialog, user::Hwnd field) override;
  void endFieldDialog() override;
  void endMessageBoxes() override;
  void trace(const std::string& line) override;
  std::string platformCheck() override;
  std::string desktopName() override;
  void mainWindowIconic(user::Hwnd hwnd, bool iconic, const std::string& caption) override;

 private:
  void service();
  void handleXEvents();

  std::string displayName_;
  bool ok_ = false;
  _XDisplay* dpy_ = nullptr;
  std::unique_ptr<Screen> screen_;
  std::unique_ptr<Popups> popups_;
  std::unique_ptr<Input> input_;
  std::unique_ptr<Pointer> pointer_;
  std::unique_ptr<Loop> loop_;
  std::unique_ptr<MmTimerThread> mmTimers_, ownMmTimers_;
  std::unique_ptr<Injector> injector_;
  std::unique_ptr<MainIcon> mainIcon_;
  mm::SdlSoundPlayer sound_;
  // The X cursor our grabs show now.
  unsigned long grabCursor_ = 0;
  // Windows of other programs that the platform handed out handles for.
  std::map<unsigned long, user::Hwnd> foreign_;
  int serving_ = 0;
  std::atomic<bool> inLoop_{false};
};

}  // namespace platform::x11
