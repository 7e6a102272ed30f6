// The exports of the hook library, with C linkage. The program calls
// SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS and REMOVEHOOKS;
// MOUSEPROC and KEYBOARDPROC are the hook procedures the library installs.
#pragma once

#include <cstdint>

#include "platform/user/window.h"
#include "ptrhooks/messages.h"
#include "ptrhooks/trigger_table.h"

#define PTRHOOKS_EXPORT __attribute__((visibility("default")))

extern "C" {

// Binds the library to the window that receives every report; must come first.
PTRHOOKS_EXPORT void SETWALKAROUNDWINDOWHANDLE(platform::user::Hwnd window, std::uintptr_t task);
// Hands the program's state to the library: the current tool, the running
// flag, the 45 bytes of the trigger table and the tracking level. The caller
// holds the interrupt lock around it.
PTRHOOKS_EXPORT void UPDATESTATUS(std::uint8_t currentTool, std::uint8_t toolRunning,
                                  const ptrhooks::TriggerTable* triggers, std::int16_t tracking);
PTRHOOKS_EXPORT platform::user::LResult MOUSEPROC(int code, platform::user::WParam message,
                                                  platform::user::LParam info);
PTRHOOKS_EXPORT platform::user::LResult KEYBOARDPROC(int code, platform::user::WParam vk,
                                                     platform::user::LParam flags);
PTRHOOKS_EXPORT void INSTALLHOOKS();
PTRHOOKS_EXPORT void REMOVEHOOKS();
PTRHOOKS_EXPORT std::int16_t WEP(std::int16_t exitCode);

}  // extern "C"
