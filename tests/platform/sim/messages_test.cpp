// The message queue: order, ranges, removal, other threads, other libraries.
#include <gtest/gtest.h>

#include <thread>

#include "platform/sim/desktop.h"
#include "recorder.h"

// Exercises the message queue behind the window functions: posted messages wait until the desktop
// settles or a peek takes them, while sent ones run the handler at once. Recorder windows keep
// what reaches them in order of arrival, and the fixture supplies the desktop that hands the queue
// out. This function lives in another shared library, so the last test shows that both sides use
// one queue.
extern "C" bool PostFromLibrary(platform::user::Hwnd hwnd, unsigned message);

namespace platform {
namespace {

using namespace user;
using testing::Recorder;

class Messages : public ::testing::Test {
 protected:
  sim::Desktop desk;
};

TEST_F(Messages, PostedMessagesArriveInOrderSentOnesAtOnce) {
  Recorder r;
  PostMessage(r.hwnd(), WM_USER, 1, 10);
  PostMessage(r.hwnd(), WM_USER + 1, 2, 20);
  SendMessage(r.hwnd(), WM_USER + 2, 3, 30);
  ASSERT_EQ(r.got.size(), 1u) << "sending does not wait for the queue";
  desk.settle();
  ASSERT_EQ(r.got.size(), 3u);
  // Index 0 is the sent message, so the posted ones start at 1.
  EXPECT_EQ(r.got[1].wParam, 1u);
  EXPECT_EQ(r.got[2].wParam, 2u);
}

TEST_F(Messages, PeekTakesTheOldestInRangeAndRemovesOnlyWhenAsked) {
  Recorder a, b;
  PostMessage(a.hwnd(), WM_USER, 1, 0);
  PostMessage(b.hwnd(), WM_USER + 1, 2, 0);
  PostMessage(a.hwnd(), WM_USER + 1, 3, 0);
  PostMessage(a.hwnd(), WM_USER + 1, 4, 0);
  struct Row {
    const char* name;
    Hwnd hwnd;
    unsigned first, last, flags;
    bool found;
    WParam wParam;
  };
  // The rows run in order on one queue, and each depends on what the earlier ones removed. A zero
  // window matches both recorders, and a range of 0 to 0 accepts every message number.
  const Row rows[] = {
      {"peek leaves it", a.hwnd(), WM_USER + 1, WM_USER + 1, PM_NOREMOVE, true, 3},
      {"remove takes it", a.hwnd(), WM_USER + 1, WM_USER + 1, PM_REMOVE, true, 3},
      {"then the next one", a.hwnd(), WM_USER + 1, WM_USER + 1, PM_REMOVE, true, 4},
      {"none left in range for a", a.hwnd(), WM_USER + 1, WM_USER + 1, PM_REMOVE, false, 0},
      {"any window", 0, WM_USER + 1, WM_USER + 1, PM_REMOVE, true, 2},
      {"any message", 0, 0, 0, PM_REMOVE, true, 1},
      {"empty", 0, 0, 0, PM_REMOVE, false, 0},
  };
  for (const Row& row : rows) {
    Msg m;
    ASSERT_EQ(PeekMessage(m, row.hwnd, row.first, row.last, row.flags), row.found) << row.name;
    if (row.found) {
      EXPECT_EQ(m.wParam, row.wParam) << row.name;
    }
  }
}

TEST_F(Messages, PostsFromOtherThreadsAllArriveEachInItsOrder) {
  Recorder r;
  constexpr int kPerThread = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      // wParam carries the thread's number and lParam its running count, so the check below can
      // separate the four streams.
      for (int i = 0; i < kPerThread; ++i) PostMessage(r.hwnd(), WM_USER, static_cast<WParam>(t), i);
    });
  for (auto& th : threads) th.join();
  desk.settle();
  ASSERT_EQ(r.got.size(), 4u * kPerThread);
  // Starts at -1 so that a first count of 0 passes as greater.
  std::vector<LParam> last(4, -1);
  for (const auto& m : r.got) {
    // Threads may interleave freely; within one thread the count must rise strictly, which also
    // rules out duplicates.
    EXPECT_GT(m.lParam, last[m.wParam]);
    last[m.wParam] = m.lParam;
  }
}

TEST_F(Messages, DestroyedWindowGetsNothingMore) {
  Recorder r;
  PostMessage(r.hwnd(), WM_USER, 1, 0);
  DestroyWindow(r.hwnd());
  EXPECT_FALSE(IsWindow(r.hwnd()));
  EXPECT_FALSE(PostMessage(r.hwnd(), WM_USER, 2, 0));
  // The message posted before the window was destroyed is dropped from the queue as well.
  EXPECT_EQ(QueuedMessages(), 0u);
  EXPECT_EQ(SendMessage(r.hwnd(), WM_USER, 3, 0), 0);
}

TEST_F(Messages, CommandsReachTheirControlsHandler) {
  std::vector<unsigned> seen;
  MessageTable table;
  table.onCommand(101, [&](Hwnd, WParam, LParam) { seen.push_back(101); return LResult{1}; });
  table.onCommand(102, [&](Hwnd, WParam, LParam) { seen.push_back(102); return LResult{2}; });
  const Hwnd h = CreateWindowObject({}, std::move(table));
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 102, 0), 2);
  // The low word alone picks the handler: 65536 + 101 still reaches 101.
  EXPECT_EQ(SendMessage(h, WM_COMMAND, (1u << 16) | 101, 0), 1) << "the notification code is in the high word";
  // Without a handler for the command the result is 0, and nothing is added to seen.
  EXPECT_EQ(SendMessage(h, WM_COMMAND, 103, 0), 0);
  EXPECT_EQ(seen, (std::vector<unsigned>{102, 101}));
}

TEST_F(Messages, APostFromAnotherSharedLibraryReachesTheProgramsWindow) {
  Recorder r;
  ASSERT_TRUE(PostFromLibrary(r.hwnd(), WM_USER + 100));
  desk.settle();
  ASSERT_EQ(r.got.size(), 1u);
  EXPECT_EQ(r.got[0].message, WM_USER + 100);
  // 42 is the value the library function itself passes as wParam.
  EXPECT_EQ(r.got[0].wParam, 42u);
}

}  // namespace
}  // namespace platform
