// Waveform lines: exact run lengths, the idle tail, appended runs, the bytes
// each port code reads, and lines driven by a function of the poll index.

#include "platform/ports/waveform.h"

#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace platform::ports {
namespace {

// Polls the line `polls` times and returns what it read as runs, the way the
// decoder sees it: consecutive polls of one level, told apart by the mask.
std::vector<LevelRun> Measure(SignalLine& line, std::uint64_t polls) {
  // Measuring starts wherever the line stands and uses up its polls, so successive calls continue
  // one script. No run is empty, and the lengths add up to `polls`: active, active, idle gives a
  // run of 2 and a run of 1.
  std::vector<LevelRun> runs;
  for (std::uint64_t i = 0; i < polls; ++i) {
    const Level level = line.isIdle(line.poll()) ? Level::Idle : Level::Active;
    if (!runs.empty() && runs.back().level == level) {
      ++runs.back().polls;
    } else {
      runs.push_back({level, 1});
    }
  }
  return runs;
}

// `script` is what the line is given and `measured` what polling can tell of it; they differ where
// runs are empty or neighbours share a level.
struct ScriptRow {
  const char* name;
  int code;
  std::vector<LevelRun> script;
  std::vector<LevelRun> measured;  // the script as the decoder sees it, before the idle tail
};
void PrintTo(const ScriptRow& row, std::ostream* os) { *os << row.name; }

// In ZeroLengthRunsTakeNoPoll the idle run of 0 between the active 3 and 2 leaves no gap, so they
// are seen as one active run of 5.
const ScriptRow kScriptRows[] = {
    {"SinglePulse", 0, {ActiveRun(1)}, {ActiveRun(1)}},
    {"LeaderThenPulses", 0, {IdleRun(3), ActiveRun(9), IdleRun(4), ActiveRun(1)},
     {IdleRun(3), ActiveRun(9), IdleRun(4), ActiveRun(1)}},
    {"ShortLongWidthsOnTheGamePort", 4,
     {ActiveRun(2), IdleRun(4), ActiveRun(2), IdleRun(12), ActiveRun(2), IdleRun(4), ActiveRun(2), IdleRun(12), ActiveRun(2)},
     {ActiveRun(2), IdleRun(4), ActiveRun(2), IdleRun(12), ActiveRun(2), IdleRun(4), ActiveRun(2), IdleRun(12), ActiveRun(2)}},
    {"SerialIdleLevelZero", 6, {ActiveRun(5), IdleRun(5), ActiveRun(5)}, {ActiveRun(5), IdleRun(5), ActiveRun(5)}},
    {"ZeroLengthRunsTakeNoPoll", 7, {ActiveRun(0), ActiveRun(3), IdleRun(0), ActiveRun(2), IdleRun(0)},
     {ActiveRun(5)}},
    {"NeighbouringRunsOfOneLevelJoin", 1, {ActiveRun(2), ActiveRun(3), IdleRun(1), IdleRun(1), ActiveRun(1)},
     {ActiveRun(5), IdleRun(2), ActiveRun(1)}},
    {"LongStuckLine", 9, {ActiveRun(100000)}, {ActiveRun(100000)}},
    {"EmptyScript", 2, {}, {}},
};

class WaveformScriptTest : public testing::TestWithParam<ScriptRow> {};

TEST_P(WaveformScriptTest, PlaysExactRunsThenStaysIdle) {
  const ScriptRow& row = GetParam();
  WaveformLine line(row.code, row.script);
  // The total comes from the script, and empty runs add nothing: NeighbouringRunsOfOneLevelJoin
  // gives 2 + 3 + 1 + 1 + 1 = 8 polls.
  std::uint64_t total = 0;
  for (const LevelRun& run : row.script) total += run.polls;
  EXPECT_TRUE(line.isOpen());
  EXPECT_EQ(line.remainingPolls(), total);

  constexpr std::uint64_t kTail = 1000;
  std::vector<LevelRun> expected = row.measured;
  // An idle ending cannot be told from the tail, so the tail lengthens it; after an active ending,
  // or with an empty script, the tail is a run of its own.
  if (!expected.empty() && expected.back().level == Level::Idle) {
    expected.back().polls += kTail;
  } else {
    expected.push_back(IdleRun(kTail));
  }
  EXPECT_EQ(Measure(line, total + kTail), expected);
  EXPECT_TRUE(line.finished());
  EXPECT_EQ(line.remainingPolls(), 0u);
  // Tail polls still count, although the remaining polls stop at 0.
  EXPECT_EQ(line.pollCount(), total + kTail);
}

INSTANTIATE_TEST_SUITE_P(Scripts, WaveformScriptTest, testing::ValuesIn(kScriptRows),
                         [](const testing::TestParamInfo<ScriptRow>& info) { return std::string(info.param.name); });

// `otherBits` goes into the line; `idle` and `active` are the whole bytes expected back. With 0x87
// on a parallel port, idle sets the mask bit 0x40 and gives 0xC7, while active leaves it clear and
// gives 0x87.
struct ByteRow {
  const char* name;
  int code;
  std::uint8_t otherBits;
  std::uint8_t idle;
  std::uint8_t active;
};
void PrintTo(const ByteRow& row, std::ostream* os) { *os << row.name; }

// Bits outside the mask stand for the port's other lines; they must neither
// leak into the signal bit nor be dropped.
const ByteRow kByteRows[] = {
    {"Parallel", 0, 0x00, 0x40, 0x00},
    {"ParallelOtherLinesHigh", 3, 0xFF, 0xFF, 0xBF},
    {"ParallelOtherLinesMixed", 0, 0x87, 0xC7, 0x87},
    {"Game", 4, 0x00, 0x20, 0x00},
    {"GameOtherLinesHigh", 5, 0xFF, 0xFF, 0xDF},
    {"Serial", 6, 0x00, 0x00, 0x20},
    {"SerialOtherLinesHigh", 8, 0xFF, 0xDF, 0xFF},
    {"NoPortNeverActive", 10, 0x00, 0x00, 0x00},
};

class WaveformByteTest : public testing::TestWithParam<ByteRow> {};

TEST_P(WaveformByteTest, LevelsReadAsThePortWould) {
  const ByteRow& row = GetParam();
  WaveformLine line(row.code, {ActiveRun(1), IdleRun(1)}, row.otherBits);
  // Each poll uses up a step of the script, so the two reads must stay in this order, as separate
  // statements.
  const std::uint8_t active = line.poll();
  const std::uint8_t idle = line.poll();
  EXPECT_EQ(active, row.active);
  EXPECT_EQ(idle, row.idle);
  EXPECT_EQ(line.poll(), row.idle) << "idle tail";
  // The free function must build the same bytes as the line does.
  EXPECT_EQ(ByteForLevel(line.port(), Level::Active, row.otherBits), row.active);
  EXPECT_EQ(ByteForLevel(line.port(), Level::Idle, row.otherBits), row.idle);
}

INSTANTIATE_TEST_SUITE_P(Ports, WaveformByteTest, testing::ValuesIn(kByteRows),
                         [](const testing::TestParamInfo<ByteRow>& info) { return std::string(info.param.name); });

TEST(WaveformLine, CodeOutsideTheTableIsNotOpenAndNeverActive) {
  WaveformLine line(-1, {ActiveRun(10)});
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(line.port(), kNoPort);
  // Without a port the mask is 0, so the 10 active polls read idle too and merge with the 10 polls
  // of tail into one run of 20.
  EXPECT_EQ(Measure(line, 20), std::vector<LevelRun>{IdleRun(20)});
}

TEST(WaveformLine, RunsAppendedAfterTheEndPlayFromTheNextPoll) {
  WaveformLine line(0, {ActiveRun(2)});
  // The three idle polls past the end are not held against later runs: the appended active run is
  // still 3 long.
  EXPECT_EQ(Measure(line, 5), (std::vector<LevelRun>{ActiveRun(2), IdleRun(3)}));
  ASSERT_TRUE(line.finished());

  line.append({ActiveRun(3), IdleRun(1), ActiveRun(1)});
  EXPECT_EQ(line.remainingPolls(), 5u);
  EXPECT_FALSE(line.finished());
  EXPECT_EQ(Measure(line, 7), (std::vector<LevelRun>{ActiveRun(3), IdleRun(1), ActiveRun(1), IdleRun(2)}));
  EXPECT_EQ(line.pollCount(), 12u);
}

TEST(WaveformLine, RunsAppendedMidScriptFollowIt) {
  WaveformLine line(6, {ActiveRun(2), IdleRun(3), ActiveRun(1)});
  EXPECT_EQ(Measure(line, 3), (std::vector<LevelRun>{ActiveRun(2), IdleRun(1)}));
  line.append(ActiveRun(2));
  line.append(IdleRun(0));
  // Three of the six polls are used, leaving idle 2 and active 1; the appended 2 and 0 make 5. The
  // new active run joins the script's last one, hence the active 3 below.
  EXPECT_EQ(line.remainingPolls(), 5u);
  EXPECT_EQ(Measure(line, 7), (std::vector<LevelRun>{IdleRun(2), ActiveRun(3), IdleRun(2)}));
}

TEST(WaveformLine, FedRunByRunItNeverMissesAPoll) {
  WaveformLine line(4, {});
  std::vector<LevelRun> expected;
  for (std::uint64_t width = 1; width <= 50; ++width) {
    line.append(ActiveRun(width));
    line.append(IdleRun(width));
    expected = {ActiveRun(width), IdleRun(width)};
    // Exactly as many polls are made as were appended, so the script runs dry in every round. A
    // poll lost or added at the seam would change a width in this round.
    EXPECT_EQ(Measure(line, 2 * width), expected) << "width " << width;
    EXPECT_TRUE(line.finished());
  }
}

TEST(FunctionLine, SeesEveryPollIndexInOrder) {
  // Declared before the line, whose function holds a reference to it, so that it outlives the
  // line.
  std::vector<std::uint64_t> seen;
  FunctionLine line(0, [&seen](std::uint64_t index) {
    seen.push_back(index);
    // Indexes 0 and 1 of every five are active, and 2 to 4 are idle.
    return index % 5 < 2 ? Level::Active : Level::Idle;
  });
  EXPECT_TRUE(line.isOpen());
  EXPECT_EQ(Measure(line, 10), (std::vector<LevelRun>{ActiveRun(2), IdleRun(3), ActiveRun(2), IdleRun(3)}));
  // One call per poll, with no index skipped or repeated; deciding whether a byte is idle does not
  // call the function again.
  EXPECT_EQ(seen, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  EXPECT_EQ(line.pollCount(), 10u);
}

TEST(FunctionLine, BytesFollowThePortAndOtherBits) {
  // The serial mask 0x20 is clear in 0x90, so active adds it, giving 0xB0, and idle leaves 0x90 as
  // it is.
  FunctionLine line(6, [](std::uint64_t index) { return index == 0 ? Level::Active : Level::Idle; }, 0x90);
  EXPECT_EQ(line.poll(), 0xB0);
  EXPECT_EQ(line.poll(), 0x90);
}

TEST(FunctionLine, WithoutAFunctionItIsIdle) {
  // A null function is accepted, and the line reads idle from its first poll.
  FunctionLine line(9, nullptr);
  EXPECT_EQ(Measure(line, 3), std::vector<LevelRun>{IdleRun(3)});
}

}  // namespace
}  // namespace platform::ports
