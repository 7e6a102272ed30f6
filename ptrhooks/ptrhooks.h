// The exports of the hook library, with C linkage. The program calls
// SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS and REMOVEHOOKS;
// MOUSEPROC and KEYBOARDPROC are the hook procedures the library installs;
// INSTALLDRIVER and REMOVEDRIVER start and stop the receiver driver.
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
// Starts the receiver driver on the port of portCode (0 to 9; any other code
// keeps the port chosen before); does nothing while the driver runs.
PTRHOOKS_EXPORT void INSTALLDRIVER(std::uint8_t portCode);
// Stops the driver, releases the buttons it holds and closes the port.
PTRHOOKS_EXPORT void REMOVEDRIVER();
PTRHOOKS_EXPORT std::int16_t WEP(std::int16_t exitCode);

}  // extern "C"
