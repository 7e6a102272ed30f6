// toolbox: the program on the X11 desktop.
#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

#include "app/frame.h"
#include "config/configuration_screen.h"
#include "platform/user/dialogs.h"
#include "platform/user/window.h"
#include "platform/x11/application.h"
#include "platform/x11/desktop.h"
#include "platform/x11/faces.h"
#include "ptrhooks/ptrhooks.h"

void RegisterProgramResources();

int main(int argc, char** argv) {
  // The end of the session (SIGTERM, as a logout sends it) closes the program
  // the way the desktop shutting down does: the settings are saved. The
  // signal is taken by a thread of its own, so it must be blocked before any
  // other thread starts.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);

  platform::x11::Application qt(argc, argv);
  platform::x11::X11Desktop desktop;
  if (!desktop.ok()) {
    // What the desktop lacks, also in a box when there is a screen to show it on.
    const std::string why = desktop.failure();
    std::fprintf(stderr, "toolbox: %s\n", why.c_str());
    pthread_sigmask(SIG_UNBLOCK, &endSignals, nullptr);  // nothing to save: an end signal ends it
    platform::x11::ShowMessageBox(0, why, orvanta::app::ProductName, platform::user::MB_OK | platform::user::MB_ICONHAND);
    return 1;
  }
  RegisterProgramResources();

  orvanta::app::Frame frame({SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS});
  frame.MakeConfiguration = [&frame](platform::user::Hwnd mainWindow) {
    return std::make_unique<orvanta::config::ConfigurationScreen>(mainWindow, &frame.Tables);
  };
  frame.Ended = [] { platform::x11::Application::Quit(); };
  std::thread([&frame, endSignals] {
    int signal = 0;
    if (sigwait(&endSignals, &signal) == 0)
      platform::user::PostMessage(frame.MainWindow, platform::user::WM_ENDSESSION, 1, 0);
  }).detach();
  if (!frame.Start()) return 1;
  return desktop.run();
}
