// Input on the simulated desktop: hooks first, swallowing, polling hooks,
// injection after the handled message, and the pointer counter.
#include <gtest/gtest.h>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "recorder.h"

namespace platform {
namespace {

using namespace user;
using sim::Button;

// What the test hooks saw and how they answer.
struct HookLog {
  std::vector<unsigned> mouse;  // message numbers
  // Virtual key first, then the flag word the hook received.
  std::vector<std::pair<int, std::uint32_t>> keys;
  bool swallowMouse = false;
  bool swallowKeys = false;
  // Kept so that the hook procedures can pass events on and a test can unhook them.
  HookHandle mouseHook = 0, keyHook = 0;
  // A right press held for this long (polled) is recorded as long.
  std::vector<std::uint32_t> heldFor;
};
// Hook procedures are plain functions with no user argument, so they reach the running test's log
// through this pointer, which SetUp sets.
HookLog* gLog = nullptr;

// Records the message before deciding its fate, so swallowed events are logged as well. With
// heldFor non-empty it also times a right press before answering.
LResult MouseProc(int code, WParam message, LParam lParam) {
  gLog->mouse.push_back(static_cast<unsigned>(message));
  if (message == WM_RBUTTONDOWN && !gLog->heldFor.empty()) {
    // Poll the button for up to 500 ms, as a gesture recogniser does.
    const std::uint32_t t0 = mm::timeGetTime();
    // The body is empty, so the loop can end only if the calls in its condition move the virtual
    // clock and apply the scripted release. Bit 0x8000 means the button is down now.
    while (mm::timeGetTime() - t0 < 500 && (GetAsyncKeyState(VK_RBUTTON) & 0x8000)) {
    }
    gLog->heldFor.push_back(mm::timeGetTime() - t0);
  }
  // A non-zero result swallows the event; passing it to the next hook lets it go on to the
  // application.
  if (gLog->swallowMouse) return 1;
  return CallNextHookEx(gLog->mouseHook, code, message, lParam);
}

// Works like MouseProc, but keeps the flag word too, because press and release differ only there.
LResult KeyProc(int code, WParam vk, LParam flags) {
  gLog->keys.emplace_back(static_cast<int>(vk), static_cast<std::uint32_t>(flags));
  if (gLog->swallowKeys) return 1;
  return CallNextHookEx(gLog->keyHook, code, vk, flags);
}

// Gives a test one application window and both hooks on a fresh desktop. The log pointer is set
// before the hooks are installed, since they write through it.
class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    // The rectangle holds left, top, right and bottom, so the point (150, 150) used by the tests
    // lies inside this window.
    app = desk.addApplication({"Page", {100, 100, 400, 300}, 0xFFFFFF, -1, {"line one"}});
    log.mouseHook = SetWindowsHookEx(WH_MOUSE, MouseProc);
    log.keyHook = SetWindowsHookEx(WH_KEYBOARD, KeyProc);
  }
  sim::Desktop desk;
  HookLog log;
  Hwnd app = 0;
};

TEST_F(Input, HooksSeeEveryEventBeforeTheApplication) {
  desk.moveAt(10, {150, 150});
  desk.clickAt(20, Button::Left);
  desk.keyStrokeAt(100, VK_RETURN);
  // The calls above only script the events; they take place as the clock passes their times.
  desk.advance(200);
  EXPECT_EQ(log.mouse, (std::vector<unsigned>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP}));
  ASSERT_EQ(log.keys.size(), 2u);
  EXPECT_EQ(log.keys[0].second, 1u) << "a fresh press: repeat 1, previous up, transition down";
  // Bit 30 says the key was down before and bit 31 that it is going up.
  EXPECT_EQ(log.keys[1].second, 1u | (1u << 30) | (1u << 31)) << "the release";
  const auto& got = desk.received(app);
  // One move, two button events and two key events make five, so the key press is at index 3.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(got[0].message, WM_MOUSEMOVE);
  EXPECT_EQ(got[0].pt, (Point{150, 150}));
  EXPECT_EQ(got[3].message, WM_KEYDOWN);
  EXPECT_EQ(got[3].vk, VK_RETURN);
}

TEST_F(Input, SwallowedInputReachesNoApplication) {
  log.swallowMouse = log.swallowKeys = true;
  desk.moveAt(10, {150, 150});
  desk.clickAt(20, Button::Right);
  desk.keyStrokeAt(30, 'A');
  desk.advance(100);
  // The hook still sees the move, the press and the release, although it swallows all three.
  EXPECT_EQ(log.mouse.size(), 3u);
  EXPECT_TRUE(desk.received(app).empty());
  EXPECT_EQ(desk.pointer(), (Point{150, 150})) << "a swallowed move still moves the pointer";
}

TEST_F(Input, AHookPollingTheClockSeesTheScriptedRelease) {
  log.heldFor.push_back(0);  // turn polling on; the first entry is a marker
  log.swallowMouse = true;
  desk.moveAt(0, {150, 150});
  desk.pressAt(10, Button::Right);
  // Pressed at 10 and released at 130, so the poll in MouseProc should measure about 120 ms.
  desk.releaseAt(130, Button::Right);  // a short click
  // Held for 1000 ms, so the poll gives up at its 500 ms limit, well before the release.
  desk.pressAt(300, Button::Right);     // a long one: held beyond the window
  desk.releaseAt(1300, Button::Right);
  desk.advance(2000);
  // The marker plus one measurement for either press.
  ASSERT_EQ(log.heldFor.size(), 3u);
  EXPECT_NEAR(log.heldFor[1], 120, 2);
  EXPECT_NEAR(log.heldFor[2], 500, 2) << "held beyond the window";
  EXPECT_EQ(log.mouse, (std::vector<unsigned>{WM_MOUSEMOVE, WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDOWN, WM_RBUTTONUP}))
      << "the releases still arrive as events, in order";
}

TEST_F(Input, InjectedInputFollowsTheHandledMessageAndPassesTheHooks) {
  testing::Recorder r;
  std::vector<std::size_t> appEventsDuringHandler;
  // Runs inside the recorder's handler, so the count taken at the end shows whether injecting
  // delivers anything before the handler returns.
  r.then = [&](const testing::Recorded&) {
    keybd_event('X', 0, 0, 0);
    keybd_event('X', 0, KEYEVENTF_KEYUP, 0);
    mouse_event(MOUSEEVENTF_MOVE, 5, -5, 0, 0);
    appEventsDuringHandler.push_back(desk.received(app).size());
  };
  desk.setCursorPos({200, 200});
  PostMessage(r.hwnd(), WM_USER, 0, 0);
  desk.settle();
  // A single entry also proves that the handler ran once.
  ASSERT_EQ(appEventsDuringHandler, (std::vector<std::size_t>{0})) << "nothing delivered while the handler runs";
  const auto& got = desk.received(app);
  ASSERT_EQ(got.size(), 3u);
  EXPECT_TRUE(got[0].injected);
  EXPECT_EQ(got[0].vk, 'X');
  // The move is relative: 200 + 5 and 200 - 5.
  EXPECT_EQ(got[2].pt, (Point{205, 195}));
  EXPECT_EQ(log.keys.size(), 2u) << "injected keys pass the hook like real ones";
  EXPECT_TRUE(GetAsyncKeyState('X') == 0);
}

TEST_F(Input, InjectedButtonsCountInTheButtonState) {
  mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
  // The injected press has to be delivered before the button state is read.
  desk.settle();
  EXPECT_TRUE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  desk.settle();
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(Input, UnhookedHooksSeeNothingAndTheInterestDrops) {
  SetHookInterest(HookInterest::RightButton);
  EXPECT_EQ(desk.interest(), HookInterest::RightButton);
  EXPECT_TRUE(UnhookWindowsHookEx(log.mouseHook));
  // A handle is spent after its first successful unhooking.
  EXPECT_FALSE(UnhookWindowsHookEx(log.mouseHook));
  EXPECT_TRUE(UnhookWindowsHookEx(log.keyHook));
  // The interest set above falls back to None once both hooks are gone.
  EXPECT_EQ(desk.interest(), HookInterest::None);
  desk.clickAt(10, Button::Left);
  desk.advance(100);
  EXPECT_TRUE(log.mouse.empty());
}

TEST_F(Input, PointerDisplayCounterShowsFromZero) {
  EXPECT_TRUE(desk.pointerShown());
  // The counter starts at 0 and the pointer shows while it is not negative, so two hides need two
  // shows: -1, -2, -1, 0.
  EXPECT_EQ(ShowCursor(false), -1);
  EXPECT_FALSE(desk.pointerShown());
  EXPECT_EQ(ShowCursor(false), -2);
  EXPECT_EQ(ShowCursor(true), -1);
  EXPECT_EQ(ShowCursor(true), 0);
  EXPECT_TRUE(desk.pointerShown());
  SetCursorPos(10000, -5);
  EXPECT_EQ(GetCursorPos(), (Point{639, 0})) << "kept on the screen";
}

TEST_F(Input, CaretAndActiveWindow) {
  Point p;
  EXPECT_FALSE(GetCaretScreenPos(p));
  desk.setCaret(app, {30, 40});
  ASSERT_TRUE(GetCaretScreenPos(p));
  // The caret position is relative to the area below the caption: x is 100 + 30, and y adds the
  // caption height to 100 + 40.
  EXPECT_EQ(p, (Point{130, 100 + sim::Desktop::kCaptionHeight + 40}));
  EXPECT_EQ(GetActiveWindow(), app);
  Rect frame;
  ASSERT_TRUE(GetWindowFrame(app, frame));
  EXPECT_EQ(frame, (Rect{100, 100, 400, 300}));
  // Adding an application also makes it the active one, which takes the focus from the window with
  // the caret.
  const Hwnd other = desk.addApplication({"Other", {0, 0, 50, 50}, 0xFFFFFF, -1, {}});
  EXPECT_EQ(GetActiveWindow(), other);
  EXPECT_FALSE(GetCaretScreenPos(p)) << "the focused window has no caret";
}

}  // namespace
}  // namespace platform
