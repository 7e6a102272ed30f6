// A real UART in its loopback mode, for the opt-in serial tests: the
// outputs feed the inputs (DTR to DSR, RTS to CTS, OUT1 to RI, OUT2 to
// DCD). A pseudo-terminal has no modem lines, so nothing else stands in.
//
// ORVANTA_TEST_SERIAL_LOOPBACK=1 runs the tests on /dev/ttyS0; a value that
// names a port (ttyS1 .. ttyS3) runs them on that one. While looped the
// port sends nothing out: on a machine whose console is that port, the
// kernel's messages of those seconds are lost. The port's terminal settings
// are made raw (no echo), so that whatever the loop hands back is never
// sent again, and the settings and modem lines are put back at the end.
#pragma once

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace serial_loopback {

// The modem control bits that glibc's headers leave out; the kernel's values.
constexpr int kTiocmOut1 = 0x2000;
constexpr int kTiocmOut2 = 0x4000;
constexpr int kTiocmLoop = 0x8000;

// The port the opt-in names: its number (0 for ttyS0), or -1 when the tests
// were not asked for.
inline int RequestedPort() {
  const char* v = std::getenv("ORVANTA_TEST_SERIAL_LOOPBACK");
  if (!v || !*v || std::strcmp(v, "0") == 0) return -1;
  if (std::strncmp(v, "ttyS", 4) == 0 && v[4] >= '0' && v[4] <= '3' && v[5] == 0) return v[4] - '0';
  return 0;
}

inline const char* kOptIn = "opt-in: ORVANTA_TEST_SERIAL_LOOPBACK=1 (or =ttySN) drives a real UART in loopback";

class Port {
 public:
  explicit Port(int number) : path_("/dev/ttyS" + std::to_string(number)) {
    fd_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0 || ::ioctl(fd_, TIOCMGET, &savedLines_) != 0) return;
    if (::tcgetattr(fd_, &savedTerm_) == 0) {
      termios raw = savedTerm_;
      cfmakeraw(&raw);
      termSaved_ = ::tcsetattr(fd_, TCSANOW, &raw) == 0;
    }
    int loop = kTiocmLoop;
    if (::ioctl(fd_, TIOCMBIS, &loop) != 0) return;
    looped_ = true;
    // The loopback only counts if the inputs follow the outputs.
    usable_ = set(TIOCM_DTR, true) && (bits() & TIOCM_DSR) && set(TIOCM_DTR, false) && !(bits() & TIOCM_DSR);
  }
  ~Port() {
    if (looped_) ::ioctl(fd_, TIOCMSET, &savedLines_);
    if (termSaved_) ::tcsetattr(fd_, TCSANOW, &savedTerm_);
    if (fd_ >= 0) ::close(fd_);
  }
  Port(const Port&) = delete;
  Port& operator=(const Port&) = delete;

  const std::string& path() const { return path_; }
  bool usable() const { return usable_; }
  bool set(int output, bool on) { return ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &output) == 0; }
  int bits() const {
    int b = 0;
    ::ioctl(fd_, TIOCMGET, &b);
    return b;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int savedLines_ = 0;
  termios savedTerm_{};
  bool termSaved_ = false;
  bool looped_ = false;
  bool usable_ = false;
};

}  // namespace serial_loopback
