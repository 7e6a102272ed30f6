// Input on a real X server: the hooks see what the declared interest lets
// the back-end hold, what they let pass reaches the application exactly
// once, what they swallow reaches nothing, and the program's injected input
// goes out after the message that asked for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "session.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace x11_tests {
namespace {

using namespace platform;
using namespace platform::user;

class Input : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.ok()) << "the test desktop did not come up";
    hooks.install();
    s.user->moveTo(200, 200);
  }
  // A left click that nothing holds, to show that what came before it has
  // all arrived: events are delivered in order.
  void sentinelClick() {
    const std::size_t before = s.app->count(ButtonRelease, 1);
    s.user->click(1);
    ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 1) > before; }));
  }
  // The log outlives the session: the back-end's input thread may offer an
  // event to the hooks until the session is gone.
  HookLog hooks;
  Session s;
};

// ---- idle: the passive right-button grab ----

struct RightClickCase {
  const char* name;
  bool swallow;
  std::size_t pressesSeen;
};
void PrintTo(const RightClickCase& c, std::ostream* os) { *os << c.name; }

class IdleRightClick : public Input, public ::testing::WithParamInterface<RightClickCase> {};

TEST_P(IdleRightClick, IsHeldForTheHookAndPassedOnAsItSays) {
  hooks.swallow = GetParam().swallow;
  hooks.pollRight = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::RightButton));
  s.user->button(3, true);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_RBUTTONDOWN) == 1; }));
  s.user->button(3, false);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_RBUTTONUP) == 1; }));
  if (GetParam().pressesSeen) {
    ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 3) == 1; }));
  }
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), GetParam().pressesSeen);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), GetParam().pressesSeen);
  EXPECT_EQ(hooks.count(WM_RBUTTONDOWN), 1u) << "a re-injected press is never offered again";
  EXPECT_EQ(hooks.count(WM_LBUTTONDOWN), 0u) << "left clicks are not held in idle";
  EXPECT_EQ(s.app->count(ButtonPress, 1), 1u);
  // The passive grab is armed again for the next right click.
  EXPECT_EQ(s.desk->appliedInterest(), HookInterest::RightButton);
  s.user->button(3, true);
  EXPECT_TRUE(s.waitFor([&] { return hooks.count(WM_RBUTTONDOWN) == 2; }));
  s.user->button(3, false);
}

INSTANTIATE_TEST_SUITE_P(Results, IdleRightClick,
                         ::testing::Values(RightClickCase{"Swallowed", true, 0}, RightClickCase{"PassedOn", false, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a running tool: pointer and keyboard grabbed ----

TEST_F(Input, RunningToolTakesEveryPressMoveAndKey) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  s.user->moveTo(250, 220);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_MOUSEMOVE) >= 1; }));
  s.user->click(1);
  s.user->click(3);
  s.user->key(XK_a, true);
  // Held until the keyboard repeats it.
  ASSERT_TRUE(s.waitFor([&] { return hooks.keyCount() >= 2; }, std::chrono::seconds(5))) << hooks.keyCount();
  s.user->key(XK_a, false);
  ASSERT_TRUE(s.waitFor([&] { return hooks.keyCount() >= 3 && hooks.count(WM_RBUTTONUP) == 1; }))
      << hooks.keyCount() << " keys, " << hooks.count(WM_RBUTTONUP) << " right releases";
  const auto mouse = hooks.mouseCopy();
  EXPECT_EQ(mouse.front().message, static_cast<unsigned>(WM_MOUSEMOVE));
  EXPECT_EQ(mouse.front().pt, (Point{250, 220}));
  EXPECT_EQ(hooks.count(WM_LBUTTONDOWN), 1u);
  EXPECT_EQ(hooks.count(WM_LBUTTONUP), 1u);
  EXPECT_EQ(hooks.count(WM_RBUTTONDOWN), 1u);
  ASSERT_TRUE(s.waitFor([&] { return hooks.keysCopy().back().flags & (1u << 31); }));
  const auto keys = hooks.keysCopy();
  ASSERT_GE(keys.size(), 3u);
  for (const auto& k : keys) EXPECT_EQ(k.vk, 'A');
  EXPECT_EQ(keys.front().flags, 1u) << "a fresh press";
  for (std::size_t i = 1; i + 1 < keys.size(); ++i)
    EXPECT_EQ(keys[i].flags, 1u | (1u << 30)) << "a repeat: the key was down";
  EXPECT_EQ(keys.back().flags, 1u | (1u << 30) | (1u << 31)) << "the release";

  ASSERT_TRUE(s.waitForInterest(kNoInterest));
  sentinelClick();
  EXPECT_EQ(s.app->events().size(), 2u) << "the application got nothing but the sentinel";
}

TEST_F(Input, ReleaseAfterTheInterestDroppedStillGoesToTheHook) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::Pointer));
  s.user->button(1, true);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_LBUTTONDOWN) == 1; }));
  SetHookInterest(HookInterest::RightButton);
  // The grab stays while the button pressed under it is down.
  ASSERT_TRUE(s.waitFor([&] { return s.desk->inputSettled(); }));
  EXPECT_EQ(s.desk->appliedInterest(), HookInterest::Pointer);
  s.user->button(1, false);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_LBUTTONUP) == 1; }));
  ASSERT_TRUE(s.waitFor([&] { return s.desk->appliedInterest() == HookInterest::RightButton; }));
  hooks.swallow = false;
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 1), 1u);
  EXPECT_EQ(s.app->count(ButtonRelease, 1), 1u) << "the held release never reached the application";
}

// ---- the program's own input ----

// A message whose handler injects input, and the window that takes it.
struct Injector {
  Hwnd window = 0;
  std::function<void()> onMessage;
  Injector() {
    MessageTable table;
    table.on(WM_USER, [this](Hwnd, WParam, LParam) -> LResult {
      onMessage();
      return 0;
    });
    window = CreateWindowObject({WindowKind::Main, "injector", {}}, std::move(table));
  }
};

void KeyStroke(const std::vector<int>& modifiers, int vk) {
  for (int m : modifiers) keybd_event(m, 0, 0, 0);
  keybd_event(vk, 0, 0, 0);
  keybd_event(vk, 0, KEYEVENTF_KEYUP, 0);
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it) keybd_event(*it, 0, KEYEVENTF_KEYUP, 0);
}

TEST_F(Input, InjectedKeysAndClickReachTheFocusedApplication) {
  Injector injector;
  injector.onMessage = [] {
    KeyStroke({VK_SHIFT}, '8');
    KeyStroke({VK_CONTROL}, VK_RIGHT);
    SetCursorPos(300, 250);
    mouse_event(MOUSEEVENTF_LEFTDOWN, 0, 0, 0, 0);
    mouse_event(MOUSEEVENTF_LEFTUP, 0, 0, 0, 0);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 1) == 1; }));
  struct Want {
    int type;
    unsigned detail;
    unsigned modifiers;
  };
  const std::vector<Want> want{
      {KeyPress, XK_Shift_L, 0},          {KeyPress, XK_8, ShiftMask},         {KeyRelease, XK_8, ShiftMask},
      {KeyRelease, XK_Shift_L, ShiftMask}, {KeyPress, XK_Control_L, 0},         {KeyPress, XK_Right, ControlMask},
      {KeyRelease, XK_Right, ControlMask}, {KeyRelease, XK_Control_L, ControlMask}, {ButtonPress, 1, 0},
      {ButtonRelease, 1, Button1Mask},
  };
  const auto& got = s.app->events();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].type, want[i].type) << "event " << i;
    EXPECT_EQ(got[i].detail, want[i].detail) << "event " << i;
    EXPECT_EQ(got[i].state & (ShiftMask | ControlMask | Button1Mask), want[i].modifiers) << "event " << i;
  }
  EXPECT_EQ(hooks.keyCount(), 0u) << "nothing is held without an interest";
}

TEST_F(Input, KeyInjectedUnderARunningToolGoesOutOnceTheStateIsIdle) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  Injector injector;
  injector.onMessage = [] {
    // Asked for before the state changes, within the same message.
    KeyStroke({}, 'B');
    SetHookInterest(HookInterest::RightButton);
  };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(KeyRelease, XK_b) == 1; }));
  EXPECT_EQ(s.app->count(KeyPress, XK_b), 1u);
  EXPECT_EQ(hooks.keyCount(), 0u) << "the keyboard grab was gone before the key was sent";
}

TEST_F(Input, InjectedInputIsHeldUnderAGrabLikeRealInput) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  Injector injector;
  injector.onMessage = [] { KeyStroke({}, VK_ESCAPE); };
  PostMessage(injector.window, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return hooks.keyCount() == 2; }));
  EXPECT_EQ(hooks.keysCopy()[0].vk, VK_ESCAPE);
  ASSERT_TRUE(s.waitForInterest(kNoInterest));
  sentinelClick();
  EXPECT_EQ(s.app->count(KeyPress, XK_Escape), 0u);
}

TEST_F(Input, ButtonStateComesFromTheDevicesEvenUnderAGrab) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::Pointer));
  EXPECT_FALSE(GetAsyncKeyState(VK_LBUTTON) & 0x8000);
  s.user->button(1, true);
  EXPECT_TRUE(s.waitFor([&] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) != 0; }));
  s.user->button(1, false);
  EXPECT_TRUE(s.waitFor([&] { return (GetAsyncKeyState(VK_LBUTTON) & 0x8000) == 0; }));
  s.user->key(XK_Shift_L, true);
  EXPECT_TRUE(s.waitFor([&] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }));
  s.user->key(XK_Shift_L, false);
  EXPECT_TRUE(s.waitFor([&] { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) == 0; }));
}

// Every button event offered to the hooks names its entry in the kept
// changes, so that a hook handling it late knows what followed it; clicks
// sent in one go (no time between press and release) are all kept.
TEST_F(Input, OfferedButtonsNameTheirKeptChanges) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::Pointer));
  for (int i = 0; i < 3; ++i) s.user->click(i == 1 ? 3 : 1);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_LBUTTONUP) == 2 && hooks.count(WM_RBUTTONUP) == 1; }));
  const auto changes = RecentButtonChanges();
  std::vector<std::tuple<int, bool>> named;
  for (const HookLog::Mouse& m : hooks.mouseCopy()) {
    if (m.message == WM_MOUSEMOVE) continue;
    const auto c = std::find_if(changes.begin(), changes.end(), [&](const ButtonChange& k) { return k.seq == m.change; });
    ASSERT_NE(c, changes.end()) << "message " << m.message;
    named.emplace_back(c->vk, c->down);
  }
  const std::vector<std::tuple<int, bool>> want{{VK_LBUTTON, true}, {VK_LBUTTON, false}, {VK_RBUTTON, true},
                                                {VK_RBUTTON, false}, {VK_LBUTTON, true}, {VK_LBUTTON, false}};
  EXPECT_EQ(named, want);
}

// ---- the watchdog ----

// A program that rests in a running tool has nothing waiting in its queue:
// the watchdog leaves its grabs alone however long it rests.
TEST_F(Input, WatchdogLeavesTheGrabsOfAProgramWithAnEmptyQueue) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(12);
  s.waitFor([&] { return std::chrono::steady_clock::now() >= until; }, std::chrono::seconds(20));
  EXPECT_FALSE(s.desk->grabsSuspended());
  EXPECT_EQ(s.desk->appliedInterest(), HookInterest::PointerAndKeyboard);
  const std::size_t before = s.app->count(ButtonPress, 1);
  s.user->click(1);
  ASSERT_TRUE(s.waitFor([&] { return hooks.count(WM_LBUTTONUP) >= 1; }));
  EXPECT_EQ(s.app->count(ButtonPress, 1), before) << "the click went to the hook, not the application";
}

TEST_F(Input, WatchdogLiftsTheGrabsOfAProgramThatStoppedHandlingMessages) {
  hooks.swallow = true;
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  Injector injector;
  bool handled = false;
  injector.onMessage = [&] { handled = true; };
  PostMessage(injector.window, WM_USER, 0, 0);
  // The program is stuck: nothing hands out its messages. Only the
  // application's own connection is served meanwhile.
  ASSERT_TRUE(xtest_env::WaitFor([&] { return s.desk->grabsSuspended(); }, [&] { s.app->pump(); },
                                 std::chrono::seconds(40)));
  EXPECT_FALSE(handled);
  const std::size_t before = s.app->count(ButtonRelease, 1);
  s.user->click(1);
  EXPECT_TRUE(xtest_env::WaitFor([&] { return s.app->count(ButtonRelease, 1) > before; }, [&] { s.app->pump(); }));
  // Once the queue moves again, the grabs come back.
  EXPECT_TRUE(s.waitFor([&] { return handled && s.desk->appliedInterest() == HookInterest::PointerAndKeyboard; },
                        std::chrono::seconds(20)));
}

}  // namespace
}  // namespace x11_tests
