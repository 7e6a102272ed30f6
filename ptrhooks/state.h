// The library's one state, shared by the exports, both hook procedures and
// the timer callbacks. Internal to the library.
#pragma once

#include <array>
#include <cstdint>

#include "platform/types.h"
#include "platform/user/input.h"
#include "ptrhooks/trigger_table.h"

namespace ptrhooks {

struct LibraryState {
  // Set by the exports.
  platform::user::Hwnd walkaround = 0;
  std::uint8_t CurrentTool = 44;  // Idle
  std::uint8_t ToolRunning = 0;
  TriggerTable Triggers{};
  bool OnlyShortClick = false;
  std::int16_t Tracking = 0;
  std::int16_t ScreenWidth = 0;
  std::int16_t ScreenMaxX = 0;
  std::int16_t ScreenMaxY = 0;
  platform::user::HookHandle mouseHook = 0;
  platform::user::HookHandle keyboardHook = 0;

  // The hooks' own.
  bool SwallowLeftUp = false;
  bool SwallowRightUp = false;
  bool SwallowLeftUntilDown = false;
  bool SwallowRightUntilDown = false;
  unsigned LeftRepeatTimer = 0;
  unsigned RightRepeatTimer = 0;
  std::int32_t LeftRepeatCount = 1;
  std::int32_t RightRepeatCount = 1;
  std::int16_t LastHookResult = 0;
  std::int16_t LastHookCode = 0;
  std::uint16_t LastMouseMessage = 0;
  platform::Point LastCursorPos{};
  std::array<std::uint32_t, 12> LastKeyPost{};

};

LibraryState& State();

// Puts the state back as it is when the library is loaded (for tests of the
// library's static build; the shared library does not export it).
void ResetLibraryState();

// The input the library may swallow in its current state.
platform::HookInterest InterestFor(std::uint8_t currentTool);

// Posts to the walkaround window.
void Post(unsigned message, platform::user::WParam wParam, platform::user::LParam lParam);

}  // namespace ptrhooks
