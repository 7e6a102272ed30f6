// The game port's device as a FIFO of joystick events, button 1 the line,
// for the receiver driver on a real desktop: the writer plays the remote's
// runs into it in real time.
#pragma once

#include <fcntl.h>
#include <linux/joystick.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "support/remote_frames.h"
#include "support/temp_dir.h"

namespace remote {

// Waits for a time of the steady clock on the clock itself. A sleep would
// overshoot the 560 us runs: on a loaded machine a sleeping writer wakes
// hundreds of microseconds late and then writes the changes it owes in a
// burst, which splits the widths.
inline void WaitUntil(std::chrono::steady_clock::time_point at) {
  while (std::chrono::steady_clock::now() < at) {
  }
}

// A remote's timing does not depend on the machine's load; the writer that
// stands in for it runs at the lowest real-time priority while it plays,
// where the system allows it, so that the desktop's other work does not
// preempt it in the middle of a pulse.
class RealTimeWhilePlaying {
 public:
  RealTimeWhilePlaying() {
    pthread_getschedparam(pthread_self(), &policy_, &param_);
    sched_param rt{};
    rt.sched_priority = sched_get_priority_min(SCHED_FIFO);
    raised_ = pthread_setschedparam(pthread_self(), SCHED_FIFO, &rt) == 0;
  }
  ~RealTimeWhilePlaying() {
    if (raised_) pthread_setschedparam(pthread_self(), policy_, &param_);
  }
  RealTimeWhilePlaying(const RealTimeWhilePlaying&) = delete;
  RealTimeWhilePlaying& operator=(const RealTimeWhilePlaying&) = delete;

 private:
  int policy_ = SCHED_OTHER;
  sched_param param_{};
  bool raised_ = false;
};

// Writes the runs as joystick events of button 1 into `fd`, each level
// change at its time; returns when the last run has passed, with the time
// of the last change in `lastChange`.
inline void PlayInto(int fd, const std::vector<Run>& runs, std::chrono::steady_clock::time_point* lastChange = nullptr) {
  const RealTimeWhilePlaying realTime;
  auto at = std::chrono::steady_clock::now();
  for (const Run& r : runs) {
    WaitUntil(at);
    js_event e{};
    e.time = static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count());
    e.value = r.active ? 1 : 0;
    e.type = JS_EVENT_BUTTON;
    e.number = 1;
    [[maybe_unused]] const auto n = write(fd, &e, sizeof e);
    if (lastChange) *lastChange = std::chrono::steady_clock::now();
    at += std::chrono::microseconds(r.us);
  }
  WaitUntil(at);
}

// The game port's device: a FIFO of joystick events, button 1 the line.
class JoystickFifo {
 public:
  JoystickFifo() {
    std::filesystem::create_directories(dir / "input");
    ok_ = mkfifo((dir / "input/js0").c_str(), 0600) == 0;
  }
  ~JoystickFifo() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return ok_; }
  // When the last level change of the last play was written.
  std::chrono::steady_clock::time_point lastChange;
  std::string deviceDir() const { return dir.path(); }
  // Once the reader has it open.
  bool open() {
    fd_ = ::open((dir / "input/js0").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    return fd_ >= 0;
  }
  void play(const std::vector<remote::Run>& runs) { PlayInto(fd_, runs, &lastChange); }

 private:
  orvanta::testing::TempDir dir;
  bool ok_ = false;
  int fd_ = -1;
};

}  // namespace remote
