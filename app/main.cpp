// toolbox: the program on the X11 desktop.
#include <pthread.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "app/frame.h"
#include "config/configuration_screen.h"
#include "platform/x11/application.h"
#include "platform/x11/check.h"
#include "platform/x11/desktop.h"
#include "ptrhooks/ptrhooks.h"

void RegisterProgramResources();

namespace {

void Say(const std::string& line) {
  std::fprintf(stderr, "toolbox: %s\n", line.c_str());
  std::fflush(stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // The end of the session (SIGTERM, as a logout sends it) and Ctrl+C close
  // the program the way the desktop shutting down does: the settings are
  // saved. The signals are taken by a thread of their own, at any moment:
  // they must be blocked before any other thread starts.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGTERM);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  static std::atomic<orvanta::app::Frame*> running{nullptr};
  std::thread([endSignals] {
    for (;;) {
      int signal = 0;
      if (sigwait(&endSignals, &signal) != 0) continue;
      // Before the settings are read there is nothing to save: the program ends at once.
      orvanta::app::Frame* frame = running.load();
      if (frame && frame->RequestEnd()) continue;
      if (frame) frame->ReleaseClaim();
      std::_Exit(0);
    }
  }).detach();

  // Without a display there is nothing to show a box on: one line says why.
  if (const std::string problem = platform::x11::DisplayProblem(); !problem.empty()) {
    Say(problem);
    return 1;
  }
  platform::x11::Application qt(argc, argv);
  platform::x11::X11Desktop desktop;
  // What the desktop lacks is also told on standard error; the box follows
  // from start-up's platform check, after the single-instance claim.
  if (!desktop.ok()) Say(desktop.failure());
  RegisterProgramResources();

  orvanta::app::Frame frame({SETWALKAROUNDWINDOWHANDLE, UPDATESTATUS, INSTALLHOOKS, REMOVEHOOKS});
  frame.MakeConfiguration = [&frame](platform::user::Hwnd mainWindow) {
    return std::make_unique<orvanta::config::ConfigurationScreen>(mainWindow, &frame.Tables);
  };
  frame.Ended = [] { platform::x11::Application::Quit(); };
  frame.LogLine = Say;
  desktop.onConnectionLost([&frame] { frame.DisplayLost(); });
  // Before the frame goes, so does what reaches it.
  struct Unbind {
    platform::x11::X11Desktop& desktop;
    ~Unbind() { desktop.onConnectionLost(nullptr); }
  } unbind{desktop};
  running = &frame;
  const bool started = frame.Start();
  if (!started) {
    running = nullptr;
    return frame.Interrupted ? 0 : 1;
  }
  const int code = desktop.run();
  running = nullptr;
  return code;
}
