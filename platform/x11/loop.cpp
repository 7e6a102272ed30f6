#include "platform/x11/loop.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>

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
    std::uint32_t due = 0;
    g.unlock();
    const bool any = mm::NextEventDue(due, lane_);
    // The deadline is the start of the due millisecond of the steady clock
    // that timeGetTime counts, not "so many milliseconds from now", which
    // would add up to a millisecond to every period.
    const auto steadyNow = std::chrono::steady_clock::now();
    const std::uint32_t nowMs = mm::timeGetTime();
    const std::int32_t wait = any ? static_cast<std::int32_t>(due - nowMs) : -1;
    if (any && wait <= 0) {
      mm::RunDueEvents(mm::timeGetTime(), lane_);
      g.lock();
      continue;
    }
    g.lock();
    if (stop_ || changed_) continue;
    if (any) {
      const auto msStart = std::chrono::floor<std::chrono::milliseconds>(steadyNow);
      cv_.wait_until(g, msStart + std::chrono::milliseconds(wait), [&] { return stop_ || changed_; });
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
