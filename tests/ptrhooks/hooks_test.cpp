// The hook procedures on the simulated desktop: each row is a script of
// input with its timing, the state handed over, and what the walkaround
// window and the application below must get.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <optional>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"

namespace ptrhooks {
namespace {

namespace user = platform::user;
using platform::sim::Button;

struct Report {
  unsigned message;  // UM_HOOKEVENT or UM_HOOKINPUT
  unsigned code;
  long lParam;
  std::uint32_t at;  // ms after the script's start, within a few ms
};

struct Step {
  enum Kind { Press, Release, Move, KeyDown, KeyUp, SetTool } kind;
  std::uint32_t at;
  int arg = 0;  // the button (0 left, 1 right), the key, or the tool
  platform::Point pt{};
};

struct Row {
  const char* name;
  std::uint8_t tool;
  std::array<std::uint8_t, 5> triggers;  // Tool bytes of 150 .. 154
  std::vector<Step> steps;
  std::vector<Report> reports = {};
  std::vector<unsigned> appGets = {};                // message numbers the application receives
  std::optional<std::uint32_t> appAt = std::nullopt;  // when its first message arrives
  bool noUpdateStatus = false;         // the library has not been told any state yet
  bool failTimers = false;
  bool garbageNames = false;  // bytes 0..7 of every trigger entry filled with noise
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

constexpr std::array<std::uint8_t, 5> kDefault = {0, 0, 43, 0, 0};     // long click calls up the toolbar
constexpr std::array<std::uint8_t, 5> kShortAndLong = {0, 2, 43, 0, 0};
constexpr std::array<std::uint8_t, 5> kOnlyShort = {0, 2, 0, 0, 0};
constexpr unsigned EV = UM_HOOKEVENT, IN = UM_HOOKINPUT;
constexpr int L = 0, R = 1;
constexpr std::uint8_t kPen = 2;
constexpr std::uint8_t kIdleTool = kToolIdle;
constexpr long kPrev = 1L << 30, kUp = 1L << 31;

Step press(std::uint32_t at, int b) { return {Step::Press, at, b}; }
Step release(std::uint32_t at, int b) { return {Step::Release, at, b}; }
Step move(std::uint32_t at, int x, int y) { return {Step::Move, at, 0, {x, y}}; }
Step keyDown(std::uint32_t at, int vk) { return {Step::KeyDown, at, vk}; }
Step keyUp(std::uint32_t at, int vk) { return {Step::KeyUp, at, vk}; }
Step setTool(std::uint32_t at, int tool) { return {Step::SetTool, at, tool}; }

// A key held from `from`, auto-repeating every 30 ms, released at `until`.
std::vector<Step> Held(int vk, std::uint32_t from, std::uint32_t until) {
  std::vector<Step> s;
  for (std::uint32_t t = from; t < until; t += 30) s.push_back(keyDown(t, vk));
  s.push_back(keyUp(until, vk));
  return s;
}

template <class... V>
std::vector<Step> Join(V... parts) {
  std::vector<Step> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

const Row kRows[] = {
    {"ShortClickWithShortAndLongAssigned", kIdleTool, kShortAndLong, {press(10, R), release(110, R)},
     {{EV, kTriggerShortClick, 0, 510}}, {}},
    {"ShortClickUnassignedReachesTheApplicationLate", kIdleTool, kDefault, {press(10, R), release(110, R)},
     {}, {user::WM_RBUTTONDOWN, user::WM_RBUTTONUP}, 510},
    {"LongHold", kIdleTool, kDefault, {press(10, R), release(900, R)}, {{EV, kTriggerLongClick, 0, 510}}, {}},
    {"DoubleClickEndsTheWindowAtTheSecondPress", kIdleTool, kDefault,
     {press(10, R), release(60, R), press(110, R), release(160, R)}, {{EV, kTriggerDoubleClick, 0, 110}}, {}},
    {"RightPlusLeft", kIdleTool, kDefault, {press(10, R), press(100, L), release(150, L), release(200, R)},
     {{EV, kTriggerRightLeft, 0, 100}}, {}},
    {"OnlyShortClickClassifiesAtOnce", kIdleTool, kOnlyShort, {press(10, R), release(300, R)},
     {{EV, kTriggerShortClick, 0, 10}}, {}},
    // Any tool on the "None" trigger (150) or on 154 means the gesture window
    // is needed, even with only the short click otherwise.
    {"ShortClickWaitsWhenTheNoneTriggerHasATool", kIdleTool, {5, 2, 0, 0, 0}, {press(10, R), release(110, R)},
     {{EV, kTriggerShortClick, 0, 510}}, {}},
    {"ShortClickWaitsWhenTrigger154HasATool", kIdleTool, {0, 2, 0, 0, 5}, {press(10, R), release(110, R)},
     {{EV, kTriggerShortClick, 0, 510}}, {}},
    {"LeftClicksInIdlePass", kIdleTool, kDefault, {move(5, 200, 200), press(10, L), release(60, L)}, {},
     {user::WM_MOUSEMOVE, user::WM_LBUTTONDOWN, user::WM_LBUTTONUP}},
    {"ManualSlideshowReportsAndSwallows", kToolManualSlideshow, kDefault,
     {move(5, 210, 210), press(20, L), release(40, L), press(100, R), release(150, R)},
     {{IN, kPointerMoved, 0, 5}, {EV, kLeftPress, 0, 20}, {EV, kRightPress, 0, 600}}, {}},
    {"RunningToolLeftHold", kPen, kDefault, {press(10, L), release(185, L)},
     {{EV, kLeftPress, 0, 10}, {IN, kLeftHeld, 1, 60}, {IN, kLeftHeld, 2, 110}, {IN, kLeftHeld, 3, 160},
      {EV, kLeftRelease, 4, 185}},
     {}},
    {"EachPressStartsTheRepeatCountAgain", kPen, kDefault,
     {press(10, L), release(120, L), press(300, L), release(380, L)},
     {{EV, kLeftPress, 0, 10}, {IN, kLeftHeld, 1, 60}, {IN, kLeftHeld, 2, 110}, {EV, kLeftRelease, 3, 120},
      {EV, kLeftPress, 0, 300}, {IN, kLeftHeld, 1, 350}, {EV, kLeftRelease, 2, 380}},
     {}},
    {"RunningToolMovesOnlyWhenThePixelChanges", kPen, kDefault,
     {move(10, 200, 200), move(20, 200, 200), move(30, 201, 200)},
     {{IN, kPointerMoved, 0, 10}, {IN, kPointerMoved, 0, 30}}, {}},
    {"ReleaseAfterTheToolEndedStopsTheRepeatWithoutAReport", kPen, kDefault,
     {press(10, L), setTool(80, kIdleTool), release(150, L)},
     {{EV, kLeftPress, 0, 10}, {IN, kLeftHeld, 1, 60}, {IN, kLeftHeld, 2, 110}}, {}},
    {"FailedRepeatTimerStillReportsTheRelease", kPen, kDefault, {press(10, L), release(185, L)},
     {{EV, kLeftPress, 0, 10}, {EV, kLeftRelease, 1, 185}}, {}, std::nullopt, false, true},
    {"KeyThrottleInARunningTool", kPen, kDefault,
     Join(Held(user::VK_UP, 10, 410), std::vector<Step>{keyDown(500, 'A'), keyUp(520, 'A')}),
     {{IN, kKeyUp, 0, 10}, {IN, kKeyUp, kPrev, 190}, {IN, kKeyUp, kPrev, 370}}, {}},
    {"KeyThrottleInCountdown", kToolCountdown, kDefault, Held(user::VK_UP, 10, 510),
     {{IN, kKeyUp, 0, 10}, {IN, kKeyUp, kPrev, 430}}, {}},
    {"AReleaseLongAfterTheLastReportIsReported", kPen, kDefault, {keyDown(10, user::VK_NEXT), keyUp(500, user::VK_NEXT)},
     {{IN, kKeyPageDown, 0, 10}, {IN, kKeyPageDown, kPrev | kUp, 500}}, {}},
    {"ManualSlideshowReportsNavigationKeysAndSwallowsAllKeys", kToolManualSlideshow, kDefault,
     {keyDown(10, user::VK_NEXT), keyUp(40, user::VK_NEXT), keyDown(100, 'A'), keyUp(120, 'A'),
      keyDown(200, user::VK_ESCAPE), keyUp(220, user::VK_ESCAPE)},
     {{IN, kKeyPageDown, 0, 10}, {IN, kKeyEscape, 0, 200}}, {}},
    {"KeysPassInKeyboardTools", kToolKeyboard, kDefault, {keyDown(10, user::VK_UP), keyUp(40, user::VK_UP)}, {},
     {user::WM_KEYDOWN, user::WM_KEYUP}},
    {"SlidePreviewReportsAHeldKeyOnce", kToolSlidePreview, kDefault,
     Join(Held('A', 10, 200), std::vector<Step>{press(300, L), release(350, L)}),
     {{EV, kPreviewPress, 0, 10}, {EV, kPreviewPress, 0, 300}}, {}},
    {"TriggerNamesAreNeverRead", kIdleTool, kShortAndLong, {press(10, R), release(110, R)},
     {{EV, kTriggerShortClick, 0, 510}}, {}, std::nullopt, false, false, true},
    // A press whose button is already up when the gesture window opens is a
    // real press: a click made faster than the hook took it.
    {"AFastClickIsAShortClick", kIdleTool, kShortAndLong, {press(10, R), release(10, R)},
     {{EV, kTriggerShortClick, 0, 510}}, {}},
    {"AFastClickUnassignedReachesTheApplicationWhole", kIdleTool, kDefault, {press(10, R), release(10, R)}, {},
     {user::WM_RBUTTONDOWN, user::WM_RBUTTONUP}, 510},
    {"AFastClickWithOnlyShortClickIsPostedAtOnce", kIdleTool, kOnlyShort, {press(10, R), release(10, R)},
     {{EV, kTriggerShortClick, 0, 10}}, {}},
    // Drawing, a right press leaves the tool, then Right + Left with the left
    // still held: the left release is swallowed by the gesture's flags and
    // must stop the left repeat too (the scenario checks that no timer is left).
    {"RightPlusLeftAfterLeavingAToolStopsTheLeftRepeat", kPen, kDefault,
     {press(10, L), press(75, R), setTool(90, kIdleTool), release(95, R), press(130, R), release(200, L),
      release(250, R)},
     {{EV, kLeftPress, 0, 10}, {IN, kLeftHeld, 1, 60}, {EV, kRightPress, 0, 75}, {IN, kLeftHeld, 2, 110},
      {EV, kTriggerRightLeft, 0, 130}, {IN, kLeftHeld, 3, 160}},
     {}},
    {"BeforeTheFirstStateAShortClickPasses", kIdleTool, kDefault, {press(10, R), release(110, R)}, {},
     {user::WM_RBUTTONDOWN, user::WM_RBUTTONUP}, 510, true},
    {"BeforeTheFirstStateALongClickIsPosted", kIdleTool, kDefault, {press(10, R), release(700, R)},
     {{EV, kTriggerLongClick, 0, 510}}, {}, std::nullopt, true},
};

class Hooks : public ::testing::TestWithParam<Row> {};

TEST_P(Hooks, Scenario) {
  const Row& row = GetParam();
  platform::sim::Desktop desk;
  desk.failTimerEvents(row.failTimers);
  const user::Hwnd app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {}});
  std::vector<Report> got;
  const std::uint32_t start = platform::mm::timeGetTime();
  user::MessageTable table;
  for (unsigned m : {UM_HOOKEVENT, UM_HOOKINPUT})
    table.on(m, [&, m](user::Hwnd, user::WParam w, user::LParam l) {
      got.push_back({m, static_cast<unsigned>(w), static_cast<long>(l), platform::mm::timeGetTime() - start});
      return user::LResult{0};
    });
  const user::Hwnd walkaround = user::CreateWindowObject({}, std::move(table));

  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  TriggerTable triggers{};
  for (int k = 0; k < 5; ++k) {
    triggers.Entries[k].Tool = row.triggers[static_cast<std::size_t>(k)];
    if (row.garbageNames) triggers.Entries[k].Name = triggers.Entries[k].ShortName = 0xDEADBEEFu * (k + 1);
  }
  if (!row.noUpdateStatus) UPDATESTATUS(row.tool, row.tool != kIdleTool, &triggers, 3);
  INSTALLHOOKS();

  std::vector<Step> tools;
  std::uint32_t last = 0;
  for (const Step& s : row.steps) {
    last = std::max(last, s.at);
    switch (s.kind) {
      case Step::Press: desk.pressAt(s.at, s.arg == R ? Button::Right : Button::Left); break;
      case Step::Release: desk.releaseAt(s.at, s.arg == R ? Button::Right : Button::Left); break;
      case Step::Move: desk.moveAt(s.at, s.pt); break;
      case Step::KeyDown: desk.keyDownAt(s.at, s.arg); break;
      case Step::KeyUp: desk.keyUpAt(s.at, s.arg); break;
      case Step::SetTool: tools.push_back(s); break;
    }
  }
  for (const Step& s : tools) {
    desk.advance(start + s.at - platform::mm::timeGetTime());
    user::InterruptGuard lock(user::InterruptLock());
    UPDATESTATUS(static_cast<std::uint8_t>(s.arg), 0, &triggers, 3);
  }
  desk.advance(start + last + 1000 - platform::mm::timeGetTime());
  std::uint64_t due = 0;
  EXPECT_FALSE(platform::mm::NextEventDue(due)) << "a button-held repeat outlived its button";
  REMOVEHOOKS();

  ASSERT_EQ(got.size(), row.reports.size()) << "reports";
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].message, row.reports[i].message) << "report " << i;
    EXPECT_EQ(got[i].code, row.reports[i].code) << "report " << i;
    EXPECT_EQ(got[i].lParam, row.reports[i].lParam) << "report " << i;
    EXPECT_NEAR(got[i].at, row.reports[i].at, 4) << "report " << i;
  }
  std::vector<unsigned> appGot;
  for (const auto& r : desk.received(app)) appGot.push_back(r.message);
  EXPECT_EQ(appGot, row.appGets);
  if (row.appAt && !desk.received(app).empty()) {
    EXPECT_NEAR(desk.received(app).front().time - start, *row.appAt, 4) << "the press waits for the gesture window";
  }
}

INSTANTIATE_TEST_SUITE_P(Gestures, Hooks, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

// A press that an application peeks at without removing it, then takes:
// classified once, and the second call gets the first call's answer.
TEST(HooksRepeatRule, APeekedPressIsClassifiedOnce) {
  platform::sim::Desktop desk;
  int reports = 0;
  user::MessageTable table;
  table.on(UM_HOOKEVENT, [&](user::Hwnd, user::WParam, user::LParam) { ++reports; return user::LResult{0}; });
  const user::Hwnd walkaround = user::CreateWindowObject({}, std::move(table));
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  TriggerTable triggers{};
  triggers.Entries[1].Tool = 2;  // only the short click: classified at once
  UPDATESTATUS(44, 0, &triggers, 3);
  user::MouseHookStruct info;
  const auto lp = reinterpret_cast<user::LParam>(&info);
  EXPECT_EQ(MOUSEPROC(user::HC_NOREMOVE, user::WM_RBUTTONDOWN, lp), 1);
  EXPECT_EQ(MOUSEPROC(user::HC_ACTION, user::WM_RBUTTONDOWN, lp), 1);
  desk.settle();
  EXPECT_EQ(reports, 1);
  // A running tool does not repeat answers: the same press is handled anew.
  UPDATESTATUS(2, 1, &triggers, 3);
  MOUSEPROC(user::HC_NOREMOVE, user::WM_LBUTTONDOWN, lp);
  MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONDOWN, lp);
  desk.settle();
  EXPECT_EQ(reports, 3);
  user::InterruptGuard lock(user::InterruptLock());
  MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONUP, lp);
}

// The program's own right click for the application (a keystroke tool's) in
// Idle with only "Short Right Click" bound: it reaches the application once
// and nothing is posted. The same click without the mark stands for the
// presenter's and is classified.
TEST(HooksOwnInput, AnInjectedRightClickForTheApplicationPassesUnclassified) {
  platform::sim::Desktop desk;
  const user::Hwnd app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {}});
  std::vector<unsigned> posted;
  user::MessageTable table;
  table.on(UM_HOOKEVENT, [&](user::Hwnd, user::WParam w, user::LParam) {
    posted.push_back(static_cast<unsigned>(w));
    return user::LResult{0};
  });
  const user::Hwnd walkaround = user::CreateWindowObject({}, std::move(table));
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  TriggerTable triggers{};
  triggers.Entries[1].Tool = 2;
  UPDATESTATUS(kToolIdle, 0, &triggers, 3);
  INSTALLHOOKS();
  auto click = [&](std::uintptr_t extra) {
    user::mouse_event(user::MOUSEEVENTF_RIGHTDOWN, 0, 0, 0, extra);
    user::mouse_event(user::MOUSEEVENTF_RIGHTUP, 0, 0, 0, extra);
    desk.advance(1000);
  };
  auto appGot = [&] {
    std::vector<unsigned> m;
    for (const auto& r : desk.received(app)) m.push_back(r.message);
    return m;
  };

  click(user::kInputForApplication);
  EXPECT_EQ(appGot(), (std::vector<unsigned>{user::WM_RBUTTONDOWN, user::WM_RBUTTONUP}));
  EXPECT_TRUE(posted.empty());

  click(0);
  EXPECT_EQ(appGot().size(), 2u) << "the presenter's click is swallowed";
  EXPECT_EQ(posted, (std::vector<unsigned>{kTriggerShortClick}));
  REMOVEHOOKS();
}

// A right press that reaches the hook after its gesture window has passed
// (the input thread was busy with a burst) is classified at once from the
// back-end's record of what followed it, as it was made, without waiting.
struct LateRow {
  const char* name;
  std::vector<Step> steps;  // right and left presses and releases
  unsigned trigger;
};

class HooksLatePress : public ::testing::TestWithParam<LateRow> {};

TEST_P(HooksLatePress, IsClassifiedFromTheButtonHistory) {
  platform::sim::Desktop desk;
  std::vector<unsigned> posted;
  user::MessageTable table;
  table.on(UM_HOOKEVENT, [&](user::Hwnd, user::WParam w, user::LParam) {
    posted.push_back(static_cast<unsigned>(w));
    return user::LResult{0};
  });
  const user::Hwnd walkaround = user::CreateWindowObject({}, std::move(table));
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
  TriggerTable triggers{};
  for (int k = 0; k < 5; ++k) triggers.Entries[k].Tool = kShortAndLong[static_cast<std::size_t>(k)];
  UPDATESTATUS(kIdleTool, 0, &triggers, 3);
  // The input happens with no hook installed; the back-end keeps its record.
  for (const Step& s : GetParam().steps) {
    const Button b = s.arg == R ? Button::Right : Button::Left;
    if (s.kind == Step::Press)
      desk.pressAt(s.at, b);
    else
      desk.releaseAt(s.at, b);
  }
  desk.advance(2000);
  const auto changes = user::RecentButtonChanges();
  const auto press = std::find_if(changes.begin(), changes.end(),
                                  [](const user::ButtonChange& c) { return c.vk == user::VK_RBUTTON && c.down; });
  ASSERT_NE(press, changes.end());

  user::MouseHookStruct info;
  info.time = press->time;
  info.change = press->seq;
  const std::uint32_t before = platform::mm::timeGetTime();
  EXPECT_EQ(MOUSEPROC(user::HC_ACTION, user::WM_RBUTTONDOWN, reinterpret_cast<user::LParam>(&info)), 1);
  EXPECT_EQ(platform::mm::timeGetTime(), before) << "nothing was waited for";
  desk.settle();
  EXPECT_EQ(posted, (std::vector<unsigned>{GetParam().trigger}));
}

const LateRow kLateRows[] = {
    {"ShortClickThenAnotherAfterTheWindow", {press(10, R), release(60, R), press(700, R), release(750, R)},
     kTriggerShortClick},
    {"FastClickMadeInOneMillisecond", {press(10, R), release(10, R)}, kTriggerShortClick},
    {"SecondPressWithinTheWindow", {press(10, R), release(60, R), press(300, R), release(350, R)},
     kTriggerDoubleClick},
    {"HeldPastTheWindow", {press(10, R), release(900, R)}, kTriggerLongClick},
    {"LeftPressedWithinTheWindow", {press(10, R), press(200, L), release(250, L), release(300, R)}, kTriggerRightLeft},
    {"LeftHeldBeforeThePress", {press(5, L), press(10, R), release(60, R), release(100, L)}, kTriggerRightLeft},
};
INSTANTIATE_TEST_SUITE_P(History, HooksLatePress, ::testing::ValuesIn(kLateRows),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HooksInterest, FollowsTheReportedState) {
  platform::sim::Desktop desk;
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(0, 0);
  TriggerTable triggers{};
  UPDATESTATUS(2, 1, &triggers, 3);
  EXPECT_EQ(desk.interest(), platform::HookInterest::None) << "no hooks, nothing held";
  INSTALLHOOKS();
  EXPECT_EQ(desk.interest(), platform::HookInterest::PointerAndKeyboard);
  EXPECT_EQ(platform::mm::CurrentTimerPeriod(), 50u);
  struct Case {
    std::uint8_t tool;
    platform::HookInterest interest;
  };
  for (const Case c : {Case{44, platform::HookInterest::RightButton}, Case{54, platform::HookInterest::PointerAndKeyboard},
                       Case{68, platform::HookInterest::PointerAndKeyboard}, Case{67, platform::HookInterest::Pointer},
                       Case{71, platform::HookInterest::Pointer}, Case{75, platform::HookInterest::Pointer},
                       Case{42, platform::HookInterest::PointerAndKeyboard}}) {
    UPDATESTATUS(c.tool, 0, &triggers, 3);
    EXPECT_EQ(desk.interest(), c.interest) << int(c.tool);
  }
  REMOVEHOOKS();
  EXPECT_EQ(desk.interest(), platform::HookInterest::None);
  EXPECT_EQ(platform::mm::CurrentTimerPeriod(), 0u);
  EXPECT_EQ(WEP(0), 1);
}

// A press clears the flag that would swallow its button's next release: a
// release the hooks never saw (the preview's press was swallowed, its
// release lost) must not cost the presenter the release of the next click.
TEST(HooksSwallowRule, APressClearsThePendingSwallowOfItsRelease) {
  platform::sim::Desktop desk;
  ResetLibraryState();
  SETWALKAROUNDWINDOWHANDLE(0, 0);
  TriggerTable triggers{};
  triggers.Entries[2].Tool = 43;
  user::MouseHookStruct info;
  const auto lp = reinterpret_cast<user::LParam>(&info);
  UPDATESTATUS(kToolSlidePreview, 0, &triggers, 3);
  EXPECT_EQ(MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONDOWN, lp), 1) << "the preview's press is swallowed";
  UPDATESTATUS(kIdleTool, 0, &triggers, 3);
  EXPECT_EQ(MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONDOWN, lp), 0) << "a left press in Idle passes";
  EXPECT_EQ(MOUSEPROC(user::HC_ACTION, user::WM_LBUTTONUP, lp), 0) << "and so does its release";
  desk.settle();
}

}  // namespace
}  // namespace ptrhooks
