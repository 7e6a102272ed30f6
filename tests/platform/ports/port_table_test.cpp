// The port table, device paths, and lines whose port cannot be opened.

#include <climits>
#include <fstream>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "platform/ports/device_lines.h"
#include "platform/ports/signal_line.h"
#include "test_dirs.h"

namespace platform::ports {
namespace {

using ports_test::OpenDescriptorCount;
using ports_test::TempDir;

// These tests pin the table that maps a port code to its port and device, and the behaviour of a
// line whose device will not open. One set of rows drives two parameterised tests: the first
// compares the lookups with the row, the second opens the code in an empty directory. The later
// tests cover codes beyond the table, the idle decision on chosen bytes, and devices of the wrong
// kind. Where descriptors are counted, the count is taken just before the line is opened and
// compared afterwards, so a failed open that leaks shows up as a difference.
struct PortRow {
  const char* name;
  int code;
  PortInfo port;
  const char* device;  // below the device directory
};
void PrintTo(const PortRow& row, std::ostream* os) { *os << row.name; }

// Port numbers start at 1 but device suffixes at 0, so code 7 is serial port 2 on ttyS1. The two
// game codes differ in number yet share input/js0. The last two numbers are the mask and the idle
// level: a serial line idles with its bit clear, the others with it set.
const PortRow kPortRows[] = {
    {"Parallel1", 0, {PortKind::Parallel, 1, 0x40, 0x40}, "parport0"},
    {"Parallel2", 1, {PortKind::Parallel, 2, 0x40, 0x40}, "parport1"},
    {"Parallel3", 2, {PortKind::Parallel, 3, 0x40, 0x40}, "parport2"},
    {"Parallel4", 3, {PortKind::Parallel, 4, 0x40, 0x40}, "parport3"},
    {"Game1", 4, {PortKind::Game, 1, 0x20, 0x20}, "input/js0"},
    {"Game2", 5, {PortKind::Game, 2, 0x20, 0x20}, "input/js0"},
    {"Serial1", 6, {PortKind::Serial, 1, 0x20, 0x00}, "ttyS0"},
    {"Serial2", 7, {PortKind::Serial, 2, 0x20, 0x00}, "ttyS1"},
    {"Serial3", 8, {PortKind::Serial, 3, 0x20, 0x00}, "ttyS2"},
    {"Serial4", 9, {PortKind::Serial, 4, 0x20, 0x00}, "ttyS3"},
};

class PortTableTest : public testing::TestWithParam<PortRow> {};

TEST_P(PortTableTest, CodeSelectsItsRowAndDevice) {
  const PortRow& row = GetParam();
  EXPECT_EQ(PortForCode(row.code), row.port);
  EXPECT_EQ(DevicePath(row.code, "/devdir"), std::string("/devdir/") + row.device);
  // A trailing slash on the directory must not be doubled in the path.
  EXPECT_EQ(DevicePath(row.code, "/devdir/"), std::string("/devdir/") + row.device);
  EXPECT_EQ(DevicePath(row.code), std::string("/dev/") + row.device);
}

// With the device directory empty, every code still yields a line that carries
// its row, says it is not open and why, and reads the idle level every time.
TEST_P(PortTableTest, MissingDeviceReadsIdle) {
  const PortRow& row = GetParam();
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  const int descriptors = OpenDescriptorCount();

  const std::unique_ptr<SignalLine> line = OpenSignalLine(row.code, dir.path());
  ASSERT_NE(line, nullptr);
  EXPECT_EQ(line->portCode(), row.code);
  EXPECT_EQ(line->port(), row.port);
  EXPECT_FALSE(line->isOpen());
  EXPECT_NE(line->openError().find(dir / row.device), std::string::npos) << line->openError();
  EXPECT_EQ(OpenDescriptorCount(), descriptors) << "a line that failed to open keeps a descriptor";
  for (int i = 0; i < 5; ++i) {
    const std::uint8_t byte = line->poll();
    EXPECT_EQ(byte, row.port.idleLevel) << "poll " << i;
    EXPECT_TRUE(line->isIdle(byte));
  }
  // Polls count even though no device is open, and isIdle adds none.
  EXPECT_EQ(line->pollCount(), 5u);
}

INSTANTIATE_TEST_SUITE_P(AllCodes, PortTableTest, testing::ValuesIn(kPortRows),
                         [](const testing::TestParamInfo<PortRow>& info) { return std::string(info.param.name); });

TEST(PortTable, CodesOutsideTheTableHaveNoPortAndNeverReadActive) {
  // -1 and 10 sit just outside the table's ends. 256 would turn into code 0 if it were cut down to
  // a byte, so it checks that the whole int is compared.
  for (int code : {-1, 10, 11, 255, 256, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(PortForCode(code), std::nullopt);
    EXPECT_EQ(DevicePath(code), "");

    const std::unique_ptr<SignalLine> line = OpenSignalLine(code);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->port(), kNoPort);
    EXPECT_EQ(line->kind(), PortKind::None);
    EXPECT_FALSE(line->isOpen());
    EXPECT_NE(line->openError().find(std::to_string(code)), std::string::npos) << line->openError();
    EXPECT_EQ(line->poll(), 0);
    // Mask 0 and idle level 0: whatever a byte holds, it is idle.
    for (int byte = 0; byte < 256; ++byte) EXPECT_TRUE(line->isIdle(static_cast<std::uint8_t>(byte))) << byte;
  }
}

// Only the bit under the mask decides; the other lines of the port may hold
// anything.
TEST(PortTable, IdleIsDecidedByTheMaskedBitAlone) {
  struct Case {
    int code;
    std::uint8_t byte;
    bool idle;
  };
  // A byte is idle when its masked bit equals the idle level. For code 0, 0xBF & 0x40 is 0, not
  // 0x40, so it is active; for code 9, 0xDF & 0x20 is 0, which is the serial idle level.
  const Case cases[] = {
      {0, 0x40, true},  {0, 0xFF, true},  {0, 0xBF, false}, {0, 0x00, false},
      {4, 0x20, true},  {4, 0xFF, true},  {4, 0xDF, false}, {4, 0x00, false},
      {9, 0x00, true},  {9, 0xDF, true},  {9, 0x20, false}, {9, 0xFF, false},
  };
  // The directory stays empty, so no line here opens; isIdle depends on the code's row alone.
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  for (const Case& c : cases) {
    const std::unique_ptr<SignalLine> line = OpenSignalLine(c.code, dir.path());
    EXPECT_EQ(line->isIdle(c.byte), c.idle) << "code " << c.code << " byte 0x" << std::hex << int{c.byte};
  }
}

// Devices that exist but are not what the port needs: the line fails to open,
// names the step that failed, holds no descriptor and reads idle.
TEST(PortTable, DeviceOfTheWrongKindIsNotOpened) {
  struct Case {
    const char* name;
    int code;
    const char* device;
    const char* failedStep;
  };
  // The directory rows fail at different steps because Linux refuses to open a directory for
  // writing but allows it read-only, where the first ioctl then fails.
  const Case cases[] = {
      {"plain file as parallel port", 0, "parport0", "PPEXCL"},
      {"plain file as serial port", 6, "ttyS0", "TIOCMGET"},
      {"directory as parallel port", 1, "parport1", "open"},
      {"directory as serial port", 9, "ttyS3", "TIOCMGET"},
  };
  TempDir dir;
  ASSERT_TRUE(dir.ok());
  std::filesystem::create_directory(dir / "parport1");
  std::filesystem::create_directory(dir / "ttyS3");
  // Each temporary stream closes its file at the end of its statement, so neither is in the
  // descriptor counts below.
  std::ofstream(dir / "parport0") << "not a port";
  std::ofstream(dir / "ttyS0") << "not a port";

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int descriptors = OpenDescriptorCount();
    const std::unique_ptr<SignalLine> line = OpenSignalLine(c.code, dir.path());
    EXPECT_FALSE(line->isOpen());
    EXPECT_NE(line->openError().find(c.failedStep), std::string::npos) << line->openError();
    EXPECT_NE(line->openError().find(dir / c.device), std::string::npos) << line->openError();
    EXPECT_EQ(OpenDescriptorCount(), descriptors);
    EXPECT_EQ(line->poll(), line->idleLevel());
  }
}

}  // namespace
}  // namespace platform::ports
