#include "platform/ports/device_lines.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <linux/ppdev.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cassert>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <system_error>
#include <thread>
#include <utility>

namespace platform::ports {

namespace {

// Owns one file descriptor and closes it on destruction.
class UniqueFd {
 public:
  UniqueFd() = default;
  explicit UniqueFd(int fd) : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    if (this != &other) reset(std::exchange(other.fd_, -1));
    return *this;
  }
  UniqueFd(const UniqueFd&) = delete;
  UniqueFd& operator=(const UniqueFd&) = delete;
  ~UniqueFd() { reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  void reset(int fd = -1) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_ = -1;
};

// "<path>: <step>: <system message>" for the errno of the failed step.
std::string Failure(const std::string& path, const char* step, int error) {
  return path + ": " + step + ": " + std::generic_category().message(error);
}

UniqueFd OpenDevice(const std::string& path, int flags, std::string& error) {
  const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) error = Failure(path, "open", errno);
  return UniqueFd(fd);
}

// ioctl, retried when a signal interrupts it.
template <typename... Args>
int Ioctl(int fd, unsigned long request, Args... args) {
  int r;
  do {
    r = ::ioctl(fd, request, args...);
  } while (r < 0 && errno == EINTR);
  return r;
}

class ParallelLine final : public SignalLine {
 public:
  ParallelLine(int portCode, const std::string& path) : SignalLine(portCode) {
    readsInRealTime();
    std::string error = open(path);
    if (error.empty()) {
      markOpen();
    } else {
      release();
      failOpen(std::move(error));
    }
  }
  ~ParallelLine() override { release(); }

 private:
  std::uint8_t sample(std::uint64_t) override {
    unsigned char status = 0;
    if (!fd_.valid() || Ioctl(fd_.get(), PPRSTATUS, &status) < 0) return idleByte();
    return status;
  }

  // Returns why the port could not be opened, or nothing.
  std::string open(const std::string& path) {
    std::string error;
    fd_ = OpenDevice(path, O_RDWR, error);
    if (!fd_.valid()) return error;
    // Exclusive registration fails at once when another driver (lp, say) is
    // registered on the port, where a shared claim could sleep until that
    // driver lets go.
    if (Ioctl(fd_.get(), PPEXCL) < 0) return Failure(path, "PPEXCL", errno);
    if (Ioctl(fd_.get(), PPCLAIM) < 0) return Failure(path, "PPCLAIM", errno);
    claimed_ = true;
    unsigned char status = 0;
    if (Ioctl(fd_.get(), PPRSTATUS, &status) < 0) return Failure(path, "PPRSTATUS", errno);
    return {};
  }

  void release() {
    if (claimed_) Ioctl(fd_.get(), PPRELEASE);
    claimed_ = false;
    fd_.reset();
  }

  UniqueFd fd_;
  bool claimed_ = false;
};

// ---- the watch of a serial port's modem lines ----

void Interrupted(int) {}

// The signal that takes a watch's thread out of TIOCMIWAIT: the first
// real-time signal nobody handles, claimed with a handler that does nothing
// and (without SA_RESTART) makes the wait return EINTR. -1 when none is free.
int WakeSignal() {
  static const int chosen = [] {
    for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) {
      struct sigaction old {};
      if (::sigaction(s, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) || old.sa_handler != SIG_DFL) continue;
      struct sigaction mine {};
      mine.sa_handler = Interrupted;
      sigemptyset(&mine.sa_mask);
      if (::sigaction(s, &mine, nullptr) == 0) return s;
    }
    return -1;
  }();
  return chosen;
}

void Tell(int eventFd) {
  const std::uint64_t one = 1;
  [[maybe_unused]] const auto n = ::write(eventFd, &one, sizeof one);
}

}  // namespace

// What the watch and its thread share. The thread keeps it alive, and waits
// on a descriptor of its own for the port, so that a thread that could not
// be stopped (another handler took over the signal, one that restarts the
// wait) is let go without waiting on a descriptor number that is reused.
struct ModemChangeWatch::Shared {
  int tty = -1, mask = 0, event = -1, wake = -1;
  std::atomic<std::uint64_t> changes{0};
  std::atomic<bool> refused{false}, stop{false}, ended{false};

  ~Shared() {
    if (tty >= 0) ::close(tty);
    if (event >= 0) ::close(event);
  }

  void run() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, wake);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // A change in the moment between two waits is told with the next one;
    // a remote's edges are hundreds of microseconds apart.
    while (!stop.load()) {
      if (::ioctl(tty, TIOCMIWAIT, mask) == 0) {
        changes.fetch_add(1);
        Tell(event);
      } else if (errno != EINTR) {
        refused = true;
        Tell(event);
        break;
      }
    }
    ended = true;
  }
};

ModemChangeWatch::ModemChangeWatch(int ttyFd, int tiocmMask) {
  const int wake = WakeSignal();
  if (wake < 0) return;
  auto s = std::make_shared<Shared>();
  s->mask = tiocmMask;
  s->wake = wake;
  s->tty = ::fcntl(ttyFd, F_DUPFD_CLOEXEC, 0);
  s->event = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (s->tty < 0 || s->event < 0) return;
  try {
    thread_ = std::thread([s] { s->run(); });
  } catch (const std::system_error&) {
    return;
  }
  shared_ = std::move(s);
}

ModemChangeWatch::~ModemChangeWatch() {
  if (!shared_) return;
  shared_->stop = true;
  // The signal may come just before the thread enters the wait: it is sent
  // again until the thread has ended, for up to a second.
  for (int i = 0; i < 1000 && !shared_->ended.load(); ++i) {
    pthread_kill(thread_.native_handle(), shared_->wake);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (shared_->ended.load())
    thread_.join();
  else
    thread_.detach();  // it ends at the next change of the lines, or with the process
}

int ModemChangeWatch::descriptor() const { return shared_ ? shared_->event : -1; }

bool ModemChangeWatch::refused() const { return shared_ && shared_->refused.load(); }

void ModemChangeWatch::take() {
  if (!shared_ || shared_->refused.load()) return;
  const std::uint64_t changes = shared_->changes.load();
  if (changes == taken_) return;
  taken_ = changes;
  std::uint64_t count;
  [[maybe_unused]] const auto n = ::read(shared_->event, &count, sizeof count);
  // Refused meanwhile: the descriptor must stay readable.
  if (shared_->refused.load()) Tell(shared_->event);
}

namespace {

class SerialLine final : public SignalLine {
 public:
  SerialLine(int portCode, const std::string& path) : SignalLine(portCode) {
    readsInRealTime();
    std::string error = open(path);
    if (error.empty()) {
      markOpen();
      watch_ = std::make_unique<ModemChangeWatch>(fd_.get(), TIOCM_DSR);
    } else {
      fd_.reset();
      failOpen(std::move(error));
    }
  }

  // Data set ready's changes, told by the watch: a listener sleeps until one.
  int changeDescriptor() const override { return watch_ ? watch_->descriptor() : -1; }

 private:
  std::uint8_t sample(std::uint64_t) override {
    if (watch_) watch_->take();
    int bits = 0;
    if (!fd_.valid() || Ioctl(fd_.get(), TIOCMGET, &bits) < 0) return idleByte();
    return ModemStatusFromTiocm(bits);
  }

  std::string open(const std::string& path) {
    std::string error;
    fd_ = OpenDevice(path, O_RDONLY, error);
    if (!fd_.valid()) return error;
    // A device without modem lines (a pseudo-terminal, a plain file) fails
    // here rather than reading idle for ever while claiming to be open.
    int bits = 0;
    if (Ioctl(fd_.get(), TIOCMGET, &bits) < 0) return Failure(path, "TIOCMGET", errno);
    return {};
  }

  UniqueFd fd_;
  std::unique_ptr<ModemChangeWatch> watch_;  // ends before the port closes
};

class GameLine final : public SignalLine {
 public:
  // The events arrive on the descriptor: the line changes only with them.
  int changeDescriptor() const override { return fd_.get(); }

  GameLine(int portCode, const std::string& path, int button) : SignalLine(portCode), button_(button) {
    readsInRealTime();
    std::string error = open(path);
    if (error.empty()) {
      markOpen();
    } else {
      fd_.reset();
      failOpen(std::move(error));
    }
  }

 private:
  std::uint8_t sample(std::uint64_t) override {
    if (fd_.valid()) drain();
    return pressed_ ? static_cast<std::uint8_t>(idleByte() ^ signalMask()) : idleByte();
  }

  std::string open(const std::string& path) {
    std::string error;
    fd_ = OpenDevice(path, O_RDONLY, error);
    if (!fd_.valid()) return error;
    // A joystick says how many buttons it has; a plain stream of events (a
    // FIFO) does not, and is taken as it is.
    std::uint8_t buttons = 0;
    if (Ioctl(fd_.get(), JSIOCGBUTTONS, &buttons) == 0) {
      if (button_ >= buttons) {
        return path + ": has " + std::to_string(buttons) + " buttons, the line is button " +
               std::to_string(button_ + 1);
      }
    } else if (errno != ENOTTY && errno != EINVAL) {
      return Failure(path, "JSIOCGBUTTONS", errno);
    }
    return {};
  }

  // Reads every event that has arrived and keeps the last state of the button.
  void drain() {
    for (;;) {
      const std::size_t space = buffer_.size() - held_;
      const ssize_t n = ::read(fd_.get(), buffer_.data() + held_, space);
      if (n < 0) {
        if (errno == EINTR) continue;
        // Nothing more to read; any other error means the device went away
        // and the line falls back to idle.
        if (errno != EAGAIN && errno != EWOULDBLOCK) pressed_ = false;
        return;
      }
      if (n == 0) return;  // a stream without a writer: keep the last state
      held_ += static_cast<std::size_t>(n);
      consume();
      if (static_cast<std::size_t>(n) < space) return;
    }
  }

  // Applies the whole events in the buffer and keeps a partial one for the
  // next read.
  void consume() {
    std::size_t at = 0;
    for (; held_ - at >= sizeof(js_event); at += sizeof(js_event)) {
      js_event event;
      std::memcpy(&event, buffer_.data() + at, sizeof event);
      if ((event.type & ~JS_EVENT_INIT) == JS_EVENT_BUTTON && event.number == button_) pressed_ = event.value != 0;
    }
    std::memmove(buffer_.data(), buffer_.data() + at, held_ - at);
    held_ -= at;
  }

  UniqueFd fd_;
  int button_;
  bool pressed_ = false;
  std::array<unsigned char, 64 * sizeof(js_event)> buffer_{};
  std::size_t held_ = 0;
};

// The line of a code outside 0 to 9: no device behind it, always idle.
class NoPortLine final : public SignalLine {
 public:
  explicit NoPortLine(int portCode) : SignalLine(portCode) {}

 private:
  std::uint8_t sample(std::uint64_t) override { return idleByte(); }
};

}  // namespace

std::uint8_t ModemStatusFromTiocm(int tiocmBits) {
  std::uint8_t status = 0;
  if (tiocmBits & TIOCM_CTS) status |= 0x10;
  if (tiocmBits & TIOCM_DSR) status |= 0x20;
  if (tiocmBits & TIOCM_RNG) status |= 0x40;
  if (tiocmBits & TIOCM_CAR) status |= 0x80;
  return status;
}

std::unique_ptr<SignalLine> OpenParallelLine(int portCode, const std::string& path) {
  assert(PortForCode(portCode).value_or(kNoPort).kind == PortKind::Parallel);
  return std::make_unique<ParallelLine>(portCode, path);
}

std::unique_ptr<SignalLine> OpenSerialLine(int portCode, const std::string& path) {
  assert(PortForCode(portCode).value_or(kNoPort).kind == PortKind::Serial);
  return std::make_unique<SerialLine>(portCode, path);
}

std::unique_ptr<SignalLine> OpenGameLine(int portCode, const std::string& path, int button) {
  assert(PortForCode(portCode).value_or(kNoPort).kind == PortKind::Game);
  return std::make_unique<GameLine>(portCode, path, button);
}

std::unique_ptr<SignalLine> OpenSignalLine(int portCode, std::string_view deviceDir) {
  const std::optional<PortInfo> port = PortForCode(portCode);
  if (!port) return std::make_unique<NoPortLine>(portCode);
  const std::string path = DevicePath(portCode, deviceDir);
  switch (port->kind) {
    case PortKind::Parallel:
      return OpenParallelLine(portCode, path);
    case PortKind::Serial:
      return OpenSerialLine(portCode, path);
    case PortKind::Game:
      return OpenGameLine(portCode, path, kGameLineButton);
    case PortKind::None:
      break;
  }
  return std::make_unique<NoPortLine>(portCode);
}

}  // namespace platform::ports
