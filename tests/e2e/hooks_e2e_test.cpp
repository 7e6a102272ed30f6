// The hook library on a real X server with the X11 back-end: what the
// application below sees of the right-button gestures, and that a running
// tool takes all input over.
#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "platform/user/input.h"
#include "platform/user/window.h"
#include "ptrhooks/ptrhooks.h"
#include "session.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace {

using namespace platform;
using namespace platform::user;
using x11_tests::Session;

// The walkaround window: records what the library posts to it.
struct Walkaround {
  Walkaround() {
    MessageTable table;
    for (unsigned m : {ptrhooks::UM_HOOKEVENT, ptrhooks::UM_HOOKINPUT})
      table.on(m, [this, m](Hwnd, WParam w, LParam) {
        got.emplace_back(m, static_cast<unsigned>(w));
        return LResult{0};
      });
    hwnd = CreateWindowObject({}, std::move(table));
  }
  bool has(unsigned message, unsigned code) const {
    for (const auto& [m, c] : got)
      if (m == message && c == code) return true;
    return false;
  }
  Hwnd hwnd = 0;
  std::vector<std::pair<unsigned, unsigned>> got;
};

class HooksOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(s.ok()) << "the test desktop did not come up";
    SETWALKAROUNDWINDOWHANDLE(w.hwnd, 0);
    triggers.Entries[2].Tool = 43;  // a long right click calls up the toolbar
    state(ptrhooks::kToolIdle);
    INSTALLHOOKS();
    ASSERT_TRUE(s.waitForInterest(HookInterest::RightButton));
    s.user->moveTo(200, 200);
  }
  void TearDown() override {
    REMOVEHOOKS();
    s.waitForInterest(x11_tests::kNoInterest);
  }
  void state(std::uint8_t tool) {
    InterruptGuard lock(InterruptLock());
    UPDATESTATUS(tool, tool != ptrhooks::kToolIdle, &triggers, 3);
  }
  // Holds the right button for `ms` of wall-clock time while the loop runs.
  void holdRight(int ms) {
    s.user->button(3, true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    s.waitFor([&] { return std::chrono::steady_clock::now() >= until; });
    s.user->button(3, false);
  }
  // A left click that reaches the application, to show that everything
  // before it has arrived.
  void sentinelClick() {
    const std::size_t before = s.app->count(ButtonRelease, 1);
    s.user->click(1);
    ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 1) > before; }));
  }

  Session s;
  Walkaround w;
  ptrhooks::TriggerTable triggers{};
};

TEST_F(HooksOnX, LongRightClickIsPostedAndTheApplicationSeesNothingOfIt) {
  holdRight(1500);
  ASSERT_TRUE(s.waitFor([&] { return w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerLongClick); }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 0u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 0u);
}

TEST_F(HooksOnX, UnassignedShortRightClickReachesTheApplicationOnce) {
  // A presenter's click: the button is down for a tenth of a second. (A
  // press released before the hook first looks at the button is no gesture
  // at all, as it was on the old desktop.)
  holdRight(100);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 3) == 1; }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 1u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 1u);
  EXPECT_FALSE(w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerShortClick)) << "nothing is posted for it";
}

// A click sent in one go (a fast click, a touchpad tap): the button is up
// before the hook first looks at it. It is still a short click.
TEST_F(HooksOnX, FastUnassignedRightClickReachesTheApplicationWhole) {
  s.user->click(3);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 3) == 1; }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 1u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 1u);
  EXPECT_FALSE(w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerNone)) << "it is a click, not a press never seen";
}

TEST_F(HooksOnX, FastRightClickBoundIsPostedAndSwallowed) {
  triggers.Entries[1].Tool = 2;  // a short right click starts the pen
  state(ptrhooks::kToolIdle);
  s.user->click(3);
  ASSERT_TRUE(s.waitFor([&] { return w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerShortClick); }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 0u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 0u);
}

// The program's own right click for the application (a keystroke tool's),
// sent while handling a message in Idle with only the short click bound:
// it passes the passive grab and reaches the application once, unclassified.
TEST_F(HooksOnX, InjectedRightClickForTheApplicationPassesUnclassified) {
  triggers.Entries[1].Tool = 2;
  triggers.Entries[2].Tool = 0;
  state(ptrhooks::kToolIdle);
  MessageTable table;
  table.on(WM_USER, [](Hwnd, WParam, LParam) -> LResult {
    mouse_event(MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, kInputForApplication);
    mouse_event(MOUSEEVENTF_RIGHTUP, 0, 0, 0, kInputForApplication);
    return 0;
  });
  const Hwnd injector = CreateWindowObject({WindowKind::Main, "injector", {}}, std::move(table));
  PostMessage(injector, WM_USER, 0, 0);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 3) == 1; }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 1u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 1u);
  EXPECT_TRUE(w.got.empty()) << "nothing is posted for it";
  // The passive grab is back: the presenter's next right click is classified.
  s.user->click(3);
  ASSERT_TRUE(s.waitFor([&] { return w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerShortClick); }));
  DestroyWindow(injector);
}

// A burst of fast clicks, then a long press: each click is classified as it
// was made (two within a window are a double click) and the long press is
// its own, not credited to a click of the burst.
TEST_F(HooksOnX, ABurstOfClicksThenALongPressAreClassifiedAsMade) {
  for (int i = 0; i < 20; ++i) s.user->click(3);
  holdRight(1200);
  ASSERT_TRUE(s.waitFor([&] { return w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerLongClick); }));
  sentinelClick();
  std::vector<unsigned> triggers;
  for (const auto& [m, c] : w.got)
    if (m == ptrhooks::UM_HOOKEVENT) triggers.push_back(c);
  std::vector<unsigned> want(10, ptrhooks::kTriggerDoubleClick);
  want.push_back(ptrhooks::kTriggerLongClick);
  EXPECT_EQ(triggers, want);
  EXPECT_EQ(s.app->count(ButtonPress, 3), 0u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 0u);
}

// Right + Left made right-first: the left press during the gesture window
// makes the trigger, and neither button reaches the application.
TEST_F(HooksOnX, RightThenLeftIsRightPlusLeft) {
  s.user->button(3, true);
  s.user->button(1, true);
  s.user->button(1, false);
  s.user->button(3, false);
  ASSERT_TRUE(s.waitFor([&] { return w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kTriggerRightLeft); }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 0u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 0u);
  EXPECT_EQ(s.app->count(ButtonPress, 1), 1u) << "only the sentinel's left click reached the application";
}

// The limit of the desktop: a passive grab of the right button does not
// activate while another button is down, so a right press made while the
// left is held is the application's, and Right + Left works right-first only.
TEST_F(HooksOnX, LeftThenRightGoesToTheApplication) {
  s.user->button(1, true);
  s.user->button(3, true);
  s.user->button(3, false);
  s.user->button(1, false);
  ASSERT_TRUE(s.waitFor([&] { return s.app->count(ButtonRelease, 1) == 1; }));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 3), 1u);
  EXPECT_EQ(s.app->count(ButtonRelease, 3), 1u);
  EXPECT_TRUE(w.got.empty()) << "the library saw nothing of it";
}

TEST_F(HooksOnX, ARunningToolTakesKeysMovesAndClicks) {
  state(2);  // the pen runs
  ASSERT_TRUE(s.waitForInterest(HookInterest::PointerAndKeyboard));
  s.user->moveTo(250, 210);
  s.user->key(XK_Up, true);
  s.user->key(XK_Up, false);
  s.user->click(1);
  ASSERT_TRUE(s.waitFor([&] {
    return w.has(ptrhooks::UM_HOOKINPUT, ptrhooks::kPointerMoved) && w.has(ptrhooks::UM_HOOKINPUT, ptrhooks::kKeyUp) &&
           w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kLeftRelease);
  }));
  EXPECT_TRUE(w.has(ptrhooks::UM_HOOKEVENT, ptrhooks::kLeftPress));
  state(ptrhooks::kToolIdle);
  ASSERT_TRUE(s.waitForInterest(HookInterest::RightButton));
  sentinelClick();
  EXPECT_EQ(s.app->count(ButtonPress, 1), 1u) << "only the sentinel reached the application";
  EXPECT_EQ(s.app->count(KeyPress, XK_Up), 0u);
}

}  // namespace
