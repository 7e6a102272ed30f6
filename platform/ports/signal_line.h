// The signal line of a remote-control receiver wired to a PC port.
//
// A receiver pulls one status line of a parallel, game or serial port. The
// receiver driver polls that line in tight loops and measures pulse widths in
// polls, so a line offers exactly one operation in its hot path: poll(), one
// read of the port, returning the byte that the driver masks with the port's
// signal mask and compares with its idle level.
//
// Port codes 0 to 9 select the port:
//
//   code  kind      number  mask  idle level
//   0-3   parallel  1-4     0x40  0x40   acknowledge bit of the status register
//   4, 5  game      1, 2    0x20  0x20   a button of the first stick (one line)
//   6-9   serial    1-4     0x20  0x00   data set ready of the modem status
//
// Lines are read through Linux interfaces, never through raw port I/O: ppdev
// for the parallel port, TIOCMGET for the serial port, the joystick interface
// for the game port (device_lines.h opens them; this file knows nothing of
// the devices). A port that cannot be opened still yields a line: it
// reads its idle level on every poll and says why it could not be opened.
//
// A line belongs to one user at a time; it is not safe to poll it from two
// threads at once.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform::ports {

enum class PortKind : std::uint8_t {
  None,  // no port: a code outside 0 to 9
  Parallel,
  Game,
  Serial,
};

// One row of the port table.
struct PortInfo {
  PortKind kind = PortKind::None;
  int number = 0;  // 1-based: parallel 1 is the first parallel port
  std::uint8_t signalMask = 0;
  std::uint8_t idleLevel = 0;
  friend bool operator==(const PortInfo&, const PortInfo&) = default;
};

inline constexpr int kPortCodeCount = 10;

// The table row of a port code, or nullopt for a code outside 0 to 9.
std::optional<PortInfo> PortForCode(int portCode);

// The row used for a code outside 0 to 9: no port, mask 0, idle level 0, so
// that every byte read from it counts as idle.
inline constexpr PortInfo kNoPort{};

inline constexpr std::string_view kDefaultDeviceDir = "/dev";

// The device node that serves a port code: parallel N is <dir>/parport(N-1),
// serial N is <dir>/ttyS(N-1), and both game codes read <dir>/input/js0.
// Empty for a code outside 0 to 9.
std::string DevicePath(int portCode, std::string_view deviceDir = kDefaultDeviceDir);

// The joystick button that stands for the game port's line: bit 5 of the game
// port is the second button of the first stick, button 1 of js0.
inline constexpr int kGameLineButton = 1;

class SignalLine {
 public:
  virtual ~SignalLine();
  SignalLine(const SignalLine&) = delete;
  SignalLine& operator=(const SignalLine&) = delete;

  // One read of the port. The line is idle when (byte & signalMask()) ==
  // idleLevel(), active otherwise.
  std::uint8_t poll() {
    last_ = sample(polls_++);
    if (!paced_)
      ++count_;
    else if ((polls_ & (kPaceStride - 1)) == 0)
      count_ = clockCount();
    return last_;
  }
  // The byte of the last poll (the idle level before the first).
  std::uint8_t lastByte() const { return last_; }

  // The line's time, in polls: what the receiver's widths and limits are
  // measured in. A line whose polls are its time (a simulated line, a
  // script of runs) counts one a poll. A line read in real time counts one a
  // poll until it is paced; from then on it counts by its clock: the polls
  // that the time since pace() holds at the given rate, brought up to the
  // clock every kPaceStride polls and at each mark(). A poll made after the
  // polling thread was held up (preempted) so counts for the polls that the
  // hold-up took, and a poll rate that drifts from the one measured neither
  // stretches nor shrinks a width.
  std::int64_t count() const { return count_; }
  // The count brought up to the clock now, to start a run from.
  std::int64_t mark() {
    if (paced_) count_ = clockCount();
    return count_;
  }
  // A descriptor that has something to read whenever the line may have
  // changed since its last poll (a joystick's stream of events, a serial
  // port's watch of its modem lines), so that a listener can sleep until
  // then; -1 for a line that must be polled to be seen (a status register,
  // a simulated line).
  virtual int changeDescriptor() const { return -1; }

  // Paces the count at pollsPerMs; only a line read in real time takes it.
  void pace(double pollsPerMs);
  bool paced() const { return paced_; }
  static constexpr std::uint64_t kPaceStride = 8;

  // True when the byte read counts as the idle level of this port.
  bool isIdle(std::uint8_t byte) const { return (byte & port_.signalMask) == port_.idleLevel; }

  int portCode() const { return portCode_; }
  const PortInfo& port() const { return port_; }
  PortKind kind() const { return port_.kind; }
  int number() const { return port_.number; }
  std::uint8_t signalMask() const { return port_.signalMask; }
  std::uint8_t idleLevel() const { return port_.idleLevel; }

  // The number of polls made so far.
  std::uint64_t pollCount() const { return polls_; }

  // False when the port could not be opened; the line then always reads idle
  // and openError() names the device and the reason.
  bool isOpen() const { return open_; }
  const std::string& openError() const { return openError_; }

 protected:
  // A line for the port of portCode. It starts as not open: the subclass
  // calls markOpen() once its source is ready, or failOpen() with the reason.
  // A code outside 0 to 9 gets kNoPort and is never open, whatever the
  // subclass calls.
  explicit SignalLine(int portCode);

  void markOpen();
  void failOpen(std::string reason);

  // The byte of a line at rest: its idle level.
  std::uint8_t idleByte() const { return port_.idleLevel; }

  // A line that reads a device in real time says so once: it can then be
  // paced by clockNs().
  void readsInRealTime() { realTime_ = true; }
  // Nanoseconds of the clock that paces the line: the steady clock.
  virtual std::int64_t clockNs() const;

 private:
  // Reads the line for the poll with this zero-based index.
  virtual std::uint8_t sample(std::uint64_t index) = 0;
  std::int64_t clockCount() const {
    return countAtPace_ + static_cast<std::int64_t>(static_cast<double>(clockNs() - nsAtPace_) * pollsPerNs_);
  }

  int portCode_;
  PortInfo port_;
  std::uint64_t polls_ = 0;
  std::int64_t count_ = 0;
  std::uint8_t last_ = 0;
  bool realTime_ = false, paced_ = false;
  double pollsPerNs_ = 0;
  std::int64_t countAtPace_ = 0, nsAtPace_ = 0;
  bool open_ = false;
  std::string openError_;
};

// The directory in which the real desktop's lines open their devices:
// kDefaultDeviceDir unless a host set another (a test's FIFO, say).
void SetDeviceDirectory(std::string dir);
std::string DeviceDirectory();

// The receiver line of a port code through the installed back-end (defined
// beside the back-ends).
std::unique_ptr<SignalLine> OpenReceiverLine(int portCode);

}  // namespace platform::ports
