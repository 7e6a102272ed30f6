/*
 * Draws a full-screen clock or countdown and redraws it on demand. ClockStart saves the screen,
 * draws the first frame and starts the timer; ClockStop ends the timer and restores the screen.
 * CountdownTick only changes the count, so a DrawClock must follow, whereas CountdownAdjust draws
 * by itself.
 */
#include "tools/clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/mm/timers.h"
#include "platform/user/dialogs.h"
#include "platform/user/input.h"

namespace orvanta::tools {

namespace user = platform::user;

namespace {

constexpr int kTime = 8, kCountdown = 42;
constexpr unsigned kWarningBeep = 1;

}  // namespace

std::string TimeText(int hour, int minute, int second) {
  // Noon stays 12 because only hours above 12 are reduced; midnight, 0, becomes 12 in the next
  // step.
  if (hour > 12) hour -= 12;
  if (hour == 0) hour = 12;
  char text[48];
  std::snprintf(text, sizeof text, "%d:%02d:%02d", hour, minute, second);
  return text;
}

std::string CountdownText(int seconds) {
  const int minutes = seconds / 60;  // C++ division truncates toward zero
  char text[48];
  // At -65 the minutes are -1 and carry the sign, giving -1:05; at -5 they are 0, so the sign is
  // added by hand for -0:05.
  std::snprintf(text, sizeof text, "%s%d:%02d", seconds < 0 && minutes == 0 ? "-" : "", minutes,
                std::abs(seconds % 60));
  return text;
}

void Clock::ClockStart() {
  // Copy B holds the screen to restore, because DrawClock composes its frames over ScreenCopyA.
  layer_.SaveScreen(DrawingLayer::Copy::B);
  if (tables_.CurrentTool == kCountdown) CountdownSeconds = 305;
  DrawClock();
  // The time is polled five times a second so that a new second shows promptly; the countdown
  // needs one tick per second.
  const unsigned period = tables_.CurrentTool == kTime ? 200 : 1000;
  ClockTimer = user::SetTimer(MainWindow, kTimerId, period);
  // A break clock that never moves must not look as if it ran.
  if (ClockTimer == 0) user::MessageBeep(kWarningBeep);
}

void Clock::ClockStop() {
  if (ClockTimer != 0) user::KillTimer(MainWindow, ClockTimer);
  ClockTimer = 0;
  layer_.RestoreScreen(DrawingLayer::Copy::B);
  user::SetCursorPos((layer_.ScreenWidth - 1) / 2, (layer_.ScreenHeight - 1) / 2);
}

void Clock::CountdownTick() {
  // Counting goes on below zero and stops at -30000, well inside the 16-bit range.
  if (CountdownSeconds > -kLimit) --CountdownSeconds;
}

void Clock::CountdownAdjust(int seconds) {
  const int s = CountdownSeconds;
  int next = s;
  switch (seconds) {
    // Going up lands on the next multiple of five minutes: 305 gives (1 + 1) * 300 + 5 = 605.
    case +300: next = s < 0 ? 305 : (s / 300 + 1) * 300 + 5; break;
    case +60: next = s < 0 ? 65 : (s / 60 + 1) * 60 + 5; break;
    case -60: next = s < 60 ? 0 : (s / 60 - 1) * 60 + 5; break;
    // Going down keeps the minute instead: 905 gives (15 - 5) * 60 + 5 = 605, and anything under
    // 600 drops to 0.
    case -300: next = s < 600 ? 0 : (s / 60 - 5) * 60 + 5; break;
    default: return;
  }
  // Up from the top of the range may pass it (30305 at most); the drawing limits it.
  CountdownSeconds = static_cast<std::int16_t>(next);
  DrawClock();
}

void Clock::DrawClock() {
  const int tool = tables_.CurrentTool;
  if (tool != kTime && tool != kCountdown) return;
  layer_.AcquireSlot(1, layer_.ScreenCopyA);
  layer_.AcquireSlot(0);
  if (layer_.Slots[0].Dc && layer_.Slots[1].Dc) {
    gdi::Dc& canvas = layer_.Slot(1);
    std::string text;
    if (tool == kTime) {
      if (layer_.TimeFont) gdi::SelectObject(canvas, layer_.TimeFont);
      const platform::mm::LocalTime now = platform::mm::GetLocalTime();
      text = TimeText(now.hour, now.minute, now.second);
    } else {
      if (layer_.CountdownFont) gdi::SelectObject(canvas, layer_.CountdownFont);
      // The limited value is stored back, so later ticks and adjustments start from what is
      // displayed.
      CountdownSeconds = static_cast<std::int16_t>(std::clamp<int>(CountdownSeconds, -kLimit, kLimit));
      text = CountdownText(CountdownSeconds);
    }
    const int w = layer_.ScreenWidth, h = layer_.ScreenHeight;
    gdi::Rectangle(canvas, 0, 0, w, h);
    gdi::SetTextColor(canvas, layer_.ToolTextColor);
    gdi::SetBkColor(canvas, layer_.ToolBkColor);
    gdi::SetBkMode(canvas, gdi::OPAQUE);
    platform::Rect box = platform::Rect::FromInclusive(0, 0, w - 1, h - 1);
    gdi::DrawText(canvas, text, box, gdi::DT_SINGLELINE | gdi::DT_CENTER | gdi::DT_VCENTER);
    gdi::BitBlt(layer_.Slot(0), 0, 0, w, h, &canvas, 0, 0, gdi::SRCCOPY);
  }
  layer_.ReleaseSlot(1);
  layer_.ReleaseSlot(0);
}

}  // namespace orvanta::tools
