// The main loop of the X11 desktop: the platform's queue and timers woken
// through an eventfd, the X connection's descriptor, one timer at the next
// window-timer deadline, and a thread of its own for the multimedia timers.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/mm/timers.h"

class QSocketNotifier;
class QTimer;

namespace platform::x11 {

// Runs the multimedia-timer callbacks of one lane at their times: the
// shared lane, or the timers that asked for a thread of their own. It
// sleeps in one ppoll until the next deadline, a change of the timers (an
// eventfd) or input on the descriptor of a due timer on input. The own
// lane's thread asks for the lowest real-time priority where the system
// allows it: its callbacks poll a line in real time.
class MmTimerThread {
 public:
  explicit MmTimerThread(mm::Lane lane);
  ~MmTimerThread();
  void changed();  // any thread

 private:
  void run();
  mm::Lane lane_;
  int wakeFd_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// Waits for work and hands it to `service`: a wake-up of the queue, input
// on the X connection or a due timer.
class Loop {
 public:
  // `queued` tells whether events were already read from the connection
  // into the client's queue (by a round trip made while drawing): those do
  // not make its descriptor readable, so they are served before waiting.
  Loop(int xfd, std::function<void()> service, std::function<bool()> queued = {});
  ~Loop();
  Loop(const Loop&) = delete;
  Loop& operator=(const Loop&) = delete;

  // Any thread: the queue or the timers changed.
  void wake();
  // Without Qt: waits up to `ms` for work, then serves; for tests and tools.
  void waitAndServe(int ms);
  // With a Qt application object: the work is served from Qt's event loop.
  void attachToQt();
  // After serving: the next window-timer deadline, in ms from now (-1: none).
  void armTimer(int ms);

 private:
  void serve();
  int xfd_;
  int wakeFd_;
  int timerMs_ = -1;
  std::function<void()> service_;
  std::function<bool()> queued_;
  std::unique_ptr<QSocketNotifier> wakeNotifier_, xNotifier_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace platform::x11
