/*
 * Maps port codes to table rows and device paths, and keeps what the lines have in common: the
 * open state and the base of the paced count. The constructor takes the row for its code and
 * starts closed; a subclass then settles the state through markOpen() or failOpen(). After pace()
 * has set a base, the count follows the clock rather than the polls. The device directory is
 * shared by the whole process and guarded by a mutex.
 */
#include "platform/ports/signal_line.h"

#include <array>
#include <chrono>
#include <mutex>
#include <utility>

namespace platform::ports {

namespace {

// The port code is the index, so the order of the rows matters: code 6 is the first serial port.
constexpr std::array<PortInfo, kPortCodeCount> kPortTable{{
    {PortKind::Parallel, 1, 0x40, 0x40},
    {PortKind::Parallel, 2, 0x40, 0x40},
    {PortKind::Parallel, 3, 0x40, 0x40},
    {PortKind::Parallel, 4, 0x40, 0x40},
    {PortKind::Game, 1, 0x20, 0x20},
    {PortKind::Game, 2, 0x20, 0x20},
    {PortKind::Serial, 1, 0x20, 0x00},
    {PortKind::Serial, 2, 0x20, 0x00},
    {PortKind::Serial, 3, 0x20, 0x00},
    {PortKind::Serial, 4, 0x20, 0x00},
}};

std::mutex deviceDirLock;
std::string deviceDir(kDefaultDeviceDir);

bool ValidCode(int portCode) { return portCode >= 0 && portCode < kPortCodeCount; }

}  // namespace

std::optional<PortInfo> PortForCode(int portCode) {
  if (!ValidCode(portCode)) return std::nullopt;
  return kPortTable[static_cast<std::size_t>(portCode)];
}

std::string DevicePath(int portCode, std::string_view deviceDir) {
  const std::optional<PortInfo> port = PortForCode(portCode);
  if (!port) return {};
  std::string path(deviceDir);
  // "/dev" and "/dev/" both give "/dev/ttyS0" for code 6; an empty directory becomes the root.
  if (path.empty() || path.back() != '/') path += '/';
  switch (port->kind) {
    case PortKind::Parallel:
      return path + "parport" + std::to_string(port->number - 1);
    case PortKind::Serial:
      return path + "ttyS" + std::to_string(port->number - 1);
    case PortKind::Game:
      // Both game codes select the same line of the same port.
      return path + "input/js0";
    case PortKind::None:
      break;
  }
  return {};
}

SignalLine::SignalLine(int portCode) : portCode_(portCode), port_(PortForCode(portCode).value_or(kNoPort)) {
  last_ = port_.idleLevel;
  if (!ValidCode(portCode)) openError_ = "port code " + std::to_string(portCode) + " is outside 0 to 9";
}

SignalLine::~SignalLine() = default;

std::int64_t SignalLine::clockNs() const {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SignalLine::pace(double pollsPerMs) {
  // Written as a negated test so that a NaN rate is turned away too.
  if (!realTime_ || !(pollsPerMs > 0)) return;
  // The count so far is the base, so pacing starts without a jump. At 500 polls per ms, 2 ms later
  // clockCount() gives this base plus 1000.
  countAtPace_ = count_;
  nsAtPace_ = clockNs();
  pollsPerNs_ = pollsPerMs / 1e6;
  paced_ = true;
}

void SignalLine::markOpen() {
  // A code out of range keeps the constructor's message and stays closed.
  if (!ValidCode(portCode_)) return;
  open_ = true;
  openError_.clear();
}

void SignalLine::failOpen(std::string reason) {
  if (!ValidCode(portCode_)) return;
  open_ = false;
  openError_ = std::move(reason);
}

void SetDeviceDirectory(std::string dir) {
  std::lock_guard g(deviceDirLock);
  deviceDir = dir.empty() ? std::string(kDefaultDeviceDir) : std::move(dir);
}

std::string DeviceDirectory() {
  std::lock_guard g(deviceDirLock);
  return deviceDir;
}

}  // namespace platform::ports
