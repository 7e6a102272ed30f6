// The receiver decoder on lines played poll by poll: each row is a script of
// runs and a profile, and the frame value or the rejection it must give.
//
// Inside the run loop a run of n polls measures n - 2: the poll that ends
// the run before it and the poll that decides its kind are not counted. So
// a width w is written as a run of w + 2 polls.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ports/waveform.h"
#include "ptrhooks/driver.h"

namespace ptrhooks {
namespace {

using platform::ports::ActiveRun;
using platform::ports::IdleRun;
using platform::ports::LevelRun;
using platform::ports::WaveformLine;

constexpr int kSerial = 6;

ReceiverProfile Table() {
  ReceiverProfile p;
  p.StartMax = 100;
  p.GapMax = 50;
  p.PulseMax = 50;
  p.BitCount = 4;
  p.ThresholdMode = 1;
  p.LongIsOne = true;
  return p;
}

// The runs of a frame whose idle widths are `widths` (or, with recordActive,
// whose pulse widths are), after a first active run of 2 polls.
std::vector<LevelRun> IdleWidths(const std::vector<int>& widths) {
  std::vector<LevelRun> runs{ActiveRun(2)};
  for (int w : widths) {
    runs.push_back(IdleRun(static_cast<std::uint64_t>(w) + 2));
    runs.push_back(ActiveRun(3));
  }
  return runs;  // the idle tail is the gap that ends the frame
}

std::vector<LevelRun> ActiveWidths(const std::vector<int>& widths) {
  std::vector<LevelRun> runs{ActiveRun(2), IdleRun(3)};
  for (int w : widths) {
    runs.push_back(ActiveRun(static_cast<std::uint64_t>(w) + 2));
    runs.push_back(IdleRun(3));
  }
  return runs;
}

struct Row {
  const char* name;
  std::vector<LevelRun> runs;
  void (*tweak)(ReceiverProfile&);
  FrameResult result;
  std::int32_t value = 0;
  std::int32_t threshold = -1;  // -1: not checked
};
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

const std::vector<int> k4_12 = {4, 12, 4, 12};

// 41 idle runs: widths 36 to 39 make the bits, the 40th ends the run loop
// unused, and the 41st is never measured.
std::vector<int> FortyOne() {
  std::vector<int> w(35, 4);
  w.insert(w.end(), {4, 12, 4, 12, 30, 40});
  return w;
}

const Row kRows[] = {
    {"Mode1TwoThirdsOfTheLongest", IdleWidths(k4_12), [](ReceiverProfile&) {}, FrameResult::Accepted, 5, 8},
    {"Mode2HalfTheLongest", IdleWidths({4, 12, 7, 12}), [](ReceiverProfile& p) { p.ThresholdMode = 2; },
     FrameResult::Accepted, 0b0111, 6},
    {"Mode2WidthAtTheThresholdIsShort", IdleWidths({4, 12, 6, 12}), [](ReceiverProfile& p) { p.ThresholdMode = 2; },
     FrameResult::Accepted, 0b0101, 6},
    {"Mode3MeanOfTheExtremes", IdleWidths({4, 12, 9, 12}), [](ReceiverProfile& p) { p.ThresholdMode = 3; },
     FrameResult::Accepted, 0b0111, 8},
    {"Mode4FixedThreshold", IdleWidths(k4_12),
     [](ReceiverProfile& p) {
       p.ThresholdMode = 4;
       p.FixedThreshold = 3;
     },
     FrameResult::Accepted, 0b1111, 3},
    {"Mode0Rejects", IdleWidths(k4_12), [](ReceiverProfile& p) { p.ThresholdMode = 0; }, FrameResult::Rejected},
    {"Mode5Rejects", IdleWidths(k4_12), [](ReceiverProfile& p) { p.ThresholdMode = 5; }, FrameResult::Rejected},
    {"LongestBelow2MeansThreshold0", IdleWidths({1, 0, 1, 1}), [](ReceiverProfile&) {}, FrameResult::Accepted,
     0b1011, 0},
    {"ShortIsOne", IdleWidths(k4_12), [](ReceiverProfile& p) { p.LongIsOne = false; }, FrameResult::Accepted, 0b1010},
    {"BoundsIncluded", IdleWidths(k4_12),
     [](ReceiverProfile& p) {
       p.CheckBounds = true;
       p.ShortMin = p.ShortMax = 4;
       p.LongMin = p.LongMax = 12;
     },
     FrameResult::Accepted, 5},
    {"ShortBelowItsBounds", IdleWidths(k4_12),
     [](ReceiverProfile& p) {
       p.CheckBounds = true;
       p.ShortMin = 5, p.ShortMax = 8, p.LongMin = 9, p.LongMax = 12;
     },
     FrameResult::Rejected},
    {"LongAboveItsBounds", IdleWidths(k4_12),
     [](ReceiverProfile& p) {
       p.CheckBounds = true;
       p.ShortMin = 1, p.ShortMax = 4, p.LongMin = 9, p.LongMax = 11;
     },
     FrameResult::Rejected},
    {"TooFewWidths", IdleWidths(k4_12), [](ReceiverProfile& p) { p.BitCount = 5; }, FrameResult::Rejected},
    {"OnlyTheLastBitCountWidthsCount", IdleWidths({12, 12, 4, 12, 4, 12}), [](ReceiverProfile&) {},
     FrameResult::Accepted, 5},
    // The 40th width ends the run loop and is the unused last one; the 41st
    // run is never measured.
    {"FortyOneRuns", IdleWidths(FortyOne()), [](ReceiverProfile&) {}, FrameResult::Accepted, 5, 8},
    {"RecordActivePulses", ActiveWidths({4, 12, 4, 12, 4}), [](ReceiverProfile& p) { p.RecordActive = true; },
     FrameResult::Accepted, 5},
    {"RecordActiveIgnoresIdleWidths", IdleWidths(k4_12), [](ReceiverProfile& p) { p.RecordActive = true; },
     FrameResult::Rejected},
    {"PulseMaxEndsTheFrame", ActiveWidths({4, 12, 4, 12, 60}), [](ReceiverProfile& p) { p.RecordActive = true; },
     FrameResult::Accepted, 5},
    {"FirstRunLongerThanStartMaxIsStuck", {ActiveRun(102)}, [](ReceiverProfile&) {}, FrameResult::Stuck},
    {"FirstRunOfStartMaxIsNot", {ActiveRun(100), IdleRun(6), ActiveRun(3), IdleRun(14), ActiveRun(3), IdleRun(6),
                                 ActiveRun(3), IdleRun(14), ActiveRun(3)},
     [](ReceiverProfile&) {}, FrameResult::Accepted, 5},
    {"SkipLeaderSkipsTheIdleLeader",
     {ActiveRun(2), IdleRun(40), ActiveRun(3), IdleRun(6), ActiveRun(3), IdleRun(14), ActiveRun(3), IdleRun(6),
      ActiveRun(3), IdleRun(14), ActiveRun(3)},
     [](ReceiverProfile& p) {
       p.SkipLeader = true;
       p.LeaderMax = 45;
     },
     FrameResult::Accepted, 5},
    {"WithoutSkipLeaderTheLeaderIsAWidth",
     {ActiveRun(2), IdleRun(40), ActiveRun(3), IdleRun(6), ActiveRun(3), IdleRun(14), ActiveRun(3), IdleRun(6),
      ActiveRun(3), IdleRun(14), ActiveRun(3)},
     [](ReceiverProfile& p) { p.BitCount = 5; }, FrameResult::Accepted, 0b10000},
};

class Decoder : public ::testing::TestWithParam<Row> {};

TEST_P(Decoder, Frame) {
  const Row& row = GetParam();
  ReceiverProfile p = Table();
  row.tweak(p);
  WaveformLine line(kSerial, row.runs);
  RunWidthArray widths{};
  std::int32_t value = -1;
  EXPECT_EQ(MeasureFrame(line, p, widths, value), row.result);
  if (row.result == FrameResult::Accepted) {
    EXPECT_EQ(value, row.value);
  }
  if (row.threshold >= 0) {
    EXPECT_EQ(widths[0], row.threshold);
  }
}

INSTANTIATE_TEST_SUITE_P(Tables, Decoder, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// Regression: a line that changes at every poll (noise) made only runs of
// the kind that is not recorded, and the run loop never ended while the
// noise lasted. It ends after 81 runs, as many as 40 widths take.
TEST(DecoderNoise, ALineTogglingAtEveryPollEndsTheFrame) {
  std::vector<LevelRun> noise;
  for (int i = 0; i < 100000; ++i) noise.push_back(i % 2 ? IdleRun(1) : ActiveRun(1));
  for (bool recordActive : {false, true}) {
    SCOPED_TRACE(recordActive);
    ReceiverProfile p = Table();
    p.RecordActive = recordActive;
    WaveformLine line(kSerial, noise);
    RunWidthArray widths{};
    std::int32_t value = 0;
    MeasureFrame(line, p, widths, value);
    EXPECT_LT(line.pollCount(), 200u);
  }
}

// Mode 3 refuses extremes of 2^30 or more, whose sum would overflow; modes
// 1 and 2 divide in unsigned arithmetic and cope with the largest widths.
TEST(DecoderWidths, OverflowGuards) {
  ReceiverProfile p = Table();
  RunWidthArray w{};
  std::int32_t value = 0;
  auto set = [&](std::int32_t a, std::int32_t b) {
    w = {};
    w[1] = a, w[2] = b, w[3] = a, w[4] = b, w[5] = 1;
  };
  p.ThresholdMode = 3;
  set(1 << 30, 4);
  EXPECT_EQ(DecodeWidths(w, 6, p, value), FrameResult::Rejected);
  set((1 << 30) - 1, 4);
  ASSERT_EQ(DecodeWidths(w, 6, p, value), FrameResult::Accepted);
  EXPECT_EQ(value, 0b1010);
  p.ThresholdMode = 1;
  set(INT32_MAX, 1);
  ASSERT_EQ(DecodeWidths(w, 6, p, value), FrameResult::Accepted);
  EXPECT_EQ(w[0], 1431655764);  // (2 * (2^31 - 1)) div 3 in 32 bits
  EXPECT_EQ(value, 0b1010);
}

// The full 32 bits land in the value, the first width in bit 31.
TEST(DecoderWidths, ThirtyTwoBits) {
  ReceiverProfile p = Table();
  p.BitCount = 32;
  RunWidthArray w{};
  for (int i = 1; i <= 32; ++i) w[static_cast<std::size_t>(i)] = (i == 1 || i == 32) ? 12 : 4;
  w[33] = 50;
  std::int32_t value = 0;
  ASSERT_EQ(DecodeWidths(w, 34, p, value), FrameResult::Accepted);
  EXPECT_EQ(static_cast<std::uint32_t>(value), 0x80000001u);
}

// The model's frames: address 0 and its complement, a key code and its
// complement, least significant bit first.
TEST(ReceiverModel, KeyCodes) {
  auto frame = [](std::uint8_t a, std::uint8_t na, std::uint8_t c, std::uint8_t nc) {
    const std::uint8_t bytes[4] = {a, na, c, nc};
    std::uint32_t v = 0;
    for (int k = 0; k < 32; ++k)
      if (bytes[k / 8] >> (k % 8) & 1) v |= 1u << (31 - k);
    return static_cast<std::int32_t>(v);
  };
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFF, 1, 0xFE)), 1);
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFF, 16, 0xEF)), 16);
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFF, 63, 0xC0)), 63);
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFF, 17, 0xEE)), 0) << "no key";
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFF, 1, 0xFF)), 0) << "broken complement";
  EXPECT_EQ(KeyCodeOfFrame(frame(0x40, 0xBF, 1, 0xFE)), 0) << "another remote";
  EXPECT_EQ(KeyCodeOfFrame(frame(0, 0xFE, 1, 0xFE)), 0) << "broken address complement";
}

// The model in polls at the measured rate, clamped to the fields.
TEST(ReceiverModel, ProfileInPolls) {
  const ReceiverProfile p = ModelProfile(1000);
  EXPECT_EQ(p.StartMax, 12000);
  EXPECT_EQ(p.GapMax, 3000);
  EXPECT_EQ(p.PulseMax, 2000);
  EXPECT_EQ(p.LeaderMax, 6000);
  EXPECT_TRUE(p.SkipLeader);
  EXPECT_FALSE(p.RecordActive);
  EXPECT_EQ(p.BitCount, 32);
  EXPECT_EQ(p.ThresholdMode, 4);
  EXPECT_EQ(p.FixedThreshold, 1125);
  EXPECT_EQ(p.ShortMin, 280);
  EXPECT_EQ(p.ShortMax, 840);
  EXPECT_EQ(p.LongMin, 1270);
  EXPECT_EQ(p.LongMax, 2530);
  EXPECT_TRUE(p.CheckBounds);
  EXPECT_TRUE(p.LongIsOne);
  EXPECT_EQ(p.FirstRepeatWindow, 80000);
  EXPECT_EQ(p.RepeatWindow, 120000);
  EXPECT_EQ(p.MaxMisses, 0);
  EXPECT_EQ(p.LeadWindow, 0);
  const ReceiverProfile fast = ModelProfile(50000);  // 50 polls a microsecond
  EXPECT_EQ(fast.LongMax, INT16_MAX) << "an int16 bound is clamped";
  EXPECT_EQ(fast.RepeatWindow, 6'000'000);
  EXPECT_EQ(ModelProfile(1e9).RepeatWindow, INT32_MAX);
}

}  // namespace
}  // namespace ptrhooks
