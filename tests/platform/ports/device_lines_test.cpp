// Lines read from Linux devices: the serial port's modem status (on a
// pseudo-terminal and, where the machine has one, a real port in loopback),
// and the game port's button fed through a FIFO of joystick events.

#include "platform/ports/device_lines.h"

#include <fcntl.h>
#include <linux/joystick.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ports/signal_line.h"
#include "support/serial_loopback.h"
#include "test_dirs.h"

namespace platform::ports {
namespace {

using ports_test::OpenDescriptorCount;
using ports_test::TempDir;

// --- Modem status -------------------------------------------------------

struct ModemRow {
  const char* name;
  int tiocm;
  std::uint8_t status;
};
void PrintTo(const ModemRow& row, std::ostream* os) { *os << row.name; }

// TIOCM_CTS is 0x20, the very bit that data set ready has in the modem status
// register: passing the TIOCMGET bits through unchanged would make clear to
// send drive the line.
const ModemRow kModemRows[] = {
    {"Nothing", 0, 0x00},
    {"DataSetReady", TIOCM_DSR, 0x20},
    {"ClearToSend", TIOCM_CTS, 0x10},
    {"RingIndicator", TIOCM_RNG, 0x40},
    {"CarrierDetect", TIOCM_CAR, 0x80},
    {"OutputLinesOnly", TIOCM_DTR | TIOCM_RTS | TIOCM_LE | TIOCM_ST | TIOCM_SR, 0x00},
    {"AllInputs", TIOCM_DSR | TIOCM_CTS | TIOCM_RNG | TIOCM_CAR, 0xF0},
    {"EverythingButDataSetReady", ~TIOCM_DSR, 0xD0},
};

class ModemStatusTest : public testing::TestWithParam<ModemRow> {};

TEST_P(ModemStatusTest, TiocmBitsLandInRegisterPositions) {
  EXPECT_EQ(ModemStatusFromTiocm(GetParam().tiocm), GetParam().status);
}

INSTANTIATE_TEST_SUITE_P(Bits, ModemStatusTest, testing::ValuesIn(kModemRows),
                         [](const testing::TestParamInfo<ModemRow>& info) { return std::string(info.param.name); });

// --- Serial port on a pseudo-terminal ------------------------------------

// A pseudo-terminal is a terminal but has no modem lines: Linux answers
// TIOCMGET on it with ENOTTY, so the line must report that it could not be
// opened and read idle.
TEST(SerialLine, PseudoTerminalIsNotOpened) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals: " << std::strerror(errno);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const std::string slave = ::ptsname(master);
  {
    const int probe = ::open(slave.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    int bits = 0;
    const bool modemLines = ::ioctl(probe, TIOCMGET, &bits) == 0;
    ::close(probe);
    if (modemLines) {
      ::close(master);
      GTEST_SKIP() << "TIOCMGET works on a pseudo-terminal here";
    }
  }
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  ASSERT_EQ(::symlink(slave.c_str(), (dir / "ttyS1").c_str()), 0);
  const int descriptors = OpenDescriptorCount();

  const std::unique_ptr<SignalLine> line = OpenSignalLine(7, dir.path());
  EXPECT_FALSE(line->isOpen());
  EXPECT_NE(line->openError().find("TIOCMGET"), std::string::npos) << line->openError();
  EXPECT_EQ(OpenDescriptorCount(), descriptors);
  EXPECT_EQ(line->poll(), 0x00);
  EXPECT_TRUE(line->isIdle(line->poll()));
  ::close(master);
}

// --- Telling of a serial port's changes -----------------------------------

bool Readable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, ms) == 1;
}

// A device that refuses to wait for a change of its modem lines (a
// pseudo-terminal answers TIOCMIWAIT with ENOTTY): the descriptor becomes
// readable and stays so, taken or not, so that a listener looks at the
// line at every tick instead of waiting for a change that is never told.
TEST(ModemChangeWatch, ADeviceThatRefusesTheWaitStaysReadable) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0) GTEST_SKIP() << "no pseudo-terminals: " << std::strerror(errno);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  const int slave = ::open(::ptsname(master), O_RDONLY | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(slave, 0);
  {
    ModemChangeWatch watch(slave, TIOCM_DSR);
    ASSERT_GE(watch.descriptor(), 0);
    ASSERT_TRUE(Readable(watch.descriptor(), 10000)) << "the refusal is told";
    EXPECT_TRUE(watch.refused());
    for (int i = 0; i < 3; ++i) {
      watch.take();
      EXPECT_TRUE(Readable(watch.descriptor(), 0)) << "after take " << i + 1;
    }
  }
  ::close(slave);
  ::close(master);
}

// A UART accepts the wait. On the console's UART of this machine the modem
// lines never change: the serial line's change descriptor has nothing to
// read, and the line closes, the port and the watch's descriptors with it,
// although the watch's thread is waiting for a change that never comes
// (without the signal that takes it out of the wait, the thread would stay,
// holding the port open). Skipped where /dev/ttyS0 has no modem lines.
TEST(ModemChangeWatch, AWaitingWatchHasNothingToReadAndEndsWithTheLine) {
  const int probe = ::open("/dev/ttyS0", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int bits = 0;
  const bool lines = probe >= 0 && ::ioctl(probe, TIOCMGET, &bits) == 0;
  if (probe >= 0) ::close(probe);
  if (!lines) GTEST_SKIP() << "/dev/ttyS0 cannot be opened or has no modem lines";
  const int descriptors = OpenDescriptorCount();
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const std::unique_ptr<SignalLine> line = OpenSignalLine(6, "/dev");
    ASSERT_TRUE(line->isOpen()) << line->openError();
    ASSERT_GE(line->changeDescriptor(), 0);
    line->poll();
    EXPECT_FALSE(Readable(line->changeDescriptor(), 300)) << "no change told";
  }
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "the port and the watch's descriptor closed";
}

// --- A real serial port in loopback --------------------------------------

TEST(SerialLine, RealPortFollowsItsModemLines) {
  // This drives a real serial port, which may carry a console: only on
  // request.
  const int number = serial_loopback::RequestedPort();
  if (number < 0) GTEST_SKIP() << serial_loopback::kOptIn;
  // The line is opened first: opening a serial port raises DTR and RTS.
  const std::unique_ptr<SignalLine> line = OpenSignalLine(6 + number);
  if (!line->isOpen()) GTEST_SKIP() << line->openError();
  serial_loopback::Port port(number);
  if (!port.usable()) GTEST_SKIP() << port.path() << " has no working loopback";
  using serial_loopback::kTiocmOut1;
  using serial_loopback::kTiocmOut2;

  struct Case {
    const char* name;
    int output;
    std::uint8_t input;
  };
  const Case cases[] = {
      {"DTR drives data set ready", TIOCM_DTR, 0x20},
      {"RTS drives clear to send", TIOCM_RTS, 0x10},
      {"OUT1 drives ring indicator", kTiocmOut1, 0x40},
      {"OUT2 drives carrier detect", kTiocmOut2, 0x80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(port.set(c.output, true));
    EXPECT_EQ(line->poll() & c.input, c.input);
    ASSERT_TRUE(port.set(c.output, false));
    EXPECT_EQ(line->poll() & c.input, 0);
  }

  // Only data set ready moves the line between idle and active.
  for (int output : {TIOCM_RTS, kTiocmOut1, kTiocmOut2}) port.set(output, true);
  EXPECT_TRUE(line->isIdle(line->poll()));
  port.set(TIOCM_DTR, true);
  EXPECT_FALSE(line->isIdle(line->poll()));

  // A change of data set ready is told on the change descriptor until a
  // poll takes it; the other lines' changes are not.
  const int told = line->changeDescriptor();
  ASSERT_GE(told, 0);
  Readable(told, 100);
  line->poll();
  EXPECT_FALSE(Readable(told, 100)) << "all taken";
  port.set(TIOCM_DTR, false);
  EXPECT_TRUE(Readable(told, 1000)) << "data set ready";
  line->poll();
  EXPECT_FALSE(Readable(told, 100));
  port.set(TIOCM_RTS, false);
  EXPECT_FALSE(Readable(told, 100)) << "clear to send";
  port.set(TIOCM_DTR, true);
  EXPECT_TRUE(Readable(told, 1000)) << "data set ready";
  EXPECT_FALSE(line->isIdle(line->poll()));
  EXPECT_FALSE(Readable(told, 100));
}

// --- Game port through a FIFO of joystick events --------------------------

js_event Button(int number, int value, bool initial = false) {
  return {0, static_cast<__s16>(value), static_cast<__u8>(JS_EVENT_BUTTON | (initial ? JS_EVENT_INIT : 0)),
          static_cast<__u8>(number)};
}
js_event Axis(int number, int value) {
  return {0, static_cast<__s16>(value), JS_EVENT_AXIS, static_cast<__u8>(number)};
}

std::vector<js_event> Repeat(const std::vector<js_event>& pattern, int times) {
  std::vector<js_event> events;
  for (int i = 0; i < times; ++i) events.insert(events.end(), pattern.begin(), pattern.end());
  return events;
}

std::vector<js_event> Then(std::vector<js_event> events, js_event last) {
  events.push_back(last);
  return events;
}

// A FIFO in place of <dir>/input/js0, a line of a game code reading it, and
// the FIFO's write end for the test.
class GameLineTest : public testing::Test {
 protected:
  static constexpr std::uint8_t kUp = 0x20;
  static constexpr std::uint8_t kPressed = 0x00;

  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    std::filesystem::create_directory(dir_ / "input");
    fifo_ = dir_ / "input/js0";
    ASSERT_EQ(::mkfifo(fifo_.c_str(), 0600), 0);
    reopen(4);
  }
  void TearDown() override { closeWriter(); }

  void reopen(int code) {
    closeWriter();
    line_.reset();
    line_ = OpenSignalLine(code, dir_.path());
    ASSERT_TRUE(line_->isOpen()) << line_->openError();
    writer_ = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(writer_, 0) << std::strerror(errno);
  }
  void closeWriter() {
    if (writer_ >= 0) ::close(writer_);
    writer_ = -1;
  }
  void writeBytes(const void* data, std::size_t size) {
    ASSERT_EQ(::write(writer_, data, size), static_cast<ssize_t>(size));
  }
  void send(const std::vector<js_event>& events) { writeBytes(events.data(), events.size() * sizeof(js_event)); }

  TempDir dir_;
  std::string fifo_;
  std::unique_ptr<SignalLine> line_;
  int writer_ = -1;
};

TEST_F(GameLineTest, FollowsTheButtonAcrossPolls) {
  EXPECT_EQ(line_->poll(), kUp) << "no event yet";
  send({Button(kGameLineButton, 1)});
  EXPECT_EQ(line_->poll(), kPressed);
  EXPECT_EQ(line_->poll(), kPressed) << "held while no release arrives";
  send({Button(kGameLineButton, 0)});
  EXPECT_EQ(line_->poll(), kUp);
  EXPECT_TRUE(line_->isIdle(kUp));
  EXPECT_FALSE(line_->isIdle(kPressed));
}

TEST_F(GameLineTest, EventSplitAcrossReadsIsJoinedUp) {
  const js_event press = Button(kGameLineButton, 1);
  const auto* bytes = reinterpret_cast<const unsigned char*>(&press);
  writeBytes(bytes, 5);
  EXPECT_EQ(line_->poll(), kUp);
  writeBytes(bytes + 5, sizeof press - 5);
  EXPECT_EQ(line_->poll(), kPressed);
}

TEST_F(GameLineTest, StateSurvivesTheWriterGoingAway) {
  send({Button(kGameLineButton, 1)});
  closeWriter();
  EXPECT_EQ(line_->poll(), kPressed);
  EXPECT_EQ(line_->poll(), kPressed);
}

TEST_F(GameLineTest, BothGameCodesReadTheSameButton) {
  reopen(5);
  EXPECT_EQ(line_->port(), (PortInfo{PortKind::Game, 2, 0x20, 0x20}));
  send({Button(kGameLineButton - 1, 1), Button(kGameLineButton, 1)});
  EXPECT_EQ(line_->poll(), kPressed);
}

TEST_F(GameLineTest, DestroyingTheLineClosesTheDevice) {
  closeWriter();
  line_.reset();
  // Opening a FIFO for writing without blocking fails with ENXIO when no one
  // has it open for reading.
  const int writer = ::open(fifo_.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_LT(writer, 0);
  EXPECT_EQ(errno, ENXIO);
  if (writer >= 0) ::close(writer);
}

struct EventRow {
  const char* name;
  std::vector<js_event> events;  // arriving between two polls
  bool pressed;
};
void PrintTo(const EventRow& row, std::ostream* os) { *os << row.name; }

const EventRow kEventRows[] = {
    {"Press", {Button(kGameLineButton, 1)}, true},
    {"PressThenRelease", {Button(kGameLineButton, 1), Button(kGameLineButton, 0)}, false},
    {"ReleaseThenPress", {Button(kGameLineButton, 0), Button(kGameLineButton, 1)}, true},
    {"InitialStatePressed", {Button(kGameLineButton, 1, true)}, true},
    {"AnyNonZeroValueIsPressed", {Button(kGameLineButton, -1)}, true},
    {"OtherButtonsIgnored", {Button(0, 1), Button(2, 1), Button(3, 1)}, false},
    {"AxisOfTheSameNumberIgnored", {Axis(kGameLineButton, 32767)}, false},
    {"AxisAfterPressIgnored", {Button(kGameLineButton, 1), Axis(kGameLineButton, 0)}, true},
    {"OtherButtonReleaseAfterPressIgnored", {Button(kGameLineButton, 1), Button(0, 0)}, true},
    // More events than one read takes: the last one still wins.
    {"ManyEventsEndingPressed", Then(Repeat({Button(kGameLineButton, 0)}, 300), Button(kGameLineButton, 1)), true},
    {"ManyEventsEndingReleased", Then(Repeat({Button(kGameLineButton, 1)}, 300), Button(kGameLineButton, 0)), false},
};

class GameEventTest : public GameLineTest, public testing::WithParamInterface<EventRow> {};

TEST_P(GameEventTest, LastEventOfTheButtonDecides) {
  send(GetParam().events);
  EXPECT_EQ(line_->poll(), GetParam().pressed ? kPressed : kUp);
}

INSTANTIATE_TEST_SUITE_P(Events, GameEventTest, testing::ValuesIn(kEventRows),
                         [](const testing::TestParamInfo<EventRow>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::ports
