// The lines that read a Linux device, OpenSignalLine that picks one for a
// port code, and the conversion from what Linux reports to the byte of the
// port's register.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "platform/ports/signal_line.h"

namespace platform::ports {

// Opens the line of a port code through its Linux device under deviceDir.
// Never returns null and never blocks: a code outside 0 to 9 or a device that
// cannot be opened or claimed yields a line that reads idle and reports
// isOpen() false. Destroying the line releases the device.
std::unique_ptr<SignalLine> OpenSignalLine(int portCode, std::string_view deviceDir = kDefaultDeviceDir);

// The modem status register of a serial port as built from the TIOCMGET bits:
// clear to send 0x10, data set ready 0x20, ring indicator 0x40, carrier detect
// 0x80. The delta bits 0x01 to 0x08 are not reported by Linux and read 0.
std::uint8_t ModemStatusFromTiocm(int tiocmBits);

// Each opens the device at path for portCode, which must be a code of the
// function's kind. The line is never null; one that could not be opened
// reads idle and reports why.

// The status register through ppdev (PPEXCL, PPCLAIM, then PPRSTATUS per
// poll). The port is claimed exclusively, so that the claim never waits for
// another driver and nobody else drives the port while the line lives.
std::unique_ptr<SignalLine> OpenParallelLine(int portCode, const std::string& path);

// Tells a listener of a change of a serial port's modem input lines, so
// that it can sleep until one comes instead of reading the lines at every
// tick. A thread of its own waits in TIOCMIWAIT for a change of the lines in
// `tiocmMask` and then makes descriptor() readable. Where the device refuses
// the wait (or it fails later: an adapter unplugged), descriptor() stays
// readable for good, and a listener looks at every tick as without a watch.
// Destroying the watch ends its thread, which a signal takes out of the
// wait. Not copyable; the watch waits on a descriptor of its own for the port.
class ModemChangeWatch {
 public:
  ModemChangeWatch(int ttyFd, int tiocmMask);
  ~ModemChangeWatch();
  ModemChangeWatch(const ModemChangeWatch&) = delete;
  ModemChangeWatch& operator=(const ModemChangeWatch&) = delete;

  // Readable while a change has not been taken; -1 when no watch could be
  // made (no eventfd, no thread).
  int descriptor() const;
  // Before each read of the lines: a change seen since the last call is
  // taken (descriptor() has nothing to read until the next one). One atomic
  // load when nothing changed.
  void take();
  // The device refused the wait: descriptor() stays readable.
  bool refused() const;

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
  std::uint64_t taken_ = 0;
};

// The modem status through TIOCMGET per poll. The port is opened read-only
// without becoming the controlling terminal and without waiting for carrier;
// it is never configured. Its changes are told through a ModemChangeWatch on
// data set ready (the line's changeDescriptor()).
std::unique_ptr<SignalLine> OpenSerialLine(int portCode, const std::string& path);

// One button of a joystick device, read as a stream of js_event records
// without blocking; a poll takes every event that has arrived. Up reads as
// the idle level, pressed as the idle level with the signal bit flipped.
std::unique_ptr<SignalLine> OpenGameLine(int portCode, const std::string& path, int button);

}  // namespace platform::ports
