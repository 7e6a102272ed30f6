// The decoder on a line read in real time: the model's frame played against
// a clock that the line's polls advance, with the polling thread held up at
// chosen moments or polling slower than the rate it measured. Paced by its
// clock, the line measures the widths the remote sent; counting its polls, it
// loses the time of each hold-up, and a slower poll shrinks every width.
#include <gtest/gtest.h>

#include <vector>

#include "ptrhooks/decoder.h"
#include "support/remote_frames.h"

namespace ptrhooks {
namespace {

constexpr double kMeasuredPollsPerMs = 5000;  // 200 ns a poll

// Plays runs in microseconds from 0 on a clock of its own: each poll takes
// pollNs, and a poll that reaches a hold-up's start first waits its length.
class HeldUpLine final : public platform::ports::SignalLine {
 public:
  struct HoldUp {
    std::int64_t atUs, forUs;
  };
  HeldUpLine(std::vector<remote::Run> runs, std::int64_t pollNs, std::vector<HoldUp> holdUps)
      : SignalLine(4), runs_(std::move(runs)), pollNs_(pollNs), holdUps_(std::move(holdUps)) {
    readsInRealTime();
    markOpen();
  }
  std::int64_t clockNs() const override { return nowNs_; }

 private:
  std::uint8_t sample(std::uint64_t) override {
    nowNs_ += pollNs_;
    for (HoldUp& h : holdUps_)
      if (h.forUs > 0 && nowNs_ >= h.atUs * 1000) {
        nowNs_ += h.forUs * 1000;
        h.forUs = 0;
      }
    std::int64_t t = 0;
    for (const remote::Run& r : runs_) {
      t += std::int64_t{r.us} * 1000;
      if (nowNs_ < t) return r.active ? static_cast<std::uint8_t>(idleByte() ^ signalMask()) : idleByte();
    }
    return idleByte();
  }

  std::vector<remote::Run> runs_;
  std::int64_t pollNs_;
  std::vector<HoldUp> holdUps_;
  std::int64_t nowNs_ = 0;
};

struct Case {
  const char* name;
  std::int64_t pollNs;
  std::vector<HeldUpLine::HoldUp> holdUps;
  bool decodesPaced;     // the key comes out when the line counts by its clock
  bool decodesCounted;   // and when it counts its polls
};

// Key 5's frame: 9000 + 4500 us of leader, then its bits; the bits of key
// 5's byte C (0b00000101, sent from its lowest bit) start at 13500 + 16 x
// 1120 + 8 x 2250 us.
constexpr std::int64_t kKeyByteUs = 13500 + 16 * 1120 + 8 * 2250;

const Case kCases[] = {
    {"Exact", 200, {}, true, true},
    // 300 ns a poll against the 200 measured: every width shrinks by a
    // third when counted, a long idle below its bound.
    {"PollsSlowerThanMeasured", 300, {}, true, false},
    {"PollsFasterThanMeasured", 120, {}, true, false},
    // Held up 400 us in the long idle of C's first bit (1690 us; 1290 left
    // is still long) and 350 us in the short idle of its second (560 us:
    // 210 left is below the 280 us bound).
    {"HeldUpInsideShortAndLongIdles", 200, {{kKeyByteUs + 600, 400}, {kKeyByteUs + 2250 + 600, 350}}, true, false},
    {"HeldUpInTheLeader", 200, {{3000, 4000}}, true, true},
    // A hold-up longer than a bit hides edges: the frame is rejected, never
    // misread.
    {"HeldUpAcrossBits", 200, {{kKeyByteUs + 100, 4000}}, false, false},
};

class PacedLine : public ::testing::TestWithParam<Case> {};

std::uint8_t Decode(HeldUpLine& line) {
  const ReceiverProfile profile = ModelProfile(kMeasuredPollsPerMs);
  // As Listen does: the first poll finds the frame's leader.
  if (line.isIdle(line.poll())) return 0;
  RunWidthArray widths{};
  std::int32_t value = 0;
  if (MeasureFrame(line, profile, widths, value) != FrameResult::Accepted) return 0;
  return KeyCodeOfFrame(value);
}

TEST_P(PacedLine, DecodesTheKeyItCan) {
  const Case& c = GetParam();
  const auto frame = remote::Join(remote::Frame(5), {{false, 20000}});
  HeldUpLine paced(frame, c.pollNs, c.holdUps);
  paced.pace(kMeasuredPollsPerMs);
  ASSERT_TRUE(paced.paced());
  EXPECT_EQ(Decode(paced), c.decodesPaced ? 5 : 0);
  HeldUpLine counted(frame, c.pollNs, c.holdUps);
  EXPECT_EQ(Decode(counted), c.decodesCounted ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Clock, PacedLine, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LinePacing, OnlyALineReadInRealTimeTakesAPace) {
  // A scripted line's polls are its time: pacing leaves it counting polls.
  class Scripted final : public platform::ports::SignalLine {
   public:
    Scripted() : SignalLine(4) {}

   private:
    std::uint8_t sample(std::uint64_t) override { return idleByte(); }
  } line;
  line.pace(kMeasuredPollsPerMs);
  EXPECT_FALSE(line.paced());
  for (int i = 0; i < 20; ++i) line.poll();
  EXPECT_EQ(line.count(), 20);
}

}  // namespace
}  // namespace ptrhooks
