// Time and Countdown: a large clock text over the whole screen in the
// tool's colour, composed off screen and shown in one transfer; the screen
// comes back exactly when the tool ends.
#pragma once

#include <cstdint>
#include <string>

#include "model/catalogue.h"
#include "platform/user/window.h"
#include "tools/screen.h"

namespace orvanta::tools {

// 12-hour h:mm:ss from a 24-hour time (0 -> 12, 13..23 -> 1..11).
std::string TimeText(int hour, int minute, int second);
// m:ss of a signed count of seconds, minutes truncated toward zero; "-" in
// front when the count is negative and the minutes 0.
std::string CountdownText(int seconds);

class Clock {
 public:
  Clock(model::ToolTables& tables, DrawingLayer& layer) : tables_(tables), layer_(layer) {}

  void ClockStart();
  void ClockStop();
  // Composes one frame of the current tool and shows it.
  void DrawClock();
  // One second of the countdown; the caller redraws.
  void CountdownTick();
  // Adds or takes away +-60 or +-300 seconds, landing 5 seconds past a
  // whole minute, never below 0 on the way down; then draws.
  void CountdownAdjust(int seconds);

  std::int16_t CountdownSeconds = 0;
  unsigned ClockTimer = 0;  // the main window's timer 1 while a clock runs, 0 otherwise
  platform::user::Hwnd MainWindow = 0;

  static constexpr unsigned kTimerId = 1;
  static constexpr int kLimit = 30000;

 private:
  model::ToolTables& tables_;
  DrawingLayer& layer_;
};

}  // namespace orvanta::tools
