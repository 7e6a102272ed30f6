// The library's exports other than the hook procedures.
#include <algorithm>
#include <cstring>

#include "platform/mm/timers.h"
#include "ptrhooks/driver.h"
#include "ptrhooks/motion.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {

namespace {
LibraryState state;
}  // namespace

LibraryState& State() { return state; }

void ResetLibraryState() {
  state = LibraryState{};
  ResetDriverState();
}

platform::HookInterest InterestFor(std::uint8_t currentTool) {
  switch (currentTool) {
    case kToolIdle: return platform::HookInterest::RightButton;
    case kToolKeyboard:
    case kToolKeypad:
    case kToolKeyboardWindow: return platform::HookInterest::Pointer;
    default: return platform::HookInterest::PointerAndKeyboard;  // slide shows, preview, running tools
  }
}

void Post(unsigned message, platform::user::WParam wParam, platform::user::LParam lParam) {
  platform::user::PostMessage(state.walkaround, message, wParam, lParam);
}

}  // namespace ptrhooks

using namespace ptrhooks;
namespace user = platform::user;

extern "C" {

void SETWALKAROUNDWINDOWHANDLE(user::Hwnd window, std::uintptr_t) {
  user::InterruptGuard lock(user::InterruptLock());
  state.walkaround = window;
  const int width = user::GetSystemMetrics(user::SM_CXSCREEN);
  const int height = user::GetSystemMetrics(user::SM_CYSCREEN);
  state.ScreenWidth = static_cast<std::int16_t>(width);
  state.ScreenMaxX = static_cast<std::int16_t>(width - 1);
  state.ScreenMaxY = static_cast<std::int16_t>(height - 1);
  // mouse_event is an ordinary call of the platform; there is no entry point to look up.
}

void UPDATESTATUS(std::uint8_t currentTool, std::uint8_t toolRunning, const TriggerTable* triggers,
                  std::int16_t tracking) {
  bool hooked;
  {
    // The caller normally holds the lock already; taking it again costs
    // nothing and keeps a caller that does not from racing the hooks.
    user::InterruptGuard lock(user::InterruptLock());
    state.CurrentTool = currentTool;
    state.ToolRunning = toolRunning;
    if (triggers) std::memcpy(&state.Triggers, triggers, sizeof(TriggerTable));
    const auto& e = state.Triggers.Entries;
    state.OnlyShortClick = e[0].Tool == 0 && e[2].Tool == 0 && e[3].Tool == 0 && e[4].Tool == 0;
    state.Tracking = std::clamp<std::int16_t>(tracking, 0, 10);
    ComputeSpeeds();
    hooked = state.mouseHook != 0;
  }
  // A real desktop can withhold only input it grabbed in advance: say which.
  if (hooked) user::SetHookInterest(InterestFor(currentTool));
}

void INSTALLHOOKS() {
  platform::mm::timeBeginPeriod(50);
  {
    user::InterruptGuard lock(user::InterruptLock());
    state.mouseHook = user::SetWindowsHookEx(user::WH_MOUSE, MOUSEPROC);
    state.keyboardHook = user::SetWindowsHookEx(user::WH_KEYBOARD, KEYBOARDPROC);
  }
  user::SetHookInterest(InterestFor(state.CurrentTool));
}

void REMOVEHOOKS() {
  {
    user::InterruptGuard lock(user::InterruptLock());
    user::UnhookWindowsHookEx(state.mouseHook);
    user::UnhookWindowsHookEx(state.keyboardHook);
    state.mouseHook = state.keyboardHook = 0;
  }
  user::SetHookInterest(platform::HookInterest::None);
  platform::mm::timeEndPeriod(50);
}

std::int16_t WEP(std::int16_t) { return 1; }

}  // extern "C"
