#include "platform/x11/loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>

#include "platform/backend.h"
#include "platform/mm/timers.h"

namespace platform::x11 {

// ---- multimedia timers ------------------------------------------------------

MmTimerThread::MmTimerThread(mm::Lane lane) : lane_(lane), thread_([this] { run(); }) {}

MmTimerThread::~MmTimerThread() {
  {
    std::lock_guard g(lock_);
    stop_ = true;
  }
  cv_.notify_all();
  thread_.join();
}

void MmTimerThread::changed() {
  {
    std::lock_guard g(lock_);
    changed_ = true;
  }
  cv_.notify_all();
}

void MmTimerThread::run() {
  std::unique_lock g(lock_);
  while (!stop_) {
    changed_ = false;
    std::uint64_t due = 0;
    g.unlock();
    const bool any = mm::NextEventDue(due, lane_);
    const std::uint64_t now = CurrentBackend().nowUs();
    if (any && due <= now) {
      mm::RunDueEvents(now, lane_);
      g.lock();
      continue;
    }
    g.lock();
    if (stop_ || changed_) continue;
    if (any) {
      // The deadline on the steady clock that nowUs counts, to the microsecond.
      const std::chrono::steady_clock::time_point deadline{std::chrono::microseconds(due)};
      cv_.wait_until(g, deadline, [&] { return stop_ || changed_; });
    } else
      cv_.wait(g, [&] { return stop_ || changed_; });
  }
}

// ---- the loop ---------------------------------------------------------------

Loop::Loop(int xfd, std::function<void()> service)
    : xfd_(xfd), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), service_(std::move(service)) {}

Loop::~Loop() {
  timer_.reset();
  xNotifier_.reset();
  wakeNotifier_.reset();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void Loop::wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
}

void Loop::serve() {
  std::uint64_t v;
  [[maybe_unused]] const auto n = read(wakeFd_, &v, sizeof v);
  service_();
}

void Loop::waitAndServe(int ms) {
  int wait = ms;
  if (timerMs_ >= 0 && (wait < 0 || timerMs_ < wait)) wait = timerMs_;
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {xfd_, POLLIN, 0}};
  poll(fds, 2, wait);
  serve();
}

void Loop::attachToQt() {
  if (!QCoreApplication::instance() || wakeNotifier_) return;
  wakeNotifier_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
  QObject::connect(wakeNotifier_.get(), &QSocketNotifier::activated, [this] { serve(); });
  xNotifier_ = std::make_unique<QSocketNotifier>(xfd_, QSocketNotifier::Read);
  QObject::connect(xNotifier_.get(), &QSocketNotifier::activated, [this] { serve(); });
  timer_ = std::make_unique<QTimer>();
  timer_->setSingleShot(true);
  timer_->setTimerType(Qt::PreciseTimer);
  QObject::connect(timer_.get(), &QTimer::timeout, [this] { serve(); });
  wake();
}

void Loop::armTimer(int ms) {
  timerMs_ = ms;
  if (!timer_) return;
  if (ms < 0)
    timer_->stop();
  else
    timer_->start(ms);
}

}  // namespace platform::x11
