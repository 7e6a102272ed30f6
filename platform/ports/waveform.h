// Signal lines that play a waveform instead of reading a port: for tests of
// the receiver decoder, where pulse widths must be exact poll counts, and for
// the simulated desktop.
//
// A waveform is given in levels (idle or active), not bytes: the line turns a
// level into the byte its port would read, so one script serves every port
// code. Idle reads the port's idle level; active reads the idle level with the
// bits of the signal mask flipped. Bits outside the mask can be set to stand
// for the other lines of a real port, which a correct reader masks away.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

#include "platform/ports/signal_line.h"

namespace platform::ports {

enum class Level : std::uint8_t { Idle, Active };

// `polls` consecutive polls that read `level`: one run of a waveform.
struct LevelRun {
  Level level = Level::Idle;
  std::uint64_t polls = 0;
  friend bool operator==(const LevelRun&, const LevelRun&) = default;
};

constexpr LevelRun IdleRun(std::uint64_t polls) { return {Level::Idle, polls}; }
constexpr LevelRun ActiveRun(std::uint64_t polls) { return {Level::Active, polls}; }

// The byte that a line of this port reads at this level, with otherBits in
// the bits outside the signal mask.
std::uint8_t ByteForLevel(const PortInfo& port, Level level, std::uint8_t otherBits = 0);

// Plays a script of runs, one poll at a time, then stays idle. Runs appended
// later are played from the next poll on, also after the script has ended.
// Runs of zero polls take no poll.
class WaveformLine final : public SignalLine {
 public:
  WaveformLine(int portCode, std::vector<LevelRun> runs, std::uint8_t otherBits = 0);
  WaveformLine(int portCode, std::initializer_list<LevelRun> runs, std::uint8_t otherBits = 0)
      : WaveformLine(portCode, std::vector<LevelRun>(runs), otherBits) {}

  void append(LevelRun run);
  void append(std::initializer_list<LevelRun> runs);

  // Polls left before the idle tail.
  std::uint64_t remainingPolls() const { return remaining_; }
  bool finished() const { return remaining_ == 0; }

 private:
  std::uint8_t sample(std::uint64_t index) override;

  std::vector<LevelRun> runs_;
  std::size_t current_ = 0;   // the run being played
  std::uint64_t playedInCurrent_ = 0;
  std::uint64_t remaining_ = 0;
  std::uint8_t otherBits_;
};

// A line whose level is a function of the zero-based index of the poll: 0 for
// the first poll after construction, 1 for the next, and so on.
class FunctionLine final : public SignalLine {
 public:
  using LevelFunction = std::function<Level(std::uint64_t pollIndex)>;

  FunctionLine(int portCode, LevelFunction level, std::uint8_t otherBits = 0);

 private:
  std::uint8_t sample(std::uint64_t index) override;

  LevelFunction level_;
  std::uint8_t otherBits_;
};

}  // namespace platform::ports
