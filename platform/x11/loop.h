// The main loop of the X11 desktop: the platform's queue and timers woken
// through an eventfd, the X connection's descriptor, one timer at the next
// window-timer deadline, and a thread of its own for the multimedia timers.
#pragma once

#include <condition_variable>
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
// shared lane, or the timers that asked for a thread of their own.
class MmTimerThread {
 public:
  explicit MmTimerThread(mm::Lane lane);
  ~MmTimerThread();
  void changed();  // any thread

 private:
  void run();
  mm::Lane lane_;
  std::mutex lock_;
  std::condition_variable cv_;
  bool stop_ = false;
  bool changed_ = false;
  std::thread thread_;
};

// Waits for work and hands it to `service`: a wake-up of the queue, input
// on the X connection or a due timer.
class Loop {
 public:
  Loop(int xfd, std::function<void()> service);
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
  std::unique_ptr<QSocketNotifier> wakeNotifier_, xNotifier_;
  std::unique_ptr<QTimer> timer_;
};

}  // namespace platform::x11
