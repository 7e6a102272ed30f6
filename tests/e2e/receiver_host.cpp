// Runs the receiver driver of the hook library on the X display, bound to a
// window of its own, as the program would if it started the driver:
//
//   receiver_host <port code> [<device dir>]
//
// It reports Idle with tracking 3, installs the driver on the port code
// (its device under <device dir>, /dev by default), prints "ready", then one
// line per message from the library ("UM_HOOKEVENT w l", "UM_RECEIVERCODE
// w l"), answering 27 and 28 with a new tracking level as the program does.
// A line "remove" on stdin calls REMOVEDRIVER, "install <code>" INSTALLDRIVER.
// End of input or SIGTERM: REMOVEDRIVER, and the host ends. A port that
// cannot be opened reads idle; the host prints why ("port 6: ...").
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/ports/signal_line.h"
#include "platform/user/input.h"
#include "platform/x11/desktop.h"
#include "ptrhooks/ptrhooks.h"

namespace {

namespace user = platform::user;

std::atomic<bool> quit{false};

void OnTerm(int) { quit = true; }

constexpr unsigned kCommand = user::WM_USER + 300;  // wParam 0: remove; 1: install lParam; 2: quit

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: receiver_host <port code> [<device dir>]\n");
    return 2;
  }
  const int code = std::atoi(argv[1]);
  if (argc > 2) platform::ports::SetDeviceDirectory(argv[2]);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  std::signal(SIGTERM, OnTerm);
  std::signal(SIGINT, OnTerm);

  platform::x11::X11Desktop desk;
  if (!desk.ok()) {
    std::fprintf(stderr, "receiver_host: %s\n", desk.failure().c_str());
    return 1;
  }

  ptrhooks::TriggerTable triggers{};
  std::int16_t tracking = 3;
  user::MessageTable table;
  table.on(ptrhooks::UM_HOOKEVENT, [&](user::Hwnd, user::WParam w, user::LParam l) {
    std::printf("UM_HOOKEVENT %lu %ld\n", static_cast<unsigned long>(w), static_cast<long>(l));
    if (w == ptrhooks::kTrackingDown || w == ptrhooks::kTrackingUp) {
      tracking = static_cast<std::int16_t>(std::clamp(tracking + (w == ptrhooks::kTrackingUp ? 1 : -1), 0, 10));
      user::InterruptGuard lock(user::InterruptLock());
      UPDATESTATUS(ptrhooks::kToolIdle, 0, &triggers, tracking);
    }
    return user::LResult{0};
  });
  table.on(ptrhooks::UM_RECEIVERCODE, [](user::Hwnd, user::WParam w, user::LParam l) {
    std::printf("UM_RECEIVERCODE %lu %ld\n", static_cast<unsigned long>(w), static_cast<long>(l));
    return user::LResult{0};
  });
  table.on(kCommand, [](user::Hwnd, user::WParam w, user::LParam l) {
    if (w == 0) REMOVEDRIVER();
    if (w == 1) INSTALLDRIVER(static_cast<std::uint8_t>(l));
    if (w == 2) quit = true;
    if (w != 2) std::printf("done\n");
    return user::LResult{0};
  });
  const user::Hwnd window = user::CreateWindowObject({}, std::move(table));

  SETWALKAROUNDWINDOWHANDLE(window, 0);
  {
    user::InterruptGuard lock(user::InterruptLock());
    UPDATESTATUS(ptrhooks::kToolIdle, 0, &triggers, tracking);
  }
  {
    // Why the driver will read an idle line, if it will; the device is
    // closed again before the driver opens it.
    const auto line = platform::ports::OpenReceiverLine(code);
    if (!line->isOpen()) std::printf("port %d: %s\n", code, line->openError().c_str());
  }
  INSTALLDRIVER(static_cast<std::uint8_t>(code));
  std::printf("ready\n");

  std::thread([window] {
    std::string line;
    while (std::getline(std::cin, line)) {
      if (line == "remove") {
        user::PostMessage(window, kCommand, 0, 0);
      } else if (line.rfind("install ", 0) == 0) {
        user::PostMessage(window, kCommand, 1, std::atoi(line.c_str() + 8));
      }
    }
    user::PostMessage(window, kCommand, 2, 0);
  }).detach();

  while (!quit) desk.processEvents(50);
  REMOVEDRIVER();
  return 0;
}
