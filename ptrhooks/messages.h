// The messages the hook library posts to the walkaround window, and the
// codes they carry.
#pragma once

#include "platform/user/window.h"

namespace ptrhooks {

constexpr unsigned UM_HOOKEVENT = platform::user::WM_USER + 100;  // 0x0464
constexpr unsigned UM_HOOKINPUT = platform::user::WM_USER + 101;  // 0x0465
constexpr unsigned UM_HOOKTRACE = platform::user::WM_USER + 102;  // 0x0466, the program's own trace
constexpr unsigned UM_RECEIVERCODE = platform::user::WM_USER + 103;  // 0x0467

// UM_HOOKEVENT codes.
enum : unsigned {
  kLeftPress = 2,
  kLeftRelease = 11,  // lParam: the left repeat count
  kRightPress = 12,
  kRightRelease = 21,  // lParam: the right repeat count
  kTrackingDown = 27,
  kTrackingUp = 28,
  kTriggerNone = 150,
  kTriggerShortClick = 151,
  kTriggerLongClick = 152,
  kTriggerDoubleClick = 153,
  kTriggerRightLeft = 154,
  kPreviewPress = 201,
};

// UM_HOOKINPUT codes.
enum : unsigned {
  kPointerMoved = 1,
  kLeftHeld = 24,   // lParam: count 1, 2, 3, ...
  kRightHeld = 25,  // lParam: count 1, 2, 3, ...
  // 101 .. 111 and 113: navigation keys; lParam: the keystroke flags' bits 30 and 31.
  kKeyLeft = 101,
  kKeyRight = 102,
  kKeyUp = 103,
  kKeyDown = 104,
  kKeyPageDown = 105,
  kKeyPageUp = 106,
  kKeyHome = 107,
  kKeyEnd = 108,
  kKeyInsert = 109,
  kKeyDelete = 110,
  kKeySpace = 111,
  kKeyEscape = 113,
};

// Values of CurrentTool that the library tells apart.
enum : unsigned char {
  kToolCountdown = 42,
  kToolIdle = 44,
  kToolManualSlideshow = 54,
  kToolKeyboard = 67,
  kToolSlidePreview = 68,
  kToolKeypad = 71,
  kToolKeyboardWindow = 75,
};

}  // namespace ptrhooks
