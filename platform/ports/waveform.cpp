/*
 * Produces port bytes without a device, either from a queue of level runs or from a function of
 * the poll index. Both lines are open from construction and turn their level into a byte through
 * ByteForLevel().
 */
#include "platform/ports/waveform.h"

#include <utility>

namespace platform::ports {

std::uint8_t ByteForLevel(const PortInfo& port, Level level, std::uint8_t otherBits) {
  const std::uint8_t mask = port.signalMask;
  const std::uint8_t idle = port.idleLevel & mask;
  // Active is idle with the signal bit flipped: mask 0x40 with idle 0x40 gives 0x00, mask 0x20
  // with idle 0x00 gives 0x20.
  const std::uint8_t line = level == Level::Idle ? idle : static_cast<std::uint8_t>(idle ^ mask);
  return static_cast<std::uint8_t>(line | (otherBits & ~mask));
}

WaveformLine::WaveformLine(int portCode, std::vector<LevelRun> runs, std::uint8_t otherBits)
    : SignalLine(portCode), otherBits_(otherBits) {
  runs_.reserve(runs.size());
  for (const LevelRun& run : runs) append(run);
  markOpen();
}

void WaveformLine::append(LevelRun run) {
  // sample() counts a poll before it compares, so a run of 0 polls would miss its end.
  if (run.polls == 0) return;
  // Played runs are dropped before the vector grows, so that a line fed run
  // by run for a long time keeps only what it has still to play.
  if (current_ > 0 && current_ == runs_.size()) {
    runs_.clear();
    current_ = 0;
    playedInCurrent_ = 0;
  }
  runs_.push_back(run);
  remaining_ += run.polls;
}

void WaveformLine::append(std::initializer_list<LevelRun> runs) {
  for (const LevelRun& run : runs) append(run);
}

std::uint8_t WaveformLine::sample(std::uint64_t) {
  // Once the runs are used up the line rests at idle, and a later append() resumes play at the
  // next poll.
  if (current_ == runs_.size()) return ByteForLevel(port(), Level::Idle, otherBits_);
  const Level level = runs_[current_].level;
  --remaining_;
  // A run of 3 polls returns its level three times; the third poll already moves on to the next
  // run.
  if (++playedInCurrent_ == runs_[current_].polls) {
    ++current_;
    playedInCurrent_ = 0;
  }
  return ByteForLevel(port(), level, otherBits_);
}

FunctionLine::FunctionLine(int portCode, LevelFunction level, std::uint8_t otherBits)
    : SignalLine(portCode), level_(std::move(level)), otherBits_(otherBits) {
  markOpen();
}

std::uint8_t FunctionLine::sample(std::uint64_t index) {
  // An empty function reads as idle instead of being called, which would throw.
  const Level level = level_ ? level_(index) : Level::Idle;
  return ByteForLevel(port(), level, otherBits_);
}

}  // namespace platform::ports
