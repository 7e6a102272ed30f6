// The receiver driver on the simulated desktop: the model's frames timed in
// microseconds on the virtual clock, a poll costing 1 us, and what the
// application below, the walkaround window and the pointer get.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/mm/timers.h"
#include "platform/sim/desktop.h"
#include "platform/user/input.h"
#include "ptrhooks/driver.h"
#include "ptrhooks/motion.h"
#include "ptrhooks/ptrhooks.h"
#include "ptrhooks/state.h"
#include "support/remote_frames.h"

namespace ptrhooks {
namespace {

namespace user = platform::user;
namespace mm = platform::mm;
using platform::Point;
using platform::ports::Level;
using platform::sim::TimedRun;

constexpr int kSerial1 = 6;

struct Post {
  unsigned message;
  unsigned wParam;
  long lParam;
  friend bool operator==(const Post&, const Post&) = default;
};
void PrintTo(const Post& p, std::ostream* os) { *os << "(" << p.message << ", " << p.wParam << ", " << p.lParam << ")"; }

std::vector<TimedRun> Timed(const std::vector<remote::Run>& runs) {
  std::vector<TimedRun> t;
  for (const remote::Run& r : runs) t.push_back({r.active ? Level::Active : Level::Idle, r.us});
  return t;
}

class DriverTest : public ::testing::Test {
 protected:
  DriverTest() {
    app = desk.addApplication({"Page", {0, 0, 640, 480}, 0xFFFFFF, -1, {}});
    user::MessageTable table;
    for (unsigned m : {UM_HOOKEVENT, UM_RECEIVERCODE})
      table.on(m, [this, m](user::Hwnd, user::WParam w, user::LParam l) {
        posts.push_back({m, static_cast<unsigned>(w), static_cast<long>(l)});
        return user::LResult{0};
      });
    walkaround = user::CreateWindowObject({}, std::move(table));
    ResetLibraryState();
    SETWALKAROUNDWINDOWHANDLE(walkaround, 0);
    UPDATESTATUS(kToolIdle, 0, nullptr, 3);
  }
  ~DriverTest() override {
    REMOVEDRIVER();
    ResetLibraryState();
  }

  void Install(std::uint8_t code = kSerial1) {
    INSTALLDRIVER(code);
    desk.settle();
  }

  // Plays runs from now on the port and lets the virtual clock run `ms`
  // beyond their end.
  void Play(const std::vector<remote::Run>& runs, std::uint32_t ms = 0, int code = kSerial1) {
    desk.attachTimedLine(code, Timed(runs));
    const std::uint64_t end = desk.nowUs() + remote::Length(runs);
    while (desk.nowUs() < end) desk.advance(1);
    desk.advance(ms);
  }
  void Press(std::uint8_t key, int repeats = 0) { Play(remote::Press(key, repeats)); }

  // The application's events: message numbers, and times in ms after `from`.
  std::vector<unsigned> Messages() const {
    std::vector<unsigned> m;
    for (const auto& r : desk.received(app))
      if (r.message != user::WM_MOUSEMOVE) m.push_back(r.message);
    return m;
  }
  int Moves() const {
    int n = 0;
    for (const auto& r : desk.received(app)) n += r.message == user::WM_MOUSEMOVE;
    return n;
  }
  std::uint32_t FirstTime(unsigned message) const {
    for (const auto& r : desk.received(app))
      if (r.message == message) return r.time;
    ADD_FAILURE() << "no message " << message;
    return 0;
  }

  platform::sim::Desktop desk;
  user::Hwnd app = 0, walkaround = 0;
  std::vector<Post> posts;
};

constexpr unsigned LD = user::WM_LBUTTONDOWN, LU = user::WM_LBUTTONUP, RD = user::WM_RBUTTONDOWN,
                   RU = user::WM_RBUTTONUP;

// ---- installation ---------------------------------------------------------------

TEST_F(DriverTest, InstallSavesSetsAndRestoresTheMouseSettings) {
  int mine[3] = {2, 3, 4};
  user::SystemParametersInfo(user::SPI_SETMOUSE, 0, mine, 0);
  user::SetDoubleClickTime(320);
  Install();
  int now[3] = {-1, -1, -1};
  user::SystemParametersInfo(user::SPI_GETMOUSE, 0, now, 0);
  EXPECT_EQ(std::vector<int>(now, now + 3), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(user::GetDoubleClickTime(), 500u);
  EXPECT_EQ(mm::CurrentTimerPeriod(), 4u);
  EXPECT_NE(Driver().DriverTimer, 0u);
  REMOVEDRIVER();
  user::SystemParametersInfo(user::SPI_GETMOUSE, 0, now, 0);
  EXPECT_EQ(std::vector<int>(now, now + 3), (std::vector<int>{2, 3, 4}));
  EXPECT_EQ(user::GetDoubleClickTime(), 320u);
  EXPECT_EQ(mm::CurrentTimerPeriod(), 0u);
  EXPECT_EQ(Driver().DriverTimer, 0u);
}

TEST_F(DriverTest, RatesAreMeasuredOnTheVirtualClock) {
  Install();
  EXPECT_DOUBLE_EQ(Driver().PollsPerMs, 1000.0);
  EXPECT_DOUBLE_EQ(Driver().LoopsPerMs, 1000.0);
  REMOVEDRIVER();
  desk.setPollCost(2);
  Install();
  EXPECT_DOUBLE_EQ(Driver().PollsPerMs, 500.0);
  EXPECT_EQ(Driver().Profile.GapMax, 1500) << "the model follows the measured rate";
}

// A clock that stands still (polls and loops that cost nothing) ends the
// measurement at its cap instead of hanging the installation.
TEST_F(DriverTest, AStillClockCannotHangTheMeasurement) {
  desk.setPollCost(0);
  desk.setLoopCost(0);
  Install();
  EXPECT_TRUE(Driver().Running);
  EXPECT_GT(Driver().PollsPerMs, 0.0);
}

TEST_F(DriverTest, ASecondInstallChangesNothingNotEvenThePort) {
  Install(kSerial1);
  const unsigned timer = Driver().DriverTimer;
  INSTALLDRIVER(7);
  EXPECT_EQ(Driver().PortCode, kSerial1);
  EXPECT_EQ(Driver().DriverTimer, timer);
  Press(57);
  EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}})) << "still reading serial 1";
}

TEST_F(DriverTest, CodesOutsideTheTableKeepTheLastPort) {
  Install(12);  // nothing chosen yet: no port at all
  EXPECT_EQ(Driver().PortCode, -1);
  Press(57);
  EXPECT_TRUE(posts.empty());
  EXPECT_EQ(desk.linePolls(kSerial1), 0u) << "no port is read";
  REMOVEDRIVER();
  Install(kSerial1);
  REMOVEDRIVER();
  Install(200);
  EXPECT_EQ(Driver().PortCode, kSerial1);
  Press(57);
  EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}}));
}

TEST_F(DriverTest, GamePortCodesShareOneLine) {
  for (std::uint8_t code : {4, 5}) {
    SCOPED_TRACE(code);
    posts.clear();
    Install(code);
    Play(remote::Press(57), 0, 4);
    EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}}));
    REMOVEDRIVER();
  }
}

// ---- the load profile and the listening tick ----------------------------------------------

TEST_F(DriverTest, TheLoadProfileBacksOffAtTheFirstActivePoll) {
  Install();
  {
    user::InterruptGuard lock(user::InterruptLock());
    Driver().Profile = ReceiverProfile{};
  }
  Play(remote::Press(1, 2), 1000);
  EXPECT_EQ(Driver().DecoderState, kListen) << "back from BackOff once the line is idle";
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(posts.empty());
  desk.attachTimedLine(kSerial1, {{Level::Active, 10'000'000}});
  desk.advance(10);
  EXPECT_EQ(Driver().DecoderState, kBackOff);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DriverTest, ListeningPollsOnceATick) {
  Install();
  desk.attachTimedLine(kSerial1, {});
  const std::uint64_t before = desk.linePolls(kSerial1);
  desk.advance(400);
  EXPECT_NEAR(static_cast<double>(desk.linePolls(kSerial1) - before), 100, 1);
}

// ---- the model's frames in time -----------------------------------------------------------

// A press, its repeats and its release at their times: the frame ends 68 ms
// after its start and is decoded once its 3 ms gap has passed; each repeat
// comes 108 ms after the one before; the release follows the last repeat's
// window.
TEST_F(DriverTest, PressRepeatsAndReleaseAtTheirTimes) {
  Install();
  for (int repeats : {0, 1, 5}) {
    SCOPED_TRACE(repeats);
    const std::uint32_t start = mm::timeGetTime();
    const std::size_t seen = desk.received(app).size();
    Press(1, repeats);
    ASSERT_EQ(desk.received(app).size(), seen + 2);
    const auto& down = desk.received(app)[seen];
    const auto& up = desk.received(app)[seen + 1];
    EXPECT_EQ(down.message, LD);
    EXPECT_EQ(up.message, LU);
    EXPECT_NEAR(down.time - start, 71, 1.5);
    const double lastStart = 108.0 * repeats;
    const double release = repeats == 0 ? 71 + 4 + 80 : lastStart + 14.8 + 4 + 120;
    EXPECT_NEAR(up.time - start, release, 4.5);
    EXPECT_EQ(Driver().FrameCount, 1 + repeats);
    EXPECT_EQ(Driver().KeyEvent, 301);
    EXPECT_EQ(Driver().DecoderState, kListen);
  }
}

// Wherever in its leader the listening tick catches a frame, it is decoded.
TEST_F(DriverTest, EveryPhaseOfTheTickCatchesTheFrame) {
  Install();
  for (std::uint32_t offset = 0; offset < 4000; offset += 500) {
    SCOPED_TRACE(offset);
    posts.clear();
    Play(remote::After(offset, remote::Press(57)));
    EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}}));
  }
}

struct NoiseRow {
  const char* name;
  double jitter;  // each run's length times 1 +- up to this
  bool decodes;
};
void PrintTo(const NoiseRow& r, std::ostream* os) { *os << r.name; }

class DriverJitter : public DriverTest, public ::testing::WithParamInterface<NoiseRow> {};

// A remote's timing drifts: within 20 % every frame reads; at 60 % frames
// may fail, but never as another key.
TEST_P(DriverJitter, FramesReadOrAreRefused) {
  const NoiseRow& row = GetParam();
  Install();
  const int calibration = Moves();
  std::mt19937 random(1234);
  std::uniform_real_distribution<double> spread(1 - row.jitter, 1 + row.jitter);
  int pressed = 0;
  for (int i = 0; i < 12; ++i) {
    posts.clear();
    Play(remote::Press(57, 1, 300'000, [&] { return spread(random); }));
    if (!posts.empty()) {
      ++pressed;
      EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}}));
    }
  }
  if (row.decodes) {
    EXPECT_EQ(pressed, 12);
  }
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Moves(), calibration);
}

const NoiseRow kNoise[] = {{"Exact", 0.0, true}, {"Jitter20", 0.2, true}, {"Jitter60", 0.6, false}};
INSTANTIATE_TEST_SUITE_P(Noise, DriverJitter, ::testing::ValuesIn(kNoise),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DriverTest, GlitchesPressNothing) {
  Install();
  // One-poll spikes on an idle line, a few apart.
  std::vector<remote::Run> spikes;
  for (int i = 0; i < 50; ++i) spikes.insert(spikes.end(), {{false, 3001 + 97u * i}, {true, 1}});
  Play(spikes, 300);
  // A one-poll drop inside the data of a frame: its width splits, the frame is refused.
  std::vector<remote::Run> frame = remote::Frame(1);
  frame[5].us -= 301;
  frame.insert(frame.begin() + 6, {{true, 1}, {false, 300}});
  Play(remote::Join(frame, {{false, 300'000}}));
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Driver().DecoderState, kListen);
}

// The port's other lines set, and toggling at every poll.
TEST_F(DriverTest, BitsOutsideTheMaskAreIgnored) {
  Install();
  desk.setLineOtherBits(kSerial1, 0xDF);
  Press(57);
  desk.setLineOtherBits(kSerial1, 0xDF, 0x00);
  Press(58);
  EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}, {UM_RECEIVERCODE, 1, 2}}));
}

// A frame whose leader is gone by the time the listening tick looks (cut
// short here, at every phase of the tick) is caught in its data: refused.
TEST_F(DriverTest, AFrameCaughtLateIsRefused) {
  Install();
  std::vector<remote::Run> late = remote::Frame(57);
  late[0].us = 1;
  late[1].us = 200;
  for (std::uint32_t offset = 0; offset < 4000; offset += 500) {
    SCOPED_TRACE(offset);
    Play(remote::After(offset, remote::Join(late, {{false, 300'000}})));
  }
  EXPECT_TRUE(posts.empty());
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DriverTest, AnotherRemoteAndBrokenFramesPressNothing) {
  Install();
  Play(remote::Join(remote::Frame(57, 0x40), {{false, 300'000}}));  // another address
  Play(remote::Join(remote::Frame(57, 0, {}, 0x00), {{false, 300'000}}));  // a failed complement
  Play(remote::Join(remote::Frame(20), {{false, 300'000}}));  // a code without a key
  EXPECT_TRUE(posts.empty());
  EXPECT_TRUE(Messages().empty());
}

// A line stuck active sends the decoder into BackOff, polled once a second,
// and back to Listen when it is idle again; it presses nothing.
TEST_F(DriverTest, AStuckLineBacksOff) {
  Install();
  desk.attachTimedLine(kSerial1, {{Level::Idle, 2000}, {Level::Active, 5'000'000}});
  desk.advance(100);
  EXPECT_EQ(Driver().DecoderState, kBackOff);
  const std::uint64_t before = desk.linePolls(kSerial1);
  desk.advance(3000);
  EXPECT_EQ(desk.linePolls(kSerial1) - before, 3u) << "one poll a second";
  desk.advance(3000);
  EXPECT_EQ(Driver().DecoderState, kListen);
  Press(57);
  EXPECT_EQ(posts, (std::vector<Post>{{UM_RECEIVERCODE, 1, 1}}));
  EXPECT_TRUE(Messages().empty());
}

// Held key 1 and a line that sticks in the middle of the repeats: the key
// is released and the decoder backs off.
TEST_F(DriverTest, ALineThatSticksDuringAPressReleasesIt) {
  Install();
  std::vector<remote::Run> runs = remote::Press(1, 1, 0);
  runs.push_back({false, 90'000});
  runs.push_back({true, 5'000'000});
  Play(runs);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU}));
  EXPECT_EQ(Driver().DecoderState, kBackOff);
}

TEST_F(DriverTest, AnUnpluggedLineReadsIdle) {
  Install();
  desk.attachTimedLine(kSerial1, Timed(remote::Press(1, 3)));
  desk.unplugLine(kSerial1, 30'000);  // in the middle of the frame
  desk.advance(1000);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Driver().DecoderState, kListen);
}

// With FramePeriod and RepeatPeriod 0 the timer runs on through frames and
// windows instead of being stopped and restarted.
TEST_F(DriverTest, ZeroPeriodsKeepTheTimerRunning) {
  {
    user::InterruptGuard lock(user::InterruptLock());
    Driver().Periods.FramePeriod = 0;
    Driver().Periods.RepeatPeriod = 0;
  }
  Install();
  const unsigned timer = Driver().DriverTimer;
  Press(1, 2);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU}));
  EXPECT_EQ(Driver().FrameCount, 3);
  EXPECT_EQ(Driver().DriverTimer, timer);
}

// A timer that cannot be made: no tick ever runs, nothing is read.
TEST_F(DriverTest, AFailedTimerLeavesTheDriverStill) {
  desk.failTimerEvents(true);
  Install();
  EXPECT_EQ(Driver().DriverTimer, 0u);
  const std::uint64_t before = desk.linePolls(kSerial1);
  desk.advance(100);
  EXPECT_EQ(desk.linePolls(kSerial1), before);
}

// ---- the action step ----------------------------------------------------------------------

TEST_F(DriverTest, ReceiverCodes) {
  Install();
  const Post expected[13] = {{UM_RECEIVERCODE, 1, 9}, {UM_RECEIVERCODE, 1, 8},  {UM_RECEIVERCODE, 1, 7},
                             {UM_RECEIVERCODE, 1, 6}, {UM_RECEIVERCODE, 1, 3},  {UM_RECEIVERCODE, 1, 4},
                             {UM_RECEIVERCODE, 1, 1}, {UM_RECEIVERCODE, 1, 2},  {UM_RECEIVERCODE, 1, 5},
                             {UM_RECEIVERCODE, 2, 60}, {UM_RECEIVERCODE, 2, 70}, {UM_RECEIVERCODE, 2, 77},
                             {UM_RECEIVERCODE, 2, 76}};
  for (int key = 51; key <= 63; ++key) {
    SCOPED_TRACE(key);
    posts.clear();
    Press(static_cast<std::uint8_t>(key), 2);
    EXPECT_EQ(posts, (std::vector<Post>{expected[key - 51]})) << "one post a press, none for repeats or release";
  }
}

TEST_F(DriverTest, TrackingKeysReportAndEscapeTypes) {
  Install();
  Press(13, 1);
  Press(14);
  EXPECT_EQ(posts, (std::vector<Post>{{UM_HOOKEVENT, kTrackingDown, 0}, {UM_HOOKEVENT, kTrackingUp, 0}}));
  Press(11, 2);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{user::WM_KEYDOWN, user::WM_KEYUP}));
  for (const auto& r : desk.received(app)) {
    if (r.message != user::WM_MOUSEMOVE) {
      EXPECT_EQ(r.vk, user::VK_ESCAPE);
    }
  }
}

TEST_F(DriverTest, ButtonsFollowTheirKeys) {
  Install();
  Press(1, 1);
  Press(2, 1);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU, RD, RU}));
  EXPECT_FALSE(Driver().LeftHeld || Driver().RightHeld);
}

TEST_F(DriverTest, TwelveTwiceCentresAndAThirdDoesNothing) {
  Install();
  desk.setCursorPos({10, 10});
  Press(12);
  EXPECT_EQ(desk.pointer(), (Point{10, 10}));
  Press(12);
  EXPECT_EQ(desk.pointer(), (Point{319, 239}));
  desk.setCursorPos({10, 10});
  Press(12);
  EXPECT_EQ(desk.pointer(), (Point{10, 10})) << "a third press starts a new pair";
  Press(12);
  EXPECT_EQ(desk.pointer(), (Point{319, 239}));
}

TEST_F(DriverTest, TwelveMoreThanASecondApartDoesNothing) {
  Install();
  desk.setCursorPos({10, 10});
  Press(12);
  desk.advance(1000);
  Press(12);
  EXPECT_EQ(desk.pointer(), (Point{10, 10}));
}

TEST_F(DriverTest, TwelveThenADirectionJumps) {
  Install();
  desk.setCursorPos({100, 100});
  Press(12);
  Press(5);
  EXPECT_EQ(desk.pointer(), (Point{639 - 63, 100}));
}

TEST_F(DriverTest, FifteenThenOneLeavesTheButtonDown) {
  Install();
  Press(15);
  Press(1, 2);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD}));
  EXPECT_TRUE(Driver().LeftHeld);
  // The next press of 1 only releases it.
  Press(1);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU}));
  EXPECT_FALSE(Driver().LeftHeld);
  // 15 then 1 again: down once more.
  Press(15);
  Press(1);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU, LD}));
  // 15 while held releases at 15's press, and 1 presses again.
  Press(15);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU, LD, LU}));
  Press(1);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU, LD, LU, LD}));
}

TEST_F(DriverTest, AHeldButtonAndKeyTwoOnlyReleases) {
  Install();
  Press(15);
  Press(1);
  Press(2);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD, LU}));
}

TEST_F(DriverTest, AHeldButtonAndADirectionDrags) {
  Install();
  desk.setCursorPos({100, 100});
  Press(15);
  Press(1);
  Press(5, 3);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{LD}));
  EXPECT_GT(desk.pointer().x, 100);
  EXPECT_TRUE(Driver().LeftHeld);
  const auto& last = desk.received(app).back();
  EXPECT_EQ(last.message, user::WM_MOUSEMOVE);
}

TEST_F(DriverTest, RemoveReleasesHeldButtonsAndTheStateSurvives) {
  Install();
  Press(15);
  Press(2);
  EXPECT_EQ(Messages(), (std::vector<unsigned>{RD}));
  // Removed in the middle of a press: the repeat watch is where it goes on.
  desk.attachTimedLine(kSerial1, Timed(remote::Press(57, 3)));
  desk.advance(60);  // the frame is decoded, its repeats are still to come
  EXPECT_EQ(Driver().DecoderState, kFirstRepeatWatch);
  REMOVEDRIVER();
  desk.settle();
  EXPECT_EQ(Messages(), (std::vector<unsigned>{RD, RU}));
  EXPECT_FALSE(Driver().RightHeld);
  EXPECT_EQ(Driver().DecoderState, kFirstRepeatWatch);
  EXPECT_EQ(Driver().KeyCode, 57);
  // Installed again, the decoder goes on from there: the first tick watches
  // for a repeat, finds none and releases key 57.
  Install();
  EXPECT_EQ(Driver().DecoderState, kFirstRepeatWatch);
  desk.advance(200);
  EXPECT_EQ(Driver().KeyEvent, 357);
  EXPECT_EQ(Driver().DecoderState, kListen);
}

TEST_F(DriverTest, SixteenRepeatsTheLastMotion) {
  Install();
  desk.setCursorPos({100, 100});
  Press(16);
  EXPECT_EQ(desk.pointer(), (Point{100, 100})) << "nothing moved yet: (0, 0)";
  Press(5);
  EXPECT_EQ(desk.pointer(), (Point{101, 100}));
  Press(16);
  EXPECT_EQ(desk.pointer(), (Point{102, 100}));
}

// Held direction keys accelerate: 1, then 1 + 3 rounded, then 3 more a
// frame up to the maximum (640 pixels wide, tracking 3: start 1, step 3, max 24).
TEST_F(DriverTest, AHeldDirectionAccelerates) {
  Install();
  desk.setCursorPos({10, 200});
  Press(5, 3);
  EXPECT_EQ(desk.pointer(), (Point{10 + 1 + 4 + 7 + 10, 200}));
  desk.setCursorPos({300, 300});
  Press(10, 1);
  EXPECT_EQ(desk.pointer(), (Point{300 - 5, 300 - 5}));
}

}  // namespace
}  // namespace ptrhooks
