// The keyboards, the keystroke tools and the click states in the
// dispatcher's tool table.
#pragma once

#include "toolbar/dispatcher.h"
#include "tools/keyboard.h"

namespace orvanta::toolbar {

// Binds the keyboard, keystroke and click tool numbers to one Keyboards object through lambdas
// that hold it by reference, so that object must outlive every use of the table.
inline void RegisterKeyboards(ToolOperations& ops, tools::Keyboards& k) {
  for (const int t : {67, 71}) {
    ops.Start[static_cast<std::size_t>(t)] = [&k] { k.KeyboardStart(); };
    ops.Stop[static_cast<std::size_t>(t)] = [&k] { k.KeyboardStop(); };
  }
  // These get only a Start; this function leaves their Stop slots as they were.
  for (const int t : {79, 80, 81, 82, 83, 84, 85, 86, 87, 90, 91, 92})
    ops.Start[static_cast<std::size_t>(t)] = [&k] { k.KeystrokeToolStart(); };
  ops.Start[88] = [] { tools::Keyboards::ClickLeft(); };
  ops.Start[89] = [] { tools::Keyboards::ClickRight(); };
  ops.KeyboardPress = [&k] { k.KeyboardPress(); };
  ops.KeyboardRepeat = [&k] { k.KeyboardRepeat(); };
  ops.KeyboardRelease = [&k] { k.KeyboardRelease(); };
}

}  // namespace orvanta::toolbar
