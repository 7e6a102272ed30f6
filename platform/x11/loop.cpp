/*
 * Sleeps until there is work and then runs it, in two independent loops. One is a thread that
 * alternates between running due multimedia timers and a ppoll up to the next deadline; the other
 * passes X input, wake-ups and window timers to one service callback, either from its own poll or
 * from Qt's event loop. Each has a nonblocking eventfd that other threads write and the loop
 * drains, so several wake-ups may merge into one pass.
 */
#include "platform/x11/loop.h"

#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <chrono>
#include <vector>

#include "platform/backend.h"
#include "platform/mm/timers.h"

namespace platform::x11 {

// ---- multimedia timers ------------------------------------------------------

MmTimerThread::MmTimerThread(mm::Lane lane)
    : lane_(lane), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)), thread_([this] { run(); }) {}

MmTimerThread::~MmTimerThread() {
  // The flag is set before the wake-up so that the woken thread sees it, and the descriptor is
  // closed only after the join, when the thread no longer polls it.
  stop_ = true;
  changed();
  thread_.join();
  if (wakeFd_ >= 0) close(wakeFd_);
}

void MmTimerThread::changed() {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = write(wakeFd_, &one, sizeof one);
}

void MmTimerThread::run() {
  if (lane_ == mm::Lane::Own) {
    // A receiver's poll loop measures pulses of half a millisecond: a
    // real-time thread is not preempted by the desktop's other work. Without
    // the right to it (no CAP_SYS_NICE, RLIMIT_RTPRIO 0) the thread stays as
    // it is.
    sched_param param{};
    param.sched_priority = sched_get_priority_min(SCHED_FIFO);
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
  }
  std::vector<int> inputs;
  std::vector<pollfd> fds;
  while (!stop_) {
    mm::RunDueEvents(CurrentBackend().nowUs(), lane_, true);
    inputs.clear();
    std::uint64_t due = 0;
    // Read again because the callbacks just run took time.
    const std::uint64_t now = CurrentBackend().nowUs();
    const bool any = mm::NextEventDue(due, lane_, now, inputs);
    fds.assign(1, pollfd{wakeFd_, POLLIN, 0});
    for (int fd : inputs) fds.push_back({fd, POLLIN, 0});
    timespec wait{};
    if (any && due > now) {
      // 2,500,300 us becomes 2 s and 500,300,000 ns.
      const std::uint64_t us = due - now;
      wait.tv_sec = static_cast<time_t>(us / 1'000'000);
      wait.tv_nsec = static_cast<long>(us % 1'000'000) * 1000;
    }
    // A deadline already reached skips the sleep; with no deadline the null timeout waits for a
    // descriptor alone.
    if (!any || due > now) ppoll(fds.data(), fds.size(), any ? &wait : nullptr, nullptr);
    if (fds[0].revents) {
      std::uint64_t v;
      [[maybe_unused]] const auto n = read(wakeFd_, &v, sizeof v);
    }
  }
}

// ---- the loop ---------------------------------------------------------------

Loop::Loop(int xfd, std::function<void()> service, std::function<bool()> queued)
    : xfd_(xfd),
      wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)),
      service_(std::move(service)),
      queued_(std::move(queued)) {}

Loop::~Loop() {
  // The notifiers go before the descriptor they watch is closed.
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
  // Drained before the service, so a wake() during it leaves the descriptor readable and brings
  // another pass.
  [[maybe_unused]] const auto n = read(wakeFd_, &v, sizeof v);
  service_();
}

void Loop::waitAndServe(int ms) {
  int wait = ms;
  // The nearer limit wins: 100 with a timer at 30 waits 30 ms, and so does -1; with both negative,
  // poll has no time limit.
  if (timerMs_ >= 0 && (wait < 0 || timerMs_ < wait)) wait = timerMs_;
  if (queued_ && queued_()) wait = 0;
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
  // Qt waits on the descriptor only: events already in the client's queue
  // (a restack read in with a reply) would wait for the next traffic, a
  // dialog's placement among our windows with them.
  if (auto* dispatcher = QAbstractEventDispatcher::instance(); dispatcher && queued_)
    QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, wakeNotifier_.get(), [this] {
      if (queued_()) serve();
    });
  // Delays armed before this were only stored, as there was no timer yet; the wake-up brings a
  // first pass.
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
